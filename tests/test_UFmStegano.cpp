#include "tests/ProgramTestSupport.h"

#include "dialogs/FInfo.h"
#include "dialogs/WebAddress.h"
#include "engine/HidingCodec.h"
#include "mainwindow/CommandGuard.h"
#include "mainwindow/MenuTable.h"
#include "mainwindow/StatusPanels.h"
#include "picturetools/UKBildbearbeitung.h"
#include "platform/BmpCodec.h"
#include "platform/ErrorMessage.h"
#include "platform/PixtarnError.h"
#include "platform/RandomGenerator.h"
#include "tests/Bmp32Bytes.h"
#include "tests/RandomPicture.h"
#include "tests/SampleText.h"

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <QUrl>
#include <QWindow>

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kFixtures = QDir::cleanPath(QStringLiteral(PIXTARN_TEST_DATA "/bmp")) + u'/';
const char* const kDepthMessage =
    "Das geladene Bitmap hat eine zu geringe Farbdichte, um Informationen in ihm zu speichern. Benutzen Sie ein "
    "Bitmap mit mindestens 24 Bit Farbtiefe pro Pixel!";

using MainWindowTest = ProgramTest;

TEST_F(MainWindowTest, StartsWithItsLayoutPanelsAndHiddenDialogs) {
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Pixtarn in Bilddateien - Von Drosvik"));
    EXPECT_FALSE(window().windowIcon().isNull());
    const QString startTexts[] = {"Pixel:", "0", "Restliche Textzeichen:", "0", "Textzeichen:", "0", ""};
    for (int index = 0; index < 7; ++index) {
        EXPECT_EQ(panel(index), startTexts[index]) << "panel " << index;
        auto* label = window().findChild<QLabel*>(QStringLiteral("Panel%1").arg(index));
        EXPECT_GE(label->width(), label->sizeHint().width()) << "panel " << index << " shows its whole text";
    }
    EXPECT_EQ(gauge().text(), QStringLiteral("0%"));
    EXPECT_TRUE(gauge().isVisible());

    auto* textBox = window().findChild<QGroupBox*>(QStringLiteral("GrBoText"));
    auto* pictureBox = window().findChild<QGroupBox*>(QStringLiteral("GrBoBild"));
    auto* statusBar = window().findChild<QStatusBar*>(QStringLiteral("StatusBar"));
    EXPECT_EQ(textBox->title(), QStringLiteral("Text"));
    EXPECT_EQ(pictureBox->title(), QStringLiteral("Bild"));
    EXPECT_EQ(textBox->height(), 218);
    const auto bottomOf = [](QWidget* widget) {
        return widget->mapTo(widget->window(), QPoint(0, widget->height())).y();
    };
    const auto topOf = [](QWidget* widget) { return widget->mapTo(widget->window(), QPoint(0, 0)).y(); };
    EXPECT_LE(bottomOf(pictureBox), topOf(textBox));
    EXPECT_LE(bottomOf(textBox), topOf(statusBar));
    EXPECT_EQ(view().size(), scrollBox().viewport()->size()) << "the view first fills its scroll box";

    EXPECT_FALSE(windows->FmKey.isVisible());
    EXPECT_FALSE(windows->FmGroesse.isVisible());
    EXPECT_FALSE(windows->FmColGrad.isVisible());
    EXPECT_FALSE(window().findChild<TFormularInfo*>()->isVisible());
}

