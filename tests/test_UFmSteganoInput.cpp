// The main window under a user's hands: the picture view's scrolling, whole texts taken back, text files in
// UTF-8, input during a key derivation, keyboard reach of every command, several files dropped at once.
#include "tests/ProgramTestSupport.h"

#include "dialogs/CheckWindow.h"
#include "dialogs/FInfo.h"
#include "engine/HidingCodec.h"
#include "mainwindow/WindowPlace.h"

#include <QMenu>
#include <QMenuBar>

#include <QScreen>
#include <QScrollBar>

#include <set>

namespace {

using WindowInputTest = ProgramTest;

// The view scrolls as every view does: the bars' values are how far the shown part lies from the picture's
// top-left corner, and a picture opened next starts at its top-left corner.
TEST_F(WindowInputTest, ThePictureViewScrollsFromTheTopLeftAndANewPictureStartsThere) {
    QScrollBar* across = scrollBox().horizontalScrollBar();
    QScrollBar* down = scrollBox().verticalScrollBar();
    // The second picture opens while the first is scrolled to its end.
    for (const QSize size : {QSize(700, 900), QSize(650, 800)}) {
        SCOPED_TRACE(size.width());
        const TBitmap picture = SmoothPicture(size.width(), size.height());
        openPicture(writePicture(QStringLiteral("bild%1.bmp").arg(size.width()), size.width(), size.height()));
        QApplication::processEvents();
        EXPECT_EQ(QPoint(across->value(), down->value()), QPoint(0, 0));
        EXPECT_EQ(view().pos(), QPoint(0, 0));
        ASSERT_GT(down->maximum(), 0);
        ASSERT_GT(across->maximum(), 0);
        for (const bool toEnd : {false, true}) {
            SCOPED_TRACE(toEnd ? "bars at the end" : "bars at the start");
            across->setValue(toEnd ? across->maximum() : 0);
            down->setValue(toEnd ? down->maximum() : 0);
            QApplication::processEvents();
            const QImage shown = scrollBox().viewport()->grab().toImage();
            const QPoint offset(across->value(), down->value());
            EXPECT_EQ(view().pos(), -offset);
            int wrong = 0;
            for (const QPoint at : {QPoint(0, 0), QPoint(5, 3), QPoint(shown.width() - 1, shown.height() - 1)}) {
                const TColor colour = picture.Pixel(at.x() + offset.x(), at.y() + offset.y());
                wrong += shown.pixel(at) != qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)) ? 1 : 0;
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// The window keeps its own place where it fits the screen's free area, else moves just enough to be seen whole.
TEST(WindowPlaceTest, KeepsItsPlaceWhereItFitsElseMovesJustEnough) {
    const struct {
        const char* label;
        QRect outer;
        QRect available;
        QPoint topLeft;
    } rows[] = {
        {"wide screen", {719, 230, 591, 613}, {0, 0, 1920, 1040}, {719, 230}},
        {"1280 x 900", {719, 230, 591, 613}, {0, 0, 1280, 860}, {689, 230}},
        {"too low too", {719, 230, 591, 613}, {0, 0, 1024, 768}, {433, 155}},
        {"second screen to the right", {719, 230, 591, 613}, {1920, 0, 1280, 1024}, {1920, 230}},
        {"panel at the top", {719, 0, 591, 613}, {0, 30, 1920, 1010}, {719, 30}},
        {"larger than the area", {719, 230, 591, 613}, {0, 0, 500, 400}, {0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(WindowPlace::Fitted(row.outer, row.available), row.topLeft);
    }
}

TEST_F(WindowInputTest, TheWindowOpensWhollyOnItsScreen) {
    const QRect available = window().screen()->availableGeometry();
    ASSERT_LT(available.width(), 719 + 575) << "the test screen is narrower than the window's own place needs";
    EXPECT_TRUE(available.contains(window().frameGeometry()))
        << window().frameGeometry().x() << "," << window().frameGeometry().y() << " "
        << window().frameGeometry().width() << "x" << window().frameGeometry().height();
    EXPECT_EQ(window().frameGeometry().topLeft(),
              WindowPlace::Fitted(QRect(QPoint(719, 230), window().frameGeometry().size()), available))
        << "moved no further than needed";
}

// The letter after the caption's &, in lower case; none when the caption has no mnemonic.
QChar mnemonicOf(const QAction& action) {
    const QString text = action.text();
    const qsizetype at = text.indexOf(u'&');
    return at >= 0 && at + 1 < text.size() && text.count(u'&') == 1 ? text.at(at + 1).toLower() : QChar();
}

// Every menu title and item has a letter of its own in its menu; Alt and the title's letter open a menu,
// the item's letter then starts the command; F10 opens the menu bar; Escape closes the info and check windows.
TEST_F(WindowInputTest, MnemonicsReachEveryCommandAndEscapeClosesTheInfoAndCheckWindows) {
    QList<QWidget*> menus = {window().menuBar()};
    for (QMenu* menu : window().menuBar()->findChildren<QMenu*>())
        menus << menu;
    for (const char* popup : {"PopMenBild", "PopMenText"})
        menus << window().findChild<QMenu*>(QLatin1String(popup));
    for (QWidget* menu : menus) {
        SCOPED_TRACE(menu->objectName().toStdString());
        QString used;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const QChar letter = mnemonicOf(*action);
            EXPECT_FALSE(letter.isNull()) << "no mnemonic: " << action->text().toStdString();
            EXPECT_FALSE(used.contains(letter)) << "taken twice: " << action->text().toStdString();
            used += letter;
        }
    }

    for (QAction* title : window().menuBar()->actions()) {
        if (!title->isVisible() || title->menu() == nullptr)
            continue;
        SCOPED_TRACE(ShownCaption(*title).toStdString());
        QTest::keyClick(&window(), mnemonicOf(*title).toUpper().unicode(), Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return title->menu()->isVisible(); }, 1000));
        title->menu()->close();
        restoreMainWindow();
    }
    QTest::keyClick(&window(), Qt::Key_F10);
    auto* datei = window().findChild<QMenu*>(QStringLiteral("Datei1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return datei->isVisible(); }, 1000)) << "F10 opens the first menu";
    datei->close();
    restoreMainWindow();

    auto* info = window().findChild<TFormularInfo*>();
    QTest::keyClick(&window(), mnemonicOf(item("Info1")).toUpper().unicode(), Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return info->isVisible(); }, 1000)) << "Alt and Info's letter show it";
    QApplication::setActiveWindow(info);
    QTest::keyClick(info, Qt::Key_Escape);
    EXPECT_FALSE(info->isVisible());
    restoreMainWindow();

    press(Qt::Key_P, Qt::ControlModifier);
    auto* check = window().findChild<CheckWindow*>();
    ASSERT_TRUE(check->isVisible());
    QApplication::setActiveWindow(check);
    QTest::keyClick(check, Qt::Key_Escape);
    EXPECT_FALSE(check->isVisible());
    restoreMainWindow();

    // Alt+D, then Beenden's letter, closes the window.
    QTest::keyClick(&window(), mnemonicOf(*datei->menuAction()).toUpper().unicode(), Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return datei->isVisible(); }, 1000));
    QTest::keyClick(datei, mnemonicOf(item("Beenden1")).toUpper().unicode());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window().isVisible(); }, 1000)) << "Beenden reached by its letter";
}