TEST_F(MainWindowTest, MenusCarryTheirCaptionsKeysAndPictures) {
    QStringList titles;
    for (QAction* entry : window().menuBar()->actions())
        if (entry->isVisible())
            titles << ShownCaption(*entry);
    EXPECT_EQ(titles, QStringList({"Datei", "Codieren", "Bild", "Text", "Info"}));

    // Each command once: its item in the menu bar's menus, its item in a pop-up menu, either of which
    // may be missing, and the pop-up's own caption where it words the command differently.
    const struct {
        const char* mainName;
        const char* popupName;
        const char* caption;
        const char* popupCaption;
        QKeySequence key;
        bool picture;
    } commands[] = {
        {"OpenP", "NeuesBildffnen1", "Öffnen (Bild)", "Bild öffnen", QKeySequence("Ctrl+O"), true},
        {"SaveP", "Bildspeichern1", "Speichern (Bild)", "Bild speichern", QKeySequence("Ctrl+S"), true},
        {"OpenT", "extffnen1", "Öffnen (Text)", "Text öffnen", QKeySequence("Ctrl+Shift+O"), true},
        {"SaveT", "extspeichern1", "Speichern (Text)", "Text speichern", QKeySequence("Ctrl+Shift+S"), true},
        {"Beenden1", nullptr, "Beenden", nullptr, QKeySequence(), true},
        {"BildzuText1", "BildzuText2", "Bild zu Text", nullptr, QKeySequence("F2"), true},
        {"TextzuBild1", "TextzuBild2", "Text zu Bild", nullptr, QKeySequence("F3"), true},
        {"Zufallsbild1", "Zufallsbild2", "Zufallsbild", nullptr, QKeySequence("Ctrl+R"), true},
        {"Graustufen1", "Graustufen2", "Graustufen", nullptr, QKeySequence("Ctrl+G"), true},
        {"Farbverlauf1", "Farbverlauf2", "Farbverlauf", nullptr, QKeySequence("Ctrl+F"), true},
        {"Bildgroesse1", "Bildgre1", "Bildgröße", nullptr, QKeySequence("Ctrl+B"), true},
        {"Verschlsseln1", "EncodeText2", "Verschlüsseln", "Text verschlüsseln", QKeySequence("F4"), true},
        {"Entschlsseln1", "DecodeText2", "Entschlüsseln", "Text entschlüsseln", QKeySequence("F5"), true},
        {"SicherVerschluesseln1", "SicherVerschluesseln2", "Sicher verschlüsseln...", nullptr, QKeySequence("Shift+F4"),
         false},
        {"SicherEntschluesseln1", "SicherEntschluesseln2", "Sicher entschlüsseln...", nullptr, QKeySequence("Shift+F5"),
         false},
        {"UnauffaelligVerstecken1", "UnauffaelligVerstecken2", "Unauffällig verstecken...", nullptr,
         QKeySequence("Shift+F3"), false},
        {"UnauffaelligAuslesen1", "UnauffaelligAuslesen2", "Unauffällig auslesen...", nullptr, QKeySequence("Shift+F2"),
         false},
        {"Bildpruefen1", "Bildpruefen2", "Bild prüfen...", nullptr, QKeySequence("Ctrl+P"), false},
        {"An1", nullptr, "An", nullptr, QKeySequence(), false},
        {"Aus1", nullptr, "Aus", nullptr, QKeySequence(), false},
        {"Info1", nullptr, "Info", nullptr, QKeySequence(), false},
        {nullptr, "Bildlschen1", "Bild löschen", nullptr, QKeySequence(), false},
        {nullptr, "Ausschneiden1", "Ausschneiden", nullptr, QKeySequence("Ctrl+X"), false},
        {nullptr, "Kopieren1", "Kopieren", nullptr, QKeySequence("Ctrl+C"), false},
        {nullptr, "Einfuegen1", "Einfügen", nullptr, QKeySequence("Ctrl+V"), false},
        {nullptr, "Loeschen1", "Löschen", nullptr, QKeySequence(), false},
        {nullptr, "Allesmarkieren1", "Alles markieren", nullptr, QKeySequence("Ctrl+A"), false},
    };
    const auto expectItem = [this](const char* name, const char* caption, const QKeySequence& key, bool picture,
                                   bool inPopup) {
        SCOPED_TRACE(name);
        QAction& action = item(name);
        EXPECT_EQ(ShownCaption(action), QString::fromUtf8(caption));
        EXPECT_EQ(action.shortcut(), key);
        // The pop-up items show their keys but take them only while their menu is open.
        EXPECT_EQ(action.shortcutContext(), inPopup ? Qt::WidgetShortcut : Qt::WindowShortcut);
        if (!picture) {
            EXPECT_TRUE(action.icon().isNull());
            return;
        }
        const QSize size = inPopup ? QSize(21, 20) : QSize(37, 36);
        EXPECT_EQ(action.icon().availableSizes(), QList<QSize>({size}));
        EXPECT_FALSE(action.icon().pixmap(size).toImage().isNull());
        // The menu gives the picture room to show unscaled.
        auto* menu = qobject_cast<QMenu*>(action.associatedObjects().value(0));
        ASSERT_NE(menu, nullptr);
        EXPECT_GE(menu->actionGeometry(&action).height(), size.height());
    };
    for (const auto& command : commands) {
        if (command.mainName != nullptr)
            expectItem(command.mainName, command.caption, command.key, command.picture, false);
        if (command.popupName != nullptr)
            expectItem(command.popupName, command.popupCaption != nullptr ? command.popupCaption : command.caption,
                       command.key, command.picture, true);
    }
    EXPECT_TRUE(item("An1").isChecked());
    EXPECT_FALSE(item("Aus1").isChecked());
}

TEST_F(MainWindowTest, NoKeyIsClaimedTwiceAndEachPopupItemMatchesItsMenuBarItem) {
    // Keys of the menu bar's items act anywhere in the window; a pop-up's keys only while it is open.
    std::vector<std::pair<QString, QList<QAction*>>> contexts = {{QStringLiteral("menu bar"), {}}};
    for (QAction* action : window().menuBar()->findChildren<QAction*>())
        if (!action->isSeparator() && !action->menu())
            contexts.front().second.push_back(action);
    for (const char* popup : {"PopMenBild", "PopMenText"})
        contexts.push_back({QLatin1String(popup), window().findChild<QMenu*>(QLatin1String(popup))->actions()});
    for (const auto& [context, actions] : contexts) {
        SCOPED_TRACE(context.toStdString());
        std::map<QString, QString> claimedBy;
        for (const QAction* action : actions) {
            if (action->shortcut().isEmpty())
                continue;
            const auto [claim, fresh] = claimedBy.emplace(action->shortcut().toString(), action->objectName());
            EXPECT_TRUE(fresh) << action->shortcut().toString().toStdString() << " by " << claim->second.toStdString()
                               << " and " << action->objectName().toStdString();
        }
    }

    // A pop-up item and the menu bar's item of one command: the same key and a picture in both or neither.
    for (const MenuTable::Command& command : MenuTable::Commands()) {
        if (command.MainName == nullptr || command.PopupName == nullptr)
            continue;
        SCOPED_TRACE(command.PopupName);
        QAction& main = item(command.MainName);
        QAction& popup = item(command.PopupName);
        EXPECT_EQ(popup.shortcut(), main.shortcut());
        EXPECT_EQ(popup.icon().isNull(), main.icon().isNull());
    }
}

// Counts how often a window is shown; every showing is closed by its close button while the key press runs.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget* watched) { watched->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            ++shown;
            QTimer::singleShot(0, watched, [watched] { qobject_cast<QWidget*>(watched)->close(); });
        }
        return false;
    }
};

TEST_F(MainWindowTest, EachShortcutStartsItsCommandOnceFromThePaneAndFromElsewhere) {
    // A grey of 241 turns 240 in one greyscale pass and 239 in two.
    TBitmap grey(12, 10);
    grey.FillRect(TRect{0, 0, 12, 10}, RGB(241, 241, 241));
    const QString greyPath = inFolder(QStringLiteral("grau.bmp"));
    SaveBmpFile(grey, QFile::encodeName(greyPath).toStdString());

    int ticks = 0;
    SetTickSource([&] { return static_cast<std::uint32_t>(++ticks); });
    using Runs = std::function<int()>;
    // Every hide or recover reads the tick counter twice.
    const auto engineRuns = [&](MainWindowTest&) -> Runs {
        ticks = 0;
        return [&] { return ticks / 2; };
    };
    const auto dialogRuns = [](const char* dialogName) {
        return [dialogName](MainWindowTest& t) -> Runs {
            auto* dialog = t.window().findChild<QWidget*>(QLatin1String(dialogName));
            if (dialog == nullptr)
                dialog = std::string(dialogName) == "FmKey"       ? static_cast<QWidget*>(&t.windows->FmKey)
                         : std::string(dialogName) == "FmGroesse" ? static_cast<QWidget*>(&t.windows->FmGroesse)
                                                                  : static_cast<QWidget*>(&t.windows->FmColGrad);
            auto counter = std::make_shared<ShowCounter>(dialog);
            return [counter] { return counter->shown; };
        };
    };
    // A second random picture would differ from the first one drawn after the same seed.
    const auto randomRuns = [](MainWindowTest& t) -> Runs {
        RandomGenerator::Seed(99);
        return [&t] {
            RandomGenerator::Seed(99);
            const TBitmap once = KBildbearbeitung::MakeRandomPicture(t.view().width(), t.view().height());
            return t.view().CurrentPicture().SamePixels(once) ? 1 : -1;
        };
    };
    const auto greyRuns = [](MainWindowTest& t) -> Runs {
        return [&t] { return 241 - qRed(t.shownPicture().pixel(3, 3)); };
    };
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<Runs(MainWindowTest&)> watch;
    } cases[] = {
        {"F2", Qt::Key_F2, Qt::NoModifier, engineRuns},
        {"F3", Qt::Key_F3, Qt::NoModifier, engineRuns},
        {"F4", Qt::Key_F4, Qt::NoModifier, dialogRuns("FmKey")},
        {"F5", Qt::Key_F5, Qt::NoModifier, dialogRuns("FmKey")},
        {"Shift+F4", Qt::Key_F4, Qt::ShiftModifier, dialogRuns("FmPassphrase")},
        {"Shift+F2", Qt::Key_F2, Qt::ShiftModifier, dialogRuns("FmPassphrase")},
        {"Ctrl+B", Qt::Key_B, Qt::ControlModifier, dialogRuns("FmGroesse")},
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, dialogRuns("FmColGrad")},
        {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, dialogRuns("OpDia")},
        {"Ctrl+Shift+O", Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, dialogRuns("OpDia")},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, dialogRuns("SaDia")},
        {"Ctrl+Shift+S", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, dialogRuns("SaDia")},
        {"Ctrl+R", Qt::Key_R, Qt::ControlModifier, randomRuns},
        {"Ctrl+G", Qt::Key_G, Qt::ControlModifier, greyRuns},
    };
    for (const bool fromPane : {true, false}) {
        for (const auto& entry : cases) {
            SCOPED_TRACE(testing::Message() << entry.name << (fromPane ? " in the pane" : " elsewhere"));
            openPicture(greyPath);
            setPaneText("abc");
            focusPane(fromPane);
            const std::function<int()> runs = entry.watch(*this);
            press(entry.key, entry.modifiers);
            EXPECT_EQ(runs(), 1);
        }
    }
}

TEST_F(MainWindowTest, ClipboardCommandsOfThePopupMenuAndOfTheKeys) {
    QClipboard* clipboard = QApplication::clipboard();
    const auto select = [this](int from, int to) {
        QTextCursor cursor = pane().textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        pane().setTextCursor(cursor);
    };
    setPaneText("Hallo Welt");
    select(0, 5);
    item("Kopieren1").trigger();
    EXPECT_EQ(clipboard->text(), QStringLiteral("Hallo"));
    select(5, 10);
    item("Ausschneiden1").trigger();
    EXPECT_EQ(clipboard->text(), QStringLiteral(" Welt"));
    EXPECT_EQ(pane().Bytes(), "Hallo");
    EXPECT_EQ(panel(5), QStringLiteral("5"));
    item("Einfuegen1").trigger();
    EXPECT_EQ(pane().Bytes(), "Hallo Welt");

    clipboard->setText(QStringLiteral("vorher"));
    select(0, 6);
    item("Loeschen1").trigger();
    EXPECT_EQ(pane().Bytes(), "Welt");
    EXPECT_EQ(panel(5), QStringLiteral("4"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("vorher"));
    item("Allesmarkieren1").trigger();
    EXPECT_EQ(pane().SelectedBytes(), "Welt");

    setPaneText("Zeile 1\r\nZeile 2");
    focusPane(true);
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("Zeile 1\nZeile 2"));
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(pane().Bytes(), "");
    EXPECT_EQ(panel(5), QStringLiteral("0"));
    press(Qt::Key_V, Qt::ControlModifier);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pane().Bytes(), "Zeile 1\r\nZeile 2Zeile 1\r\nZeile 2");
    EXPECT_EQ(panel(5), QStringLiteral("32"));
}