// Files dropped together open one after the other, as the command line takes them; one the window does not
// take is refused with its message and the others still open.
TEST_F(WindowInputTest, FilesDroppedTogetherOpenEachAsTheCommandLineDoes) {
    const QString picture = writePicture(QStringLiteral("bild.bmp"), 6, 4);
    const QString text = inFolder(QStringLiteral("brief.txt"));
    WriteFileBytes(text, "Hallo\n");
    const QString other = inFolder(QStringLiteral("liste.pdf"));
    WriteFileBytes(other, "%PDF");
    const struct {
        const char* label;
        QStringList paths;
        int messages;
    } rows[] = {
        {"picture and text", {picture, text}, 0},
        {"text and picture", {text, picture}, 0},
        {"picture, text and a file of another kind", {other, picture, text}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        item("Bildlschen1").trigger();
        setPaneText("");
        MessageBox::resetRecord();
        if (row.messages > 0)
            MessageBox::setNextAnswer(QMessageBox::Ok);
        ASSERT_TRUE(drop(row.paths));
        EXPECT_EQ(panel(1), QStringLiteral("24"));
        EXPECT_EQ(pane().Bytes(), "Hallo\r\n");
        EXPECT_EQ(MessageBox::shownCount(), row.messages);
        if (row.messages > 0) {
            ASSERT_TRUE(lastBox().has_value());
            EXPECT_EQ(lastBox()->text, QStringLiteral("„liste.pdf“ ist weder ein Bild noch ein Text, den Pixtarn "
                                                      "öffnen kann."));
            EXPECT_EQ(lastBox()->title, QStringLiteral("Fehler"));
        }
    }
}

// Opening, dropping or reading a text from the picture replaces the pane's whole text; Ctrl+Z takes it back whatever
// the size, Ctrl+Shift+Z gives it again.
TEST_F(WindowInputTest, Ctrl_ZTakesBackAMegabyteTextReplacingThePanes) {
    std::string megabyte(1 << 20, 'a');
    for (std::size_t at = 0; at < megabyte.size(); ++at)
        megabyte[at] = static_cast<char>('a' + at % 26);
    const QString file = inFolder(QStringLiteral("gross.txt"));
    WriteFileBytes(file, megabyte);
    // Room for the megabyte and its end mark.
    TBitmap picture(2048, 1540);
    HidingCodec::HideText(picture, megabyte + '\0', [] {});
    const struct {
        const char* label;
        std::function<void(WindowInputTest&)> replace;
    } rows[] = {
        {"opened", [&](WindowInputTest& t) { t.openText(file); }},
        {"dropped", [&](WindowInputTest& t) { ASSERT_TRUE(t.drop({file})); }},
        {"read from the picture",
         [&](WindowInputTest& t) {
             t.view().SetPicture(picture);
             t.press(Qt::Key_F2);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        setPaneText("mein Brief");
        row.replace(*this);
        ASSERT_EQ(pane().ByteCount(), 1 << 20);
        focusPane(true);
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(pane().Bytes(), "mein Brief");
        EXPECT_EQ(panel(5), QStringLiteral("10"));
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(pane().Bytes() == megabyte);
    }
}

// A text file in UTF-8 shows its umlauts, converted to the pane's code page 1252, and saving writes code page 1252;
// characters the code page lacks are named in a notice. Characters typed or pasted that it lacks are refused with a
// notice instead of turning into "?".
TEST_F(WindowInputTest, Utf8TextFilesAreConvertedAndMissingCharactersNamed) {
    const struct {
        const char* label;
        std::string file;
        std::string shown;
        QString notice; // empty: none
    } rows[] = {
        {"umlauts",
         "Gr\xC3\xBC\xC3\x9F"
         "e aus K\xC3\xB6ln\n",
         "Gr\xFC\xDF"
         "e aus K\xF6ln\r\n",
         ""},
        {"byte-order mark", "\xEF\xBB\xBFHallo", "Hallo", ""},
        {"characters the code page lacks", "\xCE\xA9 und \xE6\x97\xA5\xE6\x9C\xAC \xC3\xA4", "? und ?? \xE4",
         "Die Textdatei ist in UTF-8 geschrieben und wurde in die Codepage 1252 des Textfelds umgewandelt. Diese "
         "Zeichen gibt es darin nicht; sie stehen als „?“ im Text: Ω, 日, 本"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        MessageBox::resetRecord();
        if (!row.notice.isEmpty())
            MessageBox::setNextAnswer(QMessageBox::Ok);
        const QString path = inFolder(QStringLiteral("utf8.txt"));
        WriteFileBytes(path, row.file);
        openText(path);
        EXPECT_EQ(pane().Bytes(), row.shown);
        EXPECT_EQ(MessageBox::shownCount(), row.notice.isEmpty() ? 0 : 1);
        if (!row.notice.isEmpty() && lastBox()) {
            EXPECT_EQ(lastBox()->text, row.notice);
        }
        saveText(inFolder(QStringLiteral("zurueck.txt")));
        EXPECT_EQ(ReadFileBytes(inFolder(QStringLiteral("zurueck.txt"))), row.shown);
    }

    const QString refused =
        QStringLiteral("Diese Zeichen gibt es in der Codepage 1252 des Textfelds nicht; sie wurden nicht übernommen: ");
    const struct {
        const char* label;
        std::function<void(WindowInputTest&)> enter;
        std::string shown;
        QString notice;
    } entries[] = {
        {"typed",
         [](WindowInputTest& t) {
             for (const QChar typed : QStringLiteral("aΩb"))
                 QTest::sendKeyEvent(QTest::Click, &t.pane(), Qt::Key_unknown, QString(typed), Qt::NoModifier);
         },
         "ab", refused + QStringLiteral("Ω")},
        {"pasted",
         [](WindowInputTest& t) {
             QApplication::clipboard()->setText(QStringLiteral("Привет 日本 Ω ä 😀"));
             t.press(Qt::Key_V, Qt::ControlModifier);
         },
         "   \xE4 ", refused + QStringLiteral("П, р, и, в, е, т, 日, 本, Ω, 😀")},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.label);
        setPaneText("");
        focusPane(true);
        MessageBox::resetRecord();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        entry.enter(*this);
        QApplication::processEvents();
        EXPECT_EQ(pane().Bytes(), entry.shown);
        ASSERT_EQ(MessageBox::shownCount(), 1);
        EXPECT_EQ(lastBox()->text, entry.notice);
    }
}

// A text in a script the code page lacks holds thousands of distinct characters: the notice names the first few
// and counts the rest, so it fits the screen with its button, for a file opened and for a paste alike.
TEST_F(WindowInputTest, ANoticeOfManyMissingCharactersFitsOnTheScreen) {
    QString foreign;
    for (char16_t code = 0x4E00; code < 0x4E00 + 2000; ++code)
        foreign += QChar(code);
    QStringList first;
    for (qsizetype at = 0; at < 30; ++at)
        first << foreign.mid(at, 1);
    const QString named = first.join(QStringLiteral(", "));
    const struct {
        const char* label;
        std::function<void(WindowInputTest&)> enter;
        QString notice;
    } rows[] = {
        {"a text file in UTF-8",
         [&](WindowInputTest& t) {
             const QString path = t.inFolder(QStringLiteral("chinesisch.txt"));
             WriteFileBytes(path, foreign.toStdString());
             t.openText(path);
         },
         QStringLiteral("Die Textdatei ist in UTF-8 geschrieben und wurde in die Codepage 1252 des Textfelds "
                        "umgewandelt. Diese Zeichen gibt es darin nicht; sie stehen als „?“ im Text: ") +
             named + QStringLiteral(" und 1970 weitere")},
        {"pasted",
         [&](WindowInputTest& t) {
             QApplication::clipboard()->setText(foreign);
             t.focusPane(true);
             t.press(Qt::Key_V, Qt::ControlModifier);
         },
         QStringLiteral(
             "Diese Zeichen gibt es in der Codepage 1252 des Textfelds nicht; sie wurden nicht übernommen: ") +
             named + QStringLiteral(" und 1970 weitere")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        setPaneText("");
        MessageBox::resetRecord();
        QRect shown;
        QRect screen;
        WhenModalShown<QMessageBox>([&](QMessageBox* box) {
            shown = box->frameGeometry();
            screen = box->screen()->availableGeometry();
            box->accept();
        });
        row.enter(*this);
        QApplication::processEvents();
        (void)QTest::qWaitFor([&] { return !shown.isNull(); }, 3000);
        ASSERT_TRUE(lastBox().has_value());
        EXPECT_EQ(lastBox()->text, row.notice);
        EXPECT_TRUE(screen.contains(shown))
            << "the box " << shown.height() << " pixels high on a screen of " << screen.height();
    }
}

// Separators are plain lines, and an item without a picture sits in a row as high as one with a picture.
TEST_F(WindowInputTest, MenuRowsAreEvenAndSeparatorsCarryNoText) {
    QList<QMenu*> menus = window().menuBar()->findChildren<QMenu*>();
    for (const char* popup : {"PopMenBild", "PopMenText"})
        menus << window().findChild<QMenu*>(QLatin1String(popup));
    for (QMenu* menu : menus) {
        SCOPED_TRACE(menu->objectName().toStdString());
        menu->ensurePolished();
        menu->adjustSize();
        std::set<int> heights;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                EXPECT_TRUE(action->text().isEmpty()) << action->objectName().toStdString();
                continue;
            }
            if (action->isVisible() && action->menu() == nullptr)
                heights.insert(menu->actionGeometry(action).height());
        }
        EXPECT_LE(heights.size(), 1u) << "rows of " << *heights.begin() << " and " << *heights.rbegin();
    }
}

} // namespace