TEST_F(MainWindowTest, RemainingCharactersFollowPictureAndText) {
    const struct {
        const char* step;
        std::function<void(MainWindowTest&)> act;
        const char* pixels;
        const char* remaining;
        const char* length;
    } steps[] = {
        {"no picture, empty text", [](MainWindowTest&) {}, "0", "0", "0"},
        {"no picture, one character", [](MainWindowTest& t) { t.typeIntoPane("x"); }, "0", "Zu Lang", "1"},
        {"back to empty", [](MainWindowTest& t) { t.press(Qt::Key_Backspace); }, "0", "0", "0"},
        {"a picture of 100 pixels", [](MainWindowTest& t) { t.openPicture(t.writePicture("p.bmp", 10, 10)); }, "100",
         "33", "0"},
        {"32 characters", [](MainWindowTest& t) { t.typeIntoPane(QString(32, u'a')); }, "100", "1", "32"},
        {"33 characters", [](MainWindowTest& t) { t.typeIntoPane("b"); }, "100", "0", "33"},
        {"34 characters", [](MainWindowTest& t) { t.typeIntoPane("c"); }, "100", "Zu Lang", "34"},
        {"one character less", [](MainWindowTest& t) { t.press(Qt::Key_Backspace); }, "100", "0", "33"},
        {"a line break counts two", [](MainWindowTest& t) { t.press(Qt::Key_Return); }, "100", "Zu Lang", "35"},
        {"picture cleared", [](MainWindowTest& t) { t.item("Bildlschen1").trigger(); }, "0", "Zu Lang", "35"},
        {"text cleared",
         [](MainWindowTest& t) {
             t.press(Qt::Key_A, Qt::ControlModifier);
             t.press(Qt::Key_Delete);
         },
         "0", "0", "0"},
    };
    focusPane(true);
    for (const auto& entry : steps) {
        SCOPED_TRACE(entry.step);
        entry.act(*this);
        EXPECT_EQ(panel(1), QString::fromLatin1(entry.pixels));
        EXPECT_EQ(panel(3), QString::fromLatin1(entry.remaining));
        EXPECT_EQ(panel(5), QString::fromLatin1(entry.length));
    }
}

TEST_F(MainWindowTest, OpensPicturesOf24And32BitsAtTheirOwnSize) {
    // Top-down rows, as other programs write 32-bit pictures.
    const QString topDown = inFolder(QStringLiteral("32bpp-topdown-320x240.bmp"));
    Bmp32Layout topDownLayout;
    topDownLayout.TopDown = true;
    const std::vector<std::uint8_t> topDownBytes =
        Bmp32Bytes(RandomPicture(320, 240, TPixelFormat::pf32bit, 32), topDownLayout);
    WriteFileBytes(topDown, std::string(topDownBytes.begin(), topDownBytes.end()));
    const struct {
        QString file;
        int width;
        int height;
    } files[] = {
        {kFixtures + "bmpsuite/g/rgb24.bmp", 127, 64},
        {kFixtures + "bmpsuite/g/rgb32.bmp", 127, 64},
        {kFixtures + "bmptestsuite/valid/24bpp-1x1.bmp", 1, 1},
        {topDown, 320, 240},
    };
    setPaneText("bleibt");
    for (const auto& file : files) {
        SCOPED_TRACE(file.file.toStdString());
        openPicture(file.file);
        EXPECT_EQ(lastBox(), std::nullopt);
        EXPECT_EQ(view().size(), QSize(file.width, file.height));
        EXPECT_EQ(panel(1), QString::number(file.width * file.height));
        const int pixels = file.width * file.height;
        EXPECT_EQ(panel(3), pixels < 18 ? QStringLiteral("Zu Lang") : QString::number((pixels - 18) / 3));
        ExpectShows(shownPicture(), LoadBmpFile(QFile::encodeName(file.file).toStdString()));
        EXPECT_EQ(pane().Bytes(), "bleibt");
    }
    window().resize(window().width() + 100, window().height() + 50);
    QApplication::processEvents();
    EXPECT_EQ(view().size(), QSize(320, 240)) << "an opened picture's view no longer follows the window";
}

TEST_F(MainWindowTest, RefusedFilesLeavePictureViewAndStatusBarAsTheyWere) {
    const QString tooShort = inFolder(QStringLiteral("kurz.bmp"));
    WriteFileBytes(tooShort, std::string("BM") + std::string(20, '\0'));
    const struct {
        const char* name;
        QString path;
        const char* title;
        const char* text; // nullptr: any text, ending with a full stop
    } files[] = {
        {"1 bit", kFixtures + "bmpsuite/g/pal1.bmp", "Fehler", kDepthMessage},
        {"4 bits", kFixtures + "bmpsuite/g/pal4.bmp", "Fehler", kDepthMessage},
        {"8 bits", kFixtures + "bmpsuite/g/pal8.bmp", "Fehler", kDepthMessage},
        {"16 bits", kFixtures + "bmpsuite/g/rgb16.bmp", "Fehler", kDepthMessage},
        {"shorter than 30 bytes", tooShort, "Pixtarn", nullptr},
        {"passes the gate but is no picture", kFixtures + "bmpsuite/b/badbitcount.bmp", "Pixtarn", nullptr},
        {"missing", inFolder(QStringLiteral("fehlt.bmp")), "Pixtarn", nullptr},
    };
    for (const bool withPicture : {false, true}) {
        if (withPicture)
            openPicture(kFixtures + "bmpsuite/g/rgb24.bmp");
        const QSize viewSize = view().size();
        const QImage shown = shownPicture();
        const QString pixels = panel(1);
        for (const auto& file : files) {
            SCOPED_TRACE(testing::Message() << file.name << (withPicture ? " over a picture" : " at start"));
            MessageBox::resetRecord();
            MessageBox::setNextAnswer(QMessageBox::Ok);
            openPicture(file.path);
            ASSERT_EQ(MessageBox::shownCount(), 1);
            EXPECT_EQ(lastBox()->title, QString::fromLatin1(file.title));
            EXPECT_EQ(lastBox()->icon, QMessageBox::Critical);
            EXPECT_EQ(lastBox()->buttons, QMessageBox::Ok);
            if (file.text != nullptr)
                EXPECT_EQ(lastBox()->text, QString::fromUtf8(file.text));
            else
                EXPECT_TRUE(lastBox()->text.endsWith(u'.')) << lastBox()->text.toStdString();
            EXPECT_EQ(view().size(), viewSize);
            EXPECT_EQ(shownPicture(), shown);
            EXPECT_EQ(panel(1), pixels);
        }
        if (!withPicture) {
            window().resize(window().width() + 40, window().height());
            QApplication::processEvents();
            EXPECT_EQ(view().size(), scrollBox().viewport()->size()) << "the view still fills its box";
        }
    }
}

TEST_F(MainWindowTest, APictureSavedAndOpenedAgainKeepsItsHiddenText) {
    for (const TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        SCOPED_TRACE(static_cast<int>(format));
        TBitmap hidden = SmoothPicture(40, 30, format);
        HidingCodec::HideText(hidden, std::string("Geheim\r\n\xE4\xF6\xFC", 11), [] {});
        const QString original = inFolder(QStringLiteral("versteckt.bmp"));
        SaveBmpFile(hidden, QFile::encodeName(original).toStdString());
        openPicture(original);

        savePicture(inFolder(QStringLiteral("kopie")));
        const TBitmap copy = LoadBmpFile(QFile::encodeName(inFolder(QStringLiteral("kopie.bmp"))).toStdString());
        EXPECT_TRUE(copy.SamePixels(hidden));
        EXPECT_EQ(HidingCodec::RevealText(copy, [] {}).substr(0, 11), std::string("Geheim\r\n\xE4\xF6\xFC", 11));

        savePicture(inFolder(QStringLiteral("kopie.dat")));
        EXPECT_TRUE(
            LoadBmpFile(QFile::encodeName(inFolder(QStringLiteral("kopie.dat.bmp"))).toStdString()).SamePixels(hidden));
        EXPECT_EQ(MessageBox::shownCount(), 0) << "an existing file is replaced without a question";
    }
}

TEST_F(MainWindowTest, SavingWithoutAPictureWritesNoFile) {
    savePicture(inFolder(QStringLiteral("nichts")));
    openPicture(writePicture(QStringLiteral("p.bmp"), 5, 5));
    item("Bildlschen1").trigger();
    EXPECT_EQ(panel(1), QStringLiteral("0"));
    savePicture(inFolder(QStringLiteral("geloescht")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"p.bmp"}));
    EXPECT_EQ(MessageBox::shownCount(), 0);
}

TEST_F(MainWindowTest, TextFilesAreTakenByteForByteWithUniformLineBreaks) {
    const std::string allBytes = EveryNonZeroByte();
    const struct {
        const char* name;
        std::string file;
        std::string shown;
    } texts[] = {
        {"LF only", "eins\nzwei\n", "eins\r\nzwei\r\n"},
        {"lone CR and LF CR", "a\rb\n\rc", "a\r\nb\r\n\r\nc"},
        {"byte-order mark before code page 1252", "\xEF\xBB\xBFK\xF6ln", "\xEF\xBB\xBFK\xF6ln"},
        {"byte 0", std::string("vorher\0nachher", 14), "vorher"},
        {"every byte", allBytes, allBytes.substr(0, 9) + "\r\n\x0B\x0C\r\n" + allBytes.substr(13)},
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.name);
        const QString path = inFolder(QStringLiteral("eingabe.txt"));
        WriteFileBytes(path, text.file);
        openText(path);
        EXPECT_EQ(pane().Bytes(), text.shown);
        EXPECT_EQ(panel(5), QString::number(text.shown.size()));
        saveText(inFolder(QStringLiteral("ausgabe")));
        EXPECT_EQ(ReadFileBytes(inFolder(QStringLiteral("ausgabe.txt"))), text.shown);
    }
    EXPECT_EQ(MessageBox::shownCount(), 0);
}

// Takes away what lets root write anywhere, so a folder's missing write permission counts.
class FileAccessAsNobody {
public:
    FileAccessAsNobody() : FPrevious(setfsuid(65534)) {}
    FileAccessAsNobody(const FileAccessAsNobody&) = delete;
    FileAccessAsNobody& operator=(const FileAccessAsNobody&) = delete;
    ~FileAccessAsNobody() { setfsuid(FPrevious); }

private:
    int FPrevious;
};

TEST_F(MainWindowTest, AFailedSaveShowsTheErrorAndLeavesTheOldFileWhole) {
    openPicture(writePicture(QStringLiteral("neu.bmp"), 8, 8));
    setPaneText("neuer Inhalt");
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const struct {
        const char* name;
        bool disk;
        bool picture;
    } cases[] = {
        {"text into a folder without write permission", false, false},
        {"picture into a folder without write permission", false, true},
        {"text onto a full disk", true, false},
        {"picture onto a full disk", true, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const QString locked = inFolder(QStringLiteral("gesperrt"));
        QDir(locked).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(locked));
        const QString old = locked + (entry.picture ? QStringLiteral("/alt.bmp") : QStringLiteral("/alt.txt"));
        WriteFileBytes(old, "alter Inhalt");
        MessageBox::resetRecord();
        {
            std::optional<FileAccessAsNobody> nobody;
            if (entry.disk) {
                AtomicFile::SimulateDiskFullAfter(3);
            } else {
                ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
                nobody.emplace();
            }
            MessageBox::setNextAnswer(QMessageBox::Ok);
            entry.picture ? savePicture(old) : saveText(old);
            AtomicFile::SimulateDiskFullAfter(std::nullopt);
        }
        ::chmod(QFile::encodeName(locked).constData(), 0755);
        ASSERT_EQ(MessageBox::shownCount(), 1);
        EXPECT_EQ(lastBox()->title, QStringLiteral("Pixtarn"));
        EXPECT_EQ(lastBox()->icon, QMessageBox::Critical);
        EXPECT_EQ(ReadFileBytes(old), "alter Inhalt");
        EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList({old.section(u'/', -1)}));
    }
}

TEST_F(MainWindowTest, DroppedFilesOpenAsTheirMenuCommandsWould) {
    const QString picture = writePicture(QStringLiteral("gezogen.bmp"), 6, 4);
    const QString text = inFolder(QStringLiteral("gezogen.txt"));
    WriteFileBytes(text, "aus der Datei\n");
    for (const QString& path : {picture, text})
        ASSERT_TRUE(drop({path}));
    EXPECT_EQ(panel(1), QStringLiteral("24"));
    EXPECT_EQ(view().size(), QSize(6, 4));
    EXPECT_EQ(pane().Bytes(), "aus der Datei\r\n");

    EXPECT_FALSE(drop({inFolder(QStringLiteral("bild.pdf"))}));

    // A refused file changes nothing: a picture of too few bits, a text file that is not there.
    const TBitmap before = view().CurrentPicture();
    const struct {
        QString path;
        const char* name;
    } refused[] = {{kFixtures + "bmpsuite/g/rgb16.bmp", "16-bit picture"},
                   {inFolder(QStringLiteral("fehlt.txt")), "missing text file"}};
    for (const auto& entry : refused) {
        SCOPED_TRACE(entry.name);
        MessageBox::resetRecord();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        EXPECT_TRUE(drop({entry.path}));
        EXPECT_EQ(MessageBox::shownCount(), 1);
        EXPECT_TRUE(view().CurrentPicture().SamePixels(before));
        EXPECT_EQ(view().size(), QSize(6, 4));
        EXPECT_EQ(panel(1), QStringLiteral("24"));
        EXPECT_EQ(pane().Bytes(), "aus der Datei\r\n");
    }
}

TEST_F(MainWindowTest, InfoShowsOneWindowCentredOverTheMainWindow) {
    item("Info1").trigger();
    window().move(window().pos() + QPoint(30, 20));
    item("Info1").trigger();
    const QList<TFormularInfo*> infos = window().findChildren<TFormularInfo*>();
    ASSERT_EQ(infos.size(), 1);
    TFormularInfo* info = infos.front();
    EXPECT_TRUE(info->isVisible());
    const QRect outer = window().frameGeometry();
    const QRect own = info->frameGeometry();
    EXPECT_EQ(own.top(), outer.height() / 2 + outer.top() - own.height() / 2);
    EXPECT_EQ(own.left(), outer.width() / 2 + outer.left() - own.width() / 2);
    EXPECT_EQ(info->findChild<QLabel*>(QStringLiteral("LName"))->text(), QStringLiteral("Pixtarn in Bilddateien"));
    EXPECT_EQ(info->findChild<QLabel*>(QStringLiteral("LVersion"))->text(), QStringLiteral(PIXTARN_VERSION));
    const QString address = ShownWebAddress(AuthorWebAddress());
    EXPECT_TRUE(info->findChild<QLabel*>(QStringLiteral("Label1"))->text().endsWith(u' ' + address + u'!'));
    EXPECT_EQ(info->findChild<QLabel*>(QStringLiteral("LInfo"))->text().split(u'\n'),
              (QStringList{QStringLiteral("Quelle: ") + address,
                           QStringLiteral("Mithilfe dieses Programms kann man einen Text in ein Bitmap speichern und "
                                          "wieder laden."),
                           QStringLiteral("Geschrieben von Drosvik!")}));
}

// Start-up installs the desktop's colours and gives every window the program's icon.
TEST_F(MainWindowTest, StartUpFollowsTheDesktopsColoursAndGivesEveryWindowTheIcon) {
    const QColor face = QApplication::palette().color(QPalette::Active, QPalette::Button);
    EXPECT_EQ(ColorToRGB(SystemColourReference(15)),
              RGB(static_cast<std::uint8_t>(face.red()), static_cast<std::uint8_t>(face.green()),
                  static_cast<std::uint8_t>(face.blue())));
    const QImage icon = window().windowIcon().pixmap(32, 32).toImage();
    for (QWidget* other :
         {static_cast<QWidget*>(&windows->FmKey), static_cast<QWidget*>(&windows->FmGroesse),
          static_cast<QWidget*>(&windows->FmColGrad), static_cast<QWidget*>(window().findChild<TFormularInfo*>())}) {
        SCOPED_TRACE(other->objectName().toStdString());
        EXPECT_EQ(other->windowIcon().pixmap(32, 32).toImage(), icon);
    }
}

// With Info open, a modal dialog is not hidden behind it: Info gives up its place on top meanwhile.
TEST_F(MainWindowTest, AModalDialogOpenedWhileInfoIsShownIsNotCoveredByIt) {
    item("Info1").trigger();
    auto* info = window().findChild<TFormularInfo*>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(info));
    setPaneText("Text");
    bool infoOnTopMeanwhile = true;
    WhenModalShown<TFmKey>([&](TFmKey* dialog) {
        infoOnTopMeanwhile = info->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
        dialog->close();
    });
    press(Qt::Key_F4);
    EXPECT_FALSE(infoOnTopMeanwhile);
    EXPECT_TRUE(info->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(info->isVisible());
}

// Narrowed to its smallest width, a window still shows every panel's text and the longest numbers whole.
TEST_F(MainWindowTest, StatusPanelsStayReadableInTheNarrowestWindow) {
    QMainWindow bare;
    StatusPanels panels(&bare);
    bare.setStatusBar(panels.Bar());
    bare.show();
    panels.SetPixelCount(2147483647);
    panels.SetTextLength(2147483647);
    panels.UpdateRemaining();
    panels.ShowRunTime(4294967295u);
    for (QWidget* shown : {static_cast<QWidget*>(&bare), static_cast<QWidget*>(&window())}) {
        shown->resize(1, shown->height());
        QApplication::processEvents();
        for (int index = 0; index < 7; ++index) {
            auto* label = shown->findChild<QLabel*>(QStringLiteral("Panel%1").arg(index));
            SCOPED_TRACE(index);
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
        auto* gauge = shown->findChild<TGauge*>(QStringLiteral("GStatus"));
        EXPECT_GE(gauge->width(), gauge->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
    }
    EXPECT_EQ(bare.findChild<QLabel*>(QStringLiteral("Panel1"))->text(), QStringLiteral("2147483647"));
}

// At its own width the window is as wide as it is made, and the gauge and a run time are readable.
TEST_F(MainWindowTest, AtItsOwnWidthTheGaugeAndTheRunTimeAreReadable) {
    SetTickSource([ticks = std::uint32_t{0}]() mutable { return ticks += 1189; });
    press(Qt::Key_F2);
    QApplication::processEvents();
    EXPECT_EQ(window().width(), 575);
    auto* runTime = window().findChild<QLabel*>(QStringLiteral("Panel6"));
    EXPECT_EQ(runTime->text(), QStringLiteral("1189 ms"));
    EXPECT_GE(runTime->width(), runTime->sizeHint().width());
    EXPECT_GE(gauge().width(), gauge().fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 20);
}

TEST_F(MainWindowTest, GroupBoxCaptionsKeepAMarginFromTheWindowsEdge) {
    for (const char* name : {"GrBoBild", "GrBoText"}) {
        SCOPED_TRACE(name);
        auto* box = window().findChild<QGroupBox*>(QLatin1String(name));
        const QPoint topLeft = box->mapTo(&window(), QPoint(0, 0));
        EXPECT_GE(topLeft.x(), 4);
        EXPECT_LE(box->mapTo(&window(), QPoint(box->width(), 0)).x(), window().width() - 4);
    }
    EXPECT_GE(window().findChild<QGroupBox*>(QStringLiteral("GrBoBild"))->mapTo(&window(), QPoint(0, 0)).y(),
              window().menuBar()->height() + 4);
}

// The encrypt and decrypt pictures differ at a glance, not only in a few pixels.
TEST_F(MainWindowTest, EncryptAndDecryptPicturesDifferAtAGlance) {
    const QImage encrypt = item("Verschlsseln1").icon().pixmap(QSize(37, 36)).toImage();
    const QImage decrypt = item("Entschlsseln1").icon().pixmap(QSize(37, 36)).toImage();
    ASSERT_EQ(encrypt.size(), decrypt.size());
    int differing = 0;
    for (int y = 0; y < encrypt.height(); ++y)
        for (int x = 0; x < encrypt.width(); ++x)
            differing += encrypt.pixel(x, y) != decrypt.pixel(x, y) ? 1 : 0;
    EXPECT_GE(differing, encrypt.width() * encrypt.height() / 4);
}

QWidget* visiblePopup() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowType() == Qt::Popup)
            return top;
    return nullptr;
}

// Typing a name lets the file dialog suggest names; once the dialog is closed, no suggestion list stays
// over the window to take the next key.
TEST_F(MainWindowTest, NoNameSuggestionStaysAfterAFileDialog) {
    const QString path = writePicture(QStringLiteral("gezogen.bmp"), 6, 4);
    writePicture(QStringLiteral("gezeichnet.bmp"), 3, 3);
    bool suggested = false;
    WhenModalShown<QFileDialog>([&](QFileDialog* dialog) {
        auto* model = dialog->findChild<QFileSystemModel*>();
        dialog->setDirectory(folder.path());
        (void)QTest::qWaitFor([&] { return model->index(path).isValid(); }, 3000);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QApplication::setActiveWindow(dialog);
        name->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(name, QStringLiteral("gez"));
        suggested = QTest::qWaitFor([] { return visiblePopup() != nullptr; }, 2000);
        name->setText(QStringLiteral("gezogen.bmp"));
        QTest::keyClick(name, Qt::Key_Return);
        if (dialog->isVisible())
            dialog->reject();
    });
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(suggested) << "the dialog suggested names while the name was typed";
    EXPECT_EQ(panel(1), QStringLiteral("24"));
    EXPECT_EQ(visiblePopup(), nullptr);
    setPaneText("weg");
    press(Qt::Key_F2);
    EXPECT_NE(pane().Bytes(), "weg") << "the next key reached the window";
}

TEST_F(MainWindowTest, FileDialogsOpenLargeEnoughForTheirColumns) {
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_O, Qt::KeyboardModifiers(Qt::ControlModifier)},
          std::pair{Qt::Key_S, Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}}) {
        SCOPED_TRACE(key);
        int columns = 0;
        int columnsWidth = 0;
        int room = 0;
        WhenModalShown<QFileDialog>([&](QFileDialog* dialog) {
            dialog->setDirectory(folder.path());
            auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(list, nullptr);
            (void)QTest::qWaitForWindowExposed(dialog);
            QApplication::processEvents();
            for (int section = 0; section < list->header()->count(); ++section) {
                if (list->header()->isSectionHidden(section))
                    continue;
                ++columns;
                columnsWidth += list->header()->sectionSize(section);
                EXPECT_GE(list->header()->sectionSize(section), list->header()->sectionSizeHint(section));
            }
            room = list->viewport()->width();
            EXPECT_TRUE(list->isVisible()) << "the detail view with its columns is shown";
            dialog->reject();
        });
        press(key, modifiers);
        EXPECT_EQ(columns, 4);
        EXPECT_LE(columnsWidth, room);
    }
}

TEST_F(MainWindowTest, TheGaugeFillsTheLastPanelAndFollowsTheWindowsWidth) {
    auto* statusBar = window().findChild<QStatusBar*>(QStringLiteral("StatusBar"));
    auto* lastLabel = window().findChild<QLabel*>(QStringLiteral("Panel6"));
    const auto check = [&] {
        const QRect gauge = this->gauge().geometry();
        EXPECT_GE(gauge.left(), lastLabel->geometry().right()) << "right of panel 6";
        EXPECT_LE(gauge.right(), statusBar->width()) << "inside the bar";
        EXPECT_GE(gauge.right(), statusBar->width() - 16) << "reaching the bar's end";
        return gauge.width();
    };
    const int before = check();
    const int barBefore = statusBar->width();
    window().resize(window().width() + 120, window().height());
    QApplication::processEvents();
    ASSERT_GT(statusBar->width(), barBefore);
    EXPECT_EQ(check(), before + statusBar->width() - barBefore);
}

TEST_F(MainWindowTest, RightClicksOpenThePopUpMenusOfViewAndPane) {
    const struct {
        QWidget* target;
        const char* menu;
        std::function<void()> before;
    } cases[] = {{&view(), "PopMenBild", [] {}},
                 {pane().viewport(), "PopMenText", [] {}},
                 // Anywhere over the scroll box, also where no picture is, even after a resize to 0.
                 {scrollBox().viewport(), "PopMenBild", [this] {
                      WhenModalShown<TFmGroesse>([](TFmGroesse* dialog) {
                          for (const char* name : {"EdWidth", "EdHeight"})
                              dialog->findChild<QLineEdit*>(QLatin1String(name))->setText(QStringLiteral("0"));
                          QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("EdHeight")), Qt::Key_Return);
                      });
                      press(Qt::Key_B, Qt::ControlModifier);
                      ASSERT_EQ(view().size(), QSize(0, 0));
                  }}};
    // Where the whole menu fits on the screen, so it opens right at the click.
    window().move(0, 0);
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.menu);
        entry.before();
        const QPoint at(5, 5);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, entry.target->mapToGlobal(at));
        QApplication::sendEvent(entry.target, &click);
        auto* menu = window().findChild<QMenu*>(QLatin1String(entry.menu));
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_LE((menu->pos() - entry.target->mapToGlobal(at)).manhattanLength(), 1);
        menu->close();
    }
}

TEST_F(MainWindowTest, BeendenClosesTheWindowAndWithItTheInfoWindow) {
    item("Info1").trigger();
    item("Beenden1").trigger();
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(window().findChild<TFormularInfo*>()->isVisible());
    const QWidgetList windowsLeft = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windowsLeft.begin(), windowsLeft.end(), [](QWidget* w) { return w->isVisible(); }))
        << "no window keeps the program running";
}

TEST(GeneralErrorDisplayTest, AddsAFullStopAfterCharactersAboveIt) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Datei fehlt", "Datei fehlt."},
        {"Fehler!", "Fehler!"},
        {"Ende.", "Ende."},
        {"Klammer)", "Klammer)"},
        {"Zahl 9", "Zahl 9."},
        {"Ä am Ende ä", "Ä am Ende ä."},
        {"", ""},
        {"Strich-", "Strich-"},
        {"Schrägstrich/", "Schrägstrich/."},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(WithFullStop(entry.message), entry.shown);
}

TEST(CommandGuardTest, RefusedInputIsShownUnderFehlerAsWordedAndOtherErrorsByTheGeneralDisplay) {
    const struct {
        const char* name;
        std::function<void()> command;
        const char* title;
        const char* text;
    } cases[] = {
        {"refused input", [] { throw RefusedInput("Zu wenig Farben"); }, "Fehler", "Zu wenig Farben"},
        {"failed operation", [] { throw PixtarnError("Datei fehlt"); }, "Pixtarn", "Datei fehlt."},
        {"library error", [] { throw std::runtime_error("Kaputt"); }, "Pixtarn", "Kaputt."},
        {"anything else", [] { throw 7; }, "Pixtarn", "Ein unbekannter Fehler ist aufgetreten."},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        MessageBox::resetRecord();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        CommandGuard::Run(nullptr, entry.command);
        ASSERT_EQ(MessageBox::shownCount(), 1);
        EXPECT_EQ(MessageBox::lastShown()->title, QString::fromUtf8(entry.title));
        EXPECT_EQ(MessageBox::lastShown()->text, QString::fromUtf8(entry.text));
        EXPECT_EQ(MessageBox::lastShown()->icon, QMessageBox::Critical);
    }
}

TEST_F(MainWindowTest, ErrorsOfACommandAreShownAndTheProgramGoesOn) {
    MessageBox::setNextAnswer(QMessageBox::Ok);
    openPicture(inFolder(QStringLiteral("gibt es nicht.bmp")));
    ASSERT_EQ(MessageBox::shownCount(), 1);
    EXPECT_TRUE(lastBox()->text.contains(QStringLiteral("gibt es nicht.bmp"))) << lastBox()->text.toStdString();
    openPicture(writePicture(QStringLiteral("danach.bmp"), 3, 3));
    EXPECT_EQ(panel(1), QStringLiteral("9"));
}

TEST_F(MainWindowTest, QtsOwnDialogsAndButtonsSpeakGerman) {
    boxCloser.stop();
    QStringList boxButtons;
    WhenModalShown<QMessageBox>([&](QMessageBox* box) {
        for (QAbstractButton* button : box->buttons())
            boxButtons << button->text();
        box->buttons().front()->click();
    });
    AnswerFileDialog(kFixtures + "bmpsuite/g/pal8.bmp");
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(boxButtons, QStringList({"OK"}));

    QStringList dialogButtons;
    WhenModalShown<QFileDialog>([&](QFileDialog* modal) {
        for (QPushButton* button : modal->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
            dialogButtons << button->text().remove(u'&');
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(dialogButtons.contains(QStringLiteral("Abbrechen"))) << dialogButtons.join(u',').toStdString();
    EXPECT_TRUE(dialogButtons.contains(QStringLiteral("Speichern"))) << dialogButtons.join(u',').toStdString();
}

} // namespace
