#include "tests/ProgramTestSupport.h"

#include "cipher/UKTxtVerschluesseln.h"
#include "engine/HidingCodec.h"
#include "mainwindow/TextPaneCodec.h"
#include "platform/BmpCodec.h"
#include "tests/DeepCopy.h"
#include "tests/SampleText.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace {

using CommandsTest = ProgramTest;

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The key dialog: the key typed into its edit, then Enter; the caption it showed is kept if asked for.
void AnswerKeyDialog(const QString& key, QString* caption = nullptr) {
    // The lambda runs after this function has returned, inside the key press that opens the
    // dialog. It therefore holds its own copy of the key, while caption points to a variable of
    // the caller that must live until the dialog has been answered.
    WhenModalShown<TFmKey>([key, caption](TFmKey* dialog) {
        if (caption != nullptr)
            *caption = dialog->windowTitle();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("EdKey"));
        ASSERT_NE(edit, nullptr);
        TypeText(edit, key);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

void AnswerSizeDialog(const QString& width, const QString& height) {
    WhenModalShown<TFmGroesse>([width, height](TFmGroesse* dialog) {
        for (const auto& [name, value] : {std::pair{"EdWidth", width}, std::pair{"EdHeight", height}}) {
            auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(name));
            ASSERT_NE(edit, nullptr);
            // Typing would otherwise be added to what the edit already shows, so the old value is
            // selected and replaced.
            edit->selectAll();
            TypeText(edit, value);
        }
        QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("EdHeight")), Qt::Key_Return);
    });
}

void AnswerGradientDialog(const QString& from, const QString& to) {
    WhenModalShown<TFmColGrad>([from, to](TFmColGrad* dialog) {
        for (const auto& [name, colour] : {std::pair{"CoBoFrom", from}, std::pair{"CoBoTo", to}}) {
            auto* box = dialog->findChild<QComboBox*>(QLatin1String(name));
            ASSERT_NE(box, nullptr);
            // findText gives -1 for a name the box does not list, which would leave the box
            // without a selection, so the names must be spelled as in the list.
            box->setCurrentIndex(box->findText(colour));
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtOk")), Qt::LeftButton);
    });
}

void CloseDialogOf(const char* what) {
    // Keeps only the pointer, so the argument has to be a string that outlives this call, such as
    // a literal. The object name is compared because the helper accepts any QDialog and would
    // otherwise close the wrong one unnoticed.
    WhenModalShown<QDialog>([what](QDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), QLatin1String(what));
        dialog->close();
    });
}

// Reads the question's buttons and presses Enter, which takes the default button.
void AnswerQuestionWithEnter(QStringList& buttons, QString& defaultButton) {
    // Both results are written through references while the box is open, so the caller can read
    // them once the key press has returned. The & marks a button's shortcut letter and is dropped,
    // so "&Ja" is recorded as "Ja".
    WhenModalShown<QMessageBox>([&buttons, &defaultButton](QMessageBox* box) {
        for (QAbstractButton* button : box->buttons())
            buttons << button->text().remove(u'&');
        defaultButton = box->defaultButton() != nullptr ? box->defaultButton()->text().remove(u'&') : QString();
        QTest::keyClick(box, Qt::Key_Return);
    });
}

// A picture in whose pixels the text is hidden, as another program would have left it.
QString writeHidden(ProgramTest& test, const QString& name, int width, int height, const std::string& text) {
    TBitmap picture = SmoothPicture(width, height);
    HidingCodec::HideText(picture, text, [] {});
    const QString path = test.inFolder(name);
    SaveBmpFile(picture, QFile::encodeName(path).toStdString());
    return path;
}

// Samples the gauge's text whenever the window processes events, as a user watching it would see it.
class GaugeWatch {
public:
    // A timer of interval 0 is due whenever events are processed, so it fires between the reports
    // of a run. The sample taken here records the value before the run, and the one in seen()
    // catches the final value after the last event pass.
    explicit GaugeWatch(TGauge& gauge) : FGauge(gauge) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { sample(); });
        FTimer.start(0);
        sample();
    }
    QStringList seen() {
        sample();
        FTimer.stop();
        return FSeen;
    }

private:
    void sample() {
        // Equal neighbours are kept once, so the list holds changes and not samples. A value that
        // returns later is listed again, such as the 0% at the end of a run.
        if (FSeen.isEmpty() || FSeen.back() != FGauge.text())
            FSeen << FGauge.text();
    }
    TGauge& FGauge;
    QTimer FTimer;
    QStringList FSeen;
};

QStringList percents(std::initializer_list<int> values) {
    QStringList texts;
    for (int value : values)
        texts << QString::number(value) + u'%';
    return texts;
}

// Without pixels there is no picture file to write; Ctrl+S says so instead of asking for a name in vain.
TEST_F(CommandsTest, SavingAPictureWithoutPixelsSaysWhyNothingIsWritten) {
    openPicture(writePicture(QStringLiteral("p.bmp"), 6, 4));
    for (const auto& [width, height] : {std::pair{"0", "4"}, std::pair{"6", "0"}}) {
        SCOPED_TRACE(std::string(width) + " x " + height);
        AnswerSizeDialog(QLatin1String(width), QLatin1String(height));
        press(Qt::Key_B, Qt::ControlModifier);
        ASSERT_TRUE(view().CurrentPicture().Empty());
        MessageBox::resetRecord();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        press(Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(MessageBox::shownCount(), 1);
        EXPECT_EQ(lastBox()->title, QStringLiteral("Fehler"));
        EXPECT_EQ(lastBox()->text, QStringLiteral("Das Bild hat keine Pixel (%1 × %2) und wird deshalb nicht "
                                                  "gespeichert. Mit „Bildgröße“ bekommt es eine Breite und Höhe "
                                                  "von mindestens 1.")
                                       .arg(QLatin1String(width), QLatin1String(height)));
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"p.bmp"}));
}

TEST_F(CommandsTest, RecoverShowsTheHiddenTextUpToItsFirstByteZero) {
    // The lengths are given because a std::string built from a plain literal stops at the first
    // byte 0. The literal with \xDF is split before the e, which would otherwise be read as one
    // more hex digit.
    const struct {
        const char* name;
        std::string hidden;
        std::string shown;
    } cases[] = {
        {"a byte 0 right after the text", std::string("Hallo\0", 6), "Hallo"},
        {"line breaks and umlauts",
         std::string("Gr\xFC\xDF"
                     "e\r\nZeile\0",
                     14),
         "Gr\xFC\xDF"
         "e\r\nZeile"},
        {"nothing hidden but a byte 0", std::string("\0", 1), ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        openPicture(writeHidden(*this, "versteckt.bmp", 30, 20, entry.hidden));
        // None of the cases hides this text, so a command that did nothing cannot pass, not even
        // in the case that expects an empty pane.
        setPaneText("vorher");
        press(Qt::Key_F2);
        EXPECT_EQ(pane().Bytes(), entry.shown);
        EXPECT_EQ(panel(5), QString::number(entry.shown.size()));
        EXPECT_TRUE(panel(6).endsWith(QStringLiteral(" ms")));
    }
}

TEST_F(CommandsTest, RecoverWithoutAPictureEmptiesThePane) {
    setPaneText("vorher");
    press(Qt::Key_F2);
    EXPECT_EQ(pane().Bytes(), "");
    EXPECT_EQ(panel(5), QStringLiteral("0"));
    EXPECT_TRUE(panel(6).endsWith(QStringLiteral(" ms")));
}

TEST_F(CommandsTest, ATextIdenticalToThePaneIsNotSetAgain) {
    // 27 pixels hold exactly these nine characters, so no byte 0 ends them.
    openPicture(writeHidden(*this, "gleich.bmp", 9, 3, "abcdefghi"));
    setPaneText("abcdefghi");
    // The selection works as a probe: setting the pane's text drops it, leaving the text alone
    // keeps it. Moving the cursor to 2 and then to 5 with the anchor kept selects the characters
    // at 2 to 4, "cde".
    QTextCursor cursor = pane().textCursor();
    cursor.setPosition(2);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    pane().setTextCursor(cursor);
    press(Qt::Key_F2);
    EXPECT_EQ(pane().SelectedBytes(), "cde") << "the pane was left alone";

    openPicture(writeHidden(*this, "mitnull.bmp", 9, 3, std::string("abc\0", 4)));
    setPaneText("abc");
    cursor.setPosition(1);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    pane().setTextCursor(cursor);
    press(Qt::Key_F2);
    EXPECT_EQ(pane().Bytes(), "abc");
    EXPECT_EQ(pane().SelectedBytes(), "") << "a text that only equals up to its byte 0 is set anew";
}

TEST_F(CommandsTest, RunTimeCountsAcrossTheTickCounterWrap) {
    for (const Qt::Key key : {Qt::Key_F2, Qt::Key_F3}) {
        SCOPED_TRACE(key);
        // The difference is taken in 32 bits: the first reading lies 296 ticks before the wrap and
        // the second 200 after it, which makes 496. Only two readings are supplied, so a run may
        // ask the clock just at its start and its end.
        std::vector<std::uint32_t> readings = {0xFFFFFFFFu - 295u, 200u};
        SetTickSource([&] {
            const std::uint32_t value = readings.front();
            readings.erase(readings.begin());
            return value;
        });
        press(key);
        EXPECT_EQ(panel(6), QStringLiteral("496 ms"));
        SetTickSource({});
    }
}

TEST_F(CommandsTest, HideKeepsTheViewAndEndsTheTextForEveryReader) {
    openPicture(writePicture(QStringLiteral("bild.bmp"), 20, 10));
    const TBitmap before = deepCopy(view().CurrentPicture());
    TypeText(&pane(), QStringLiteral("Hallo"));
    press(Qt::Key_Return);
    TypeText(&pane(), QStringLiteral("Welt"));
    press(Qt::Key_F3);
    EXPECT_EQ(panel(1), QStringLiteral("200")) << "the view keeps the size the opened picture gave it";
    EXPECT_EQ(view().size(), QSize(20, 10));
    // RevealText reads the whole picture, here 200 / 3 = 66 characters, so only the first 12 are
    // compared: five letters, the two bytes of the line break, four letters and the end mark.
    EXPECT_EQ(HidingCodec::RevealText(view().CurrentPicture(), [] {}).substr(0, 12),
              std::string("Hallo\r\nWelt\0", 12));
    ExpectShows(shownPicture(), view().CurrentPicture());
    int changedPixels = 0;
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 10; ++y)
            changedPixels += before.Pixel(x, y) != view().CurrentPicture().Pixel(x, y) ? 1 : 0;
    EXPECT_LE(changedPixels, 36) << "only the 12 characters' pixels may change";

    setPaneText("anders");
    press(Qt::Key_F2);
    EXPECT_EQ(pane().Bytes(), "Hallo\r\nWelt") << "reading shows exactly the text, nothing behind it";
}

TEST_F(CommandsTest, HidingAnEmptyPaneClearsWhatWasHiddenBefore) {
    openPicture(writeHidden(*this, "alt.bmp", 12, 12, "alter Text"));
    const TBitmap before = deepCopy(view().CurrentPicture());
    press(Qt::Key_F3);
    EXPECT_EQ(gauge().text(), QStringLiteral("0%"));
    press(Qt::Key_F2);
    EXPECT_EQ(pane().Bytes(), "");
    // Characters run down the columns, so the three pixels of the end mark are rows 0 to 2 of
    // column 0, and from row 3 on the column must be as before.
    for (int y = 3; y < 12; ++y)
        EXPECT_EQ(before.Pixel(0, y), view().CurrentPicture().Pixel(0, y))
            << "only the first three pixels carry the end";
}

TEST_F(CommandsTest, ATextThatFillsThePictureGetsNoEnd) {
    // Ten pixels hold three characters; an end mark would reach into the tenth.
    openPicture(writePicture(QStringLiteral("knapp.bmp"), 10, 1));
    const TBitmap before = deepCopy(view().CurrentPicture());
    setPaneText("xyz");
    press(Qt::Key_F3);
    EXPECT_EQ(MessageBox::shownCount(), 0);
    EXPECT_EQ(HidingCodec::RevealText(view().CurrentPicture(), [] {}), "xyz");
    EXPECT_EQ(view().CurrentPicture().Pixel(9, 0), before.Pixel(9, 0));
    EXPECT_EQ(panel(3), QStringLiteral("0"));
}

TEST_F(CommandsTest, HideWithoutAPictureGivesTheViewAnEmptyOne) {
    press(Qt::Key_F3);
    // Without an opened picture the view fills its scroll box, so these numbers depend on the
    // window's size and are read here instead of being fixed.
    const int pixels = view().width() * view().height();
    ASSERT_GT(pixels, 0);
    EXPECT_EQ(panel(1), QString::number(pixels)) << "the view's size, not the picture's";
    EXPECT_EQ(panel(3), QString::number(pixels / 3));
    EXPECT_EQ(view().size(), scrollBox().viewport()->size()) << "hiding does not fix the view";
}

TEST_F(CommandsTest, ATextTooLongForThePictureIsHiddenOnlyWhenTheUserSaysSo) {
    // 5 * 6 = 30 pixels hold 10 characters and 10 * 1 pixels hold 3. Each case is first declined
    // and then accepted with the same picture and text, so the second press also shows that
    // declining left both in place.
    const struct {
        int width;
        int height;
        std::string text;
        const char* asked;
        std::string kept;
    } cases[] = {
        {5, 6, "zwoelf Zeichen", "14 Zeichen passen nur 10", "zwoelf Zei"},
        {10, 1, "vier", "4 Zeichen passen nur 3", "vie"}, // the tenth pixel holds no whole character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MessageBox::resetRecord();
        openPicture(writePicture(QStringLiteral("klein%1.bmp").arg(c.width), c.width, c.height));
        const TBitmap before = deepCopy(view().CurrentPicture());
        const QString runTimeBefore = panel(6);
        setPaneText(c.text);
        QStringList buttons;
        QString defaultButton;
        AnswerQuestionWithEnter(buttons, defaultButton);
        press(Qt::Key_F3);
        EXPECT_EQ(buttons, QStringList({"Ja", "Nein"}));
        EXPECT_EQ(defaultButton, QStringLiteral("Nein"));
        ASSERT_EQ(MessageBox::shownCount(), 1);
        EXPECT_EQ(lastBox()->icon, QMessageBox::Question);
        EXPECT_EQ(lastBox()->buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_TRUE(lastBox()->text.contains(QString::fromUtf8(c.asked))) << utf8(lastBox()->text);
        EXPECT_TRUE(view().CurrentPicture().SamePixels(before)) << "no (the default) changes nothing";
        EXPECT_EQ(panel(6), runTimeBefore) << "and starts no run";

        MessageBox::setNextAnswer(QMessageBox::Yes);
        press(Qt::Key_F3);
        EXPECT_EQ(HidingCodec::RevealText(view().CurrentPicture(), [] {}), c.kept);
        EXPECT_TRUE(panel(6).endsWith(QStringLiteral(" ms")));
        EXPECT_EQ(panel(3), QStringLiteral("Zu Lang"));
    }
}

TEST_F(CommandsTest, TheGaugeFollowsTheReportsOfEachRun) {
    const struct {
        const char* name;
        std::function<void(CommandsTest&)> prepare;
        Qt::Key key;
        QStringList seen;
    } runs[] = {
        {"reading five columns", [](CommandsTest& t) { t.openPicture(t.writePicture("fuenf.bmp", 5, 7)); }, Qt::Key_F2,
         percents({0, 20, 40, 60, 80, 0})},
        {"hiding 25 characters that fit",
         [](CommandsTest& t) {
             t.openPicture(t.writePicture("gross.bmp", 30, 30));
             t.setPaneText(std::string(25, 'a'));
         },
         Qt::Key_F3, percents({0, 50, 0})},
        {"hiding 29 characters that fit: with the end mark 30 bytes, three reports",
         [](CommandsTest& t) {
             t.openPicture(t.writePicture("gross.bmp", 30, 30));
             t.setPaneText(std::string(29, 'a'));
         },
         Qt::Key_F3, percents({0, 33, 66, 0})},
        {"hiding 9 characters", [](CommandsTest& t) { t.setPaneText("neun Zchn"); }, Qt::Key_F3, percents({0})},
        {"reading with reports switched off",
         [](CommandsTest& t) {
             t.openPicture(t.writePicture("fuenf.bmp", 5, 7));
             t.item("Aus1").trigger();
         },
         Qt::Key_F2, percents({0})},
    };
    window().SetEventInterval(0);
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        run.prepare(*this);
        GaugeWatch watch(gauge());
        press(run.key);
        EXPECT_EQ(watch.seen(), run.seen);
    }
}

TEST_F(CommandsTest, AnInterruptedHideLeavesTheGaugePartWayForTheNextRun) {
    openPicture(writePicture(QStringLiteral("fasst25.bmp"), 25, 3));
    setPaneText(std::string(50, 'b'));
    MessageBox::setNextAnswer(QMessageBox::Yes);
    press(Qt::Key_F3);
    EXPECT_EQ(gauge().text(), QStringLiteral("40%"));

    openPicture(writePicture(QStringLiteral("breit.bmp"), 100, 1));
    window().SetEventInterval(0);
    GaugeWatch watch(gauge());
    press(Qt::Key_F2);
    QStringList expected = percents({40});
    for (int value = 3; value <= 99; ++value)
        expected << QString::number(value) + u'%';
    expected << percents({0, 1, 2});
    EXPECT_EQ(watch.seen(), expected);
}

// Writing and reading a large PNG takes a while: the busy cursor shows, the gauge moves forward and the window
// takes its events meanwhile; afterwards the cursor and the gauge are as before.
TEST_F(CommandsTest, ALargePngIsSavedAndOpenedWithTheBusyCursorAndTheGauge) {
    openPicture(writePicture(QStringLiteral("gross.bmp"), 1200, 1000));
    window().SetEventInterval(0);
    const QString png = folder.filePath(QStringLiteral("gross.png"));
    for (const bool saving : {true, false}) {
        SCOPED_TRACE(saving ? "save" : "open");
        int busyTicks = 0;
        QTimer cursorWatch;
        QObject::connect(&cursorWatch, &QTimer::timeout, [&] {
            const QCursor* cursor = QApplication::overrideCursor();
            busyTicks += cursor != nullptr && cursor->shape() == Qt::BusyCursor;
        });
        cursorWatch.start(0);
        GaugeWatch watch(gauge());
        if (saving)
            savePicture(png);
        else
            openPicture(png);
        const QStringList seen = watch.seen();
        cursorWatch.stop();
        EXPECT_EQ(MessageBox::shownCount(), 0);
        EXPECT_GT(busyTicks, 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is gone";
        ASSERT_GE(seen.size(), 5) << seen.join(u' ').toStdString();
        EXPECT_EQ(seen.front(), QStringLiteral("0%"));
        EXPECT_EQ(seen.back(), QStringLiteral("0%"));
        for (qsizetype i = 2; i + 1 < seen.size(); ++i)
            EXPECT_GT(seen[i].chopped(1).toInt(), seen[i - 1].chopped(1).toInt()) << seen.join(u' ').toStdString();
    }
    EXPECT_EQ(view().CurrentPicture().Width(), 1200);
}

// A save processes events while it packs the picture, so another file may be opened meanwhile: the check then names
// that file, not the one the older picture was saved to.
TEST_F(CommandsTest, APictureOpenedDuringASaveIsTheOneTheCheckNames) {
    openPicture(writePicture(QStringLiteral("gross.bmp"), 1200, 1000));
    const QString other = writePicture(QStringLiteral("anderes.bmp"), 30, 20);
    window().SetEventInterval(0);
    int opened = 0;
    QTimer whileBusy;
    QObject::connect(&whileBusy, &QTimer::timeout, [&] {
        if (QApplication::overrideCursor() == nullptr)
            return;
        whileBusy.stop();
        ++opened;
        openPicture(other);
    });
    whileBusy.start(0);
    savePicture(folder.filePath(QStringLiteral("gross.png")));
    ASSERT_EQ(opened, 1) << "the file was opened during the save";
    ASSERT_EQ(view().CurrentPicture().Width(), 30);
    press(Qt::Key_P, Qt::ControlModifier);
    auto* checked = window().findChild<QLabel*>(QStringLiteral("LChecked"));
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(checked->text().toStdString(), "Geprüft: anderes.bmp");
    EXPECT_EQ(MessageBox::shownCount(), 0);
}

TEST_F(CommandsTest, ThePictureCheckMovesTheGaugeOnlyForwardAndShowsItsRunTime) {
    openPicture(writePicture(QStringLiteral("pruefen.bmp"), 200, 150));
    window().SetEventInterval(0);
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        item(shown ? "An1" : "Aus1").trigger();
        GaugeWatch watch(gauge());
        press(Qt::Key_P, Qt::ControlModifier);
        const QStringList seen = watch.seen();
        ASSERT_EQ(seen.back(), QStringLiteral("0%"));
        if (!shown) {
            EXPECT_EQ(seen.size(), 1) << seen.join(u' ').toStdString();
            continue;
        }
        // Every step forward, from the start to near the end, then back to 0 for the next run.
        ASSERT_GE(seen.size(), 20) << seen.join(u' ').toStdString();
        for (qsizetype i = 1; i + 1 < seen.size(); ++i)
            EXPECT_GT(seen[i].chopped(1).toInt(), seen[i - 1].chopped(1).toInt()) << seen[i].toStdString();
        EXPECT_GE(seen[seen.size() - 2].chopped(1).toInt(), 90);
        EXPECT_TRUE(panel(6).endsWith(QStringLiteral(" ms")));
    }
}

// Events are processed at a run's first report and then at most every few milliseconds, not at every report.
TEST_F(CommandsTest, ALongRunProcessesEventsOnlyEveryFewMilliseconds) {
    openPicture(writePicture(QStringLiteral("gross.bmp"), 300, 300));
    setPaneText(std::string(20'000, 'a'));
    const int reports = 20'001 / 10;
    for (const int interval : {0, 10}) {
        SCOPED_TRACE(interval);
        window().SetEventInterval(interval);
        int passes = 0;
        QTimer counter;
        QObject::connect(&counter, &QTimer::timeout, [&] { ++passes; });
        counter.start(0);
        QElapsedTimer run;
        run.start();
        press(Qt::Key_F3);
        const qint64 elapsed = run.elapsed();
        counter.stop();
        if (interval == 0) {
            EXPECT_GE(passes, reports) << "every report lets the window work";
        } else {
            EXPECT_GE(passes, 1) << "the first report lets the window work";
            EXPECT_LE(passes, 2 + elapsed / interval);
        }
    }
}

// The question comes before the clock starts, so the time the user takes to answer is not counted.
TEST_F(CommandsTest, TheRunTimeStartsAfterTheQuestion) {
    openPicture(writePicture(QStringLiteral("klein.bmp"), 5, 6));
    setPaneText("zwoelf Zeichen");
    MessageBox::setNextAnswer(QMessageBox::Yes);
    std::vector<int> questionsAtReading;
    SetTickSource([&] {
        // Each clock reading notes how many boxes had been shown by then. Both entries must be 1,
        // since a start taken before the question would note 0. The constant reading makes the run
        // time 0 ms.
        questionsAtReading.push_back(MessageBox::shownCount());
        return 1000u;
    });
    press(Qt::Key_F3);
    SetTickSource({});
    EXPECT_EQ(questionsAtReading, (std::vector<int>{1, 1}));
    EXPECT_EQ(panel(6), QStringLiteral("0 ms"));
}

TEST_F(CommandsTest, HidingATextWithoutAPictureSaysSoAndChangesNothing) {
    setPaneText("Hallo");
    // Without a prepared answer the message box would open and wait, and the key press would not
    // return.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    press(Qt::Key_F3);
    ASSERT_EQ(MessageBox::shownCount(), 1);
    EXPECT_EQ(lastBox()->text, QStringLiteral("Es ist kein Bild geladen."));
    EXPECT_EQ(lastBox()->icon, QMessageBox::Critical);
    EXPECT_EQ(panel(1), QStringLiteral("0"));
    EXPECT_EQ(panel(3), QStringLiteral("Zu Lang"));
    EXPECT_EQ(panel(6), QString());
    EXPECT_FALSE(view().HasPicture());
}

// A result replaces the pane's text as one step that Ctrl+Z takes back.
TEST_F(CommandsTest, AResultInThePaneCanBeUndone) {
    const struct {
        const char* name;
        std::function<void(CommandsTest&)> command;
    } cases[] = {
        {"recovering without a picture", [](CommandsTest& t) { t.press(Qt::Key_F2); }},
        {"decrypting",
         [](CommandsTest& t) {
             AnswerKeyDialog(QStringLiteral("k"));
             t.press(Qt::Key_F5);
         }},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        setPaneText("");
        focusPane(true);
        TypeText(&pane(), QStringLiteral("getippt"));
        entry.command(*this);
        // The command has to have changed the text, or the undo below would have no step of the
        // command's own to take back.
        ASSERT_NE(pane().Bytes(), "getippt");
        focusPane(true);
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(pane().Bytes(), "getippt");
        EXPECT_EQ(panel(5), QStringLiteral("7"));
    }
}

// A key is typed in the code page the text uses: "Ωπ" cannot be typed, so it never becomes "??" unnoticed,
// and "??" does not decrypt a text encrypted with another key.
TEST_F(CommandsTest, KeyLettersOutsideTheCodePageCannotBeTyped) {
    const std::string text = "Geheime Nachricht";
    setPaneText(text);
    AnswerKeyDialog(QStringLiteral("Ωπab"));
    press(Qt::Key_F4);
    std::string expected = text;
    KTxtVerschluesseln::EncryptText(expected, "ab");
    EXPECT_EQ(pane().Bytes(), expected) << "only the letters the code page has were typed";
    // This is the key that a conversion to question marks would have made of "Ωπab". If it
    // decrypted the text, the letters would have been replaced instead of refused.
    AnswerKeyDialog(QStringLiteral("??ab"));
    press(Qt::Key_F5);
    EXPECT_NE(pane().Bytes(), text);
}

TEST_F(CommandsTest, EncryptAndDecryptAskForTheKeyOnlyWhenThereIsText) {
    int shown = 0;
    QObject::connect(&windows->FmKey, &QDialog::finished, [&] { ++shown; });
    press(Qt::Key_F4);
    press(Qt::Key_F5);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(windows->FmKey.windowTitle(), QStringLiteral("Entschlüsseln"));

    setPaneText("Klartext");
    CloseDialogOf("FmKey");
    press(Qt::Key_F4);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(pane().Bytes(), "Klartext") << "a cancelled key dialog changes nothing";

    AnswerKeyDialog(QString());
    press(Qt::Key_F4);
    EXPECT_EQ(pane().Bytes(), "Klartext") << "OK with an empty key changes nothing";
    EXPECT_EQ(MessageBox::shownCount(), 0);
}

TEST_F(CommandsTest, EncryptingThenDecryptingGivesTheTextBack) {
    const std::string text = "Erste Zeile\r\nZweite Zeile mit Zahlen 12345!";
    setPaneText(text);
    QString caption;
    AnswerKeyDialog(QStringLiteral("Schluessel 42"), &caption);
    press(Qt::Key_F4);
    EXPECT_EQ(caption, QStringLiteral("Verschlüsseln"));
    // The cipher works in place, so it gets a copy. The pane must hold just what the cipher alone
    // makes of the same bytes and key.
    std::string encrypted = text;
    KTxtVerschluesseln::EncryptText(encrypted, "Schluessel 42");
    EXPECT_EQ(pane().Bytes(), encrypted);
    EXPECT_EQ(pane().Bytes().find("\r\n"), text.find("\r\n")) << "line breaks stay where they were";
    EXPECT_EQ(MessageBox::shownCount(), 0) << "a text that decrypts exactly needs no question";

    AnswerKeyDialog(QStringLiteral("Schluessel 42"), &caption);
    press(Qt::Key_F5);
    EXPECT_EQ(caption, QStringLiteral("Entschlüsseln"));
    EXPECT_EQ(pane().Bytes(), text);
}

TEST_F(CommandsTest, EncryptingAsksFirstWhenDecryptingCouldNotGiveTheTextBack) {
    const struct {
        const char* name;
        std::string text;
        QString key;
        const char* mentions;
    } cases[] = {
        {"umlauts",
         "gr\xFC\xDF"
         "e",
         QStringLiteral("Key"), "2 Zeichen kämen beim Entschlüsseln verändert zurück: ü, ß."},
        {"a tab", "a\tb", QStringLiteral("Key"), "1 Zeichen käme beim Entschlüsseln verändert zurück: Tabulator."},
        {"an encrypted byte 0", "\xFFz", QString::fromUtf8("\xC3\xA0"), "Code 0"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        for (const bool yes : {false, true}) {
            setPaneText(entry.text);
            MessageBox::resetRecord();
            QStringList buttons;
            QString defaultButton;
            if (yes)
                MessageBox::setNextAnswer(QMessageBox::Yes);
            else
                AnswerQuestionWithEnter(buttons, defaultButton);
            AnswerKeyDialog(entry.key);
            press(Qt::Key_F4);
            if (!yes) {
                EXPECT_EQ(defaultButton, QStringLiteral("Nein"));
            }
            ASSERT_EQ(MessageBox::shownCount(), 1);
            EXPECT_EQ(lastBox()->buttons, QMessageBox::Yes | QMessageBox::No);
            EXPECT_TRUE(lastBox()->text.contains(QString::fromUtf8(entry.mentions))) << utf8(lastBox()->text);
            std::string encrypted = entry.text;
            KTxtVerschluesseln::EncryptText(encrypted, TextPaneCodec::FromPaneText(entry.key));
            EXPECT_EQ(pane().Bytes(), yes ? encrypted.substr(0, encrypted.find('\0')) : entry.text);
        }
    }
}

TEST_F(CommandsTest, ARandomPictureTakesTheSizeOfTheViewThatFillsItsBox) {
    const QSize filling = view().size();
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(view().CurrentPicture().Width(), filling.width());
    EXPECT_EQ(view().CurrentPicture().Height(), filling.height());
    EXPECT_EQ(panel(1), QString::number(filling.width() * filling.height()));
    ExpectShows(shownPicture(), view().CurrentPicture());
    // Until a picture fixed its size the view followed the scroll box. The larger window and the
    // processed events give it the chance to do so again, which it must not take.
    window().resize(window().width() + 60, window().height() + 30);
    QApplication::processEvents();
    EXPECT_EQ(view().size(), filling) << "the view no longer follows the window";
}

TEST_F(CommandsTest, GreyScaleWithoutAPictureGivesAnEmptyOne) {
    press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(panel(1), QString::number(view().width() * view().height()));
    EXPECT_TRUE(view().CurrentPicture().Empty());
    EXPECT_EQ(MessageBox::shownCount(), 0);
}

TEST_F(CommandsTest, ResizeKeepsPixelsWhereTheyWereAndMakesNewAreaWhite) {
    openPicture(writePicture(QStringLiteral("quer.bmp"), 200, 100));
    // The new size is narrower and taller, from 200 x 100 to 100 x 200, so one run checks both the
    // cut at the right and the white rows from 100 on.
    const TBitmap before = deepCopy(view().CurrentPicture());
    AnswerSizeDialog(QStringLiteral("100"), QStringLiteral("200"));
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(view().size(), QSize(100, 200));
    EXPECT_EQ(panel(1), QStringLiteral("20000"));
    const QImage shown = shownPicture();
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x) {
            const TColor expected = y < 100 ? before.Pixel(x, y) : RGB(255, 255, 255);
            // TColor keeps red in its lowest byte and QRgb in its third, so the channels are taken
            // apart and put together again before comparing. Counting gives a single failure
            // instead of up to 20000.
            wrong += shown.pixel(x, y) != qRgb(GetRValue(expected), GetGValue(expected), GetBValue(expected)) ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(CommandsTest, ResizeWithoutAPictureMakesAWhiteOne) {
    AnswerSizeDialog(QStringLiteral("7"), QStringLiteral("5"));
    press(Qt::Key_B, Qt::ControlModifier);
    TBitmap white(7, 5);
    EXPECT_TRUE(view().CurrentPicture().SamePixels(white));
    EXPECT_EQ(panel(1), QStringLiteral("35"));
    EXPECT_EQ(panel(3), QStringLiteral("11"));
}

TEST_F(CommandsTest, RefusedOrCancelledToolCommandsChangeNothing) {
    // The last two sizes fail for being too large: 100000 * 100000 makes ten thousand million
    // pixels, and 20000000 is more than the 16777215 that Qt allows as a widget's width. Negative
    // values are refused under a title of their own.
    const struct {
        const char* name;
        std::function<void()> answer;
        Qt::Key key;
        const char* title; // nullptr: no message
    } cases[] = {
        {"size dialog cancelled", [] { CloseDialogOf("FmGroesse"); }, Qt::Key_B, nullptr},
        {"gradient dialog closed", [] { CloseDialogOf("FmColGrad"); }, Qt::Key_F, nullptr},
        {"negative width", [] { AnswerSizeDialog(QStringLiteral("-5"), QStringLiteral("10")); }, Qt::Key_B, "Fehler"},
        {"negative height", [] { AnswerSizeDialog(QStringLiteral("5"), QStringLiteral("-1")); }, Qt::Key_B, "Fehler"},
        {"more pixels than memory holds", [] { AnswerSizeDialog(QStringLiteral("100000"), QStringLiteral("100000")); },
         Qt::Key_B, "Pixtarn"},
        {"wider than any view", [] { AnswerSizeDialog(QStringLiteral("20000000"), QStringLiteral("1")); }, Qt::Key_B,
         "Pixtarn"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        MessageBox::resetRecord();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        const QSize size = view().size();
        entry.answer();
        press(entry.key, Qt::ControlModifier);
        EXPECT_EQ(MessageBox::shownCount(), entry.title != nullptr ? 1 : 0);
        if (entry.title != nullptr) {
            EXPECT_EQ(lastBox()->title, QLatin1String(entry.title));
        }
        EXPECT_EQ(view().size(), size);
        EXPECT_EQ(view().size(), scrollBox().viewport()->size()) << "the view still fills its box";
        EXPECT_EQ(panel(1), QStringLiteral("0"));
    }
}

TEST_F(CommandsTest, AGradientOverAViewOfWidthZeroFailsAndChangesNothing) {
    AnswerSizeDialog(QStringLiteral("0"), QStringLiteral("50"));
    press(Qt::Key_B, Qt::ControlModifier);
    ASSERT_EQ(view().size(), QSize(0, 50));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    AnswerGradientDialog(QStringLiteral("clRed"), QStringLiteral("clBlue"));
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(MessageBox::shownCount(), 1);
    EXPECT_EQ(lastBox()->title, QStringLiteral("Pixtarn"));
    EXPECT_EQ(lastBox()->text, QStringLiteral("Ungültige Gleitkommaoperation."));
    EXPECT_EQ(view().size(), QSize(0, 50));
    EXPECT_EQ(view().CurrentPicture().Height(), 50);
    EXPECT_EQ(panel(1), QStringLiteral("0"));
}

TEST_F(CommandsTest, AGradientFillsThePictureFromTheFirstColourTowardsTheSecond) {
    openPicture(writePicture(QStringLiteral("verlauf.bmp"), 4, 3));
    AnswerGradientDialog(QStringLiteral("clRed"), QStringLiteral("clBlue"));
    press(Qt::Key_F, Qt::ControlModifier);
    const QImage shown = shownPicture();
    // Each channel moves by 255 / 4 = 63.75 a column: red goes 255, 191.25, 127.5, 63.75 and is
    // rounded to 191, 128 and 64, while blue rises by the same steps. The second colour would be
    // reached at column 4, one past the edge, so pure blue does not appear.
    const QRgb columns[] = {qRgb(255, 0, 0), qRgb(191, 0, 64), qRgb(128, 0, 128), qRgb(64, 0, 191)};
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(shown.pixel(x, y), columns[x]) << x << "," << y;
    EXPECT_EQ(panel(1), QStringLiteral("12"));
}

// During a run the window processes events at every report, so any command can come in between.
TEST_F(CommandsTest, CommandsStartedDuringARunDisturbNeitherRun) {
    // 300 characters and the end mark fit into the 40 * 30 / 3 = 400 of the picture used below, so
    // no question interrupts the run.
    const std::string longText(300, 'a');
    // A run takes its picture and text at the start and delivers its result at the end. An inner
    // recover therefore still reads "alt", and a text encrypted meanwhile does not reach the
    // picture. The outer result comes last: after the resize the picture is 40 wide again, while
    // the view keeps the 10 x 10 that the inner command gave it.
    const struct {
        const char* name;
        Qt::Key outer;
        std::function<void(CommandsTest&)> during;
        std::function<void(CommandsTest&)> check;
    } cases[] = {
        {"hide during a hide", Qt::Key_F3, [](CommandsTest& t) { t.press(Qt::Key_F3); },
         [&](CommandsTest& t) {
             EXPECT_EQ(HidingCodec::RevealText(t.view().CurrentPicture(), [] {}).substr(0, 301), longText + '\0');
         }},
        {"recover during a hide", Qt::Key_F3, [](CommandsTest& t) { t.press(Qt::Key_F2); },
         [&](CommandsTest& t) {
             EXPECT_EQ(t.pane().Bytes(), "alt") << "the inner run read the picture as it was";
             EXPECT_EQ(HidingCodec::RevealText(t.view().CurrentPicture(), [] {}).substr(0, 300), longText);
         }},
        {"picture cleared during a recover", Qt::Key_F2, [](CommandsTest& t) { t.item("Bildlschen1").trigger(); },
         [](CommandsTest& t) {
             EXPECT_EQ(t.pane().Bytes(), "alt") << "the run went on with its own copy";
             EXPECT_EQ(t.panel(1), QStringLiteral("0"));
         }},
        {"resize during a hide", Qt::Key_F3,
         [](CommandsTest& t) {
             AnswerSizeDialog(QStringLiteral("10"), QStringLiteral("10"));
             t.press(Qt::Key_B, Qt::ControlModifier);
         },
         [&](CommandsTest& t) {
             EXPECT_EQ(t.view().size(), QSize(10, 10));
             EXPECT_EQ(t.panel(1), QStringLiteral("100")) << "the view's size, not the delivered picture's";
             EXPECT_EQ(t.view().CurrentPicture().Width(), 40) << "the outer result came last";
         }},
        {"another file opened during a recover", Qt::Key_F2,
         [](CommandsTest& t) { t.openPicture(writeHidden(t, "neu.bmp", 6, 6, std::string("neu\0", 4))); },
         [](CommandsTest& t) {
             EXPECT_EQ(t.pane().Bytes(), "alt");
             EXPECT_EQ(t.view().size(), QSize(6, 6));
             EXPECT_EQ(t.panel(1), QStringLiteral("36"));
         }},
        {"text encrypted during a hide", Qt::Key_F3,
         [](CommandsTest& t) {
             AnswerKeyDialog(QStringLiteral("k"));
             t.press(Qt::Key_F4);
         },
         [&](CommandsTest& t) {
             EXPECT_NE(t.pane().Bytes(), longText);
             EXPECT_EQ(HidingCodec::RevealText(t.view().CurrentPicture(), [] {}).substr(0, 300), longText);
         }},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        openPicture(writeHidden(*this, "alt.bmp", 40, 30, std::string("alt\0", 4)));
        setPaneText(entry.outer == Qt::Key_F3 ? longText : std::string("vorher"));
        int inner = 0;
        // The timer is due at once but fires only when events are processed, which is inside the
        // run. It is armed right before the press, because an earlier event pass would use it up.
        QTimer::singleShot(0, &window(), [&] {
            ++inner;
            entry.during(*this);
        });
        press(entry.outer);
        EXPECT_EQ(inner, 1) << "the inner command ran during the run";
        EXPECT_TRUE(panel(6).endsWith(QStringLiteral(" ms")));
        EXPECT_EQ(MessageBox::shownCount(), 0);
        entry.check(*this);
        SetTickSource({});
    }
}

TEST_F(CommandsTest, ClosingTheWindowDuringARunEndsTheRunCleanly) {
    for (const Qt::Key key : {Qt::Key_F2, Qt::Key_F3}) {
        SCOPED_TRACE(key);
        window().show();
        openPicture(writeHidden(*this, "alt.bmp", 40, 30, std::string("alt\0", 4)));
        const TBitmap before = deepCopy(view().CurrentPicture());
        setPaneText(std::string(200, 'x'));
        QTimer::singleShot(0, &window(), [this] { window().close(); });
        press(key);
        EXPECT_FALSE(window().isVisible());
        EXPECT_EQ(pane().Bytes(), std::string(200, 'x'));
        EXPECT_TRUE(view().CurrentPicture().SamePixels(before)) << "the ended run delivered nothing";
        EXPECT_EQ(MessageBox::shownCount(), 0);
    }
    window().show();
    // The stop caused by closing must not carry over to later runs. The picture still holds "alt"
    // because the interrupted hide did not deliver its own.
    press(Qt::Key_F2);
    EXPECT_EQ(pane().Bytes(), "alt") << "a run after the window is shown again goes through";
}

// Long texts are shown from a document filled while the picture is read: a read that comes in during another, of
// another picture, shows its text and the outer read's text follows as one more step, and a read ended by a close
// leaves the pane as it was.
TEST_F(CommandsTest, LongTextsReadDuringAReadOrACloseComeOutWhole) {
    const std::string outerText = GermanText(90000, "\r\n");
    const std::string innerText = GermanText(80000, ".\r\n");
    const QString outer = writeHidden(*this, "lang.bmp", 600, 500, outerText + '\0');
    const QString inner = writeHidden(*this, "auch-lang.bmp", 560, 500, innerText + '\0');
    const auto expectPane = [this](const std::string& expected) {
        EXPECT_TRUE(pane().Bytes() == expected) << pane().Bytes().size() << " bytes instead of " << expected.size();
        EXPECT_EQ(panel(5), QString::number(expected.size()));
    };
    openPicture(outer);
    setPaneText("vorher");
    int during = 0;
    QTimer::singleShot(0, &window(), [&] {
        ++during;
        openPicture(inner);
        press(Qt::Key_F2);
        expectPane(innerText);
    });
    press(Qt::Key_F2);
    EXPECT_EQ(during, 1);
    EXPECT_EQ(MessageBox::shownCount(), 0);
    expectPane(outerText);
    QTest::keyClick(&pane(), Qt::Key_Z, Qt::ControlModifier);
    expectPane(innerText);
    QTest::keyClick(&pane(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    expectPane(outerText);

    window().show();
    openPicture(outer);
    setPaneText("vorher");
    QTimer::singleShot(0, &window(), [this] { window().close(); });
    press(Qt::Key_F2);
    EXPECT_FALSE(window().isVisible());
    expectPane("vorher");
    window().show();
    press(Qt::Key_F2);
    expectPane(outerText);
}

TEST_F(CommandsTest, ATextGoesThroughEncryptionAPictureFileAndBackByteForByte) {
    // The second text has letters that would not survive encryption, so its question is declined
    // and it travels unencrypted. That is why only the first path decrypts at the end.
    const struct {
        const char* name;
        QStringList lines;
        bool warned;
    } paths[] = {
        {"plain letters", {"Treffpunkt am Bahnhof,", "um 7 Uhr (sehr puenktlich)!"}, false},
        {"lower-case umlauts", {"grüße aus köln", "mit ä und ß"}, true},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        MessageBox::resetRecord();
        openPicture(writePicture(QStringLiteral("traeger.bmp"), 60, 40));
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Delete);
        TypeText(&pane(), path.lines[0]);
        press(Qt::Key_Return);
        TypeText(&pane(), path.lines[1]);
        const std::string typed = pane().Bytes();
        // Makes sure that the typing reached the pane as meant, line break included, before the
        // trip starts. Otherwise a text damaged at the beginning could still come back equal at
        // the end.
        ASSERT_EQ(typed, TextPaneCodec::FromPaneText(path.lines.join(u'\n')));

        QStringList buttons;
        QString defaultButton;
        if (path.warned)
            AnswerQuestionWithEnter(buttons, defaultButton);
        AnswerKeyDialog(QStringLiteral("Mein Key"));
        press(Qt::Key_F4);
        EXPECT_EQ(MessageBox::shownCount(), path.warned ? 1 : 0);
        EXPECT_EQ(pane().Bytes() == typed, path.warned) << "a warned encryption was declined";

        press(Qt::Key_F3);
        savePicture(inFolder(QStringLiteral("geheim")));
        // Pane and picture are both emptied, so what F2 shows can only come from the saved file.
        // The name given to savePicture has no extension, and the file is then opened as
        // geheim.bmp.
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Delete);
        item("Bildlschen1").trigger();
        openPicture(inFolder(QStringLiteral("geheim.bmp")));
        press(Qt::Key_F2);
        if (!path.warned) {
            AnswerKeyDialog(QStringLiteral("Mein Key"));
            press(Qt::Key_F5);
        }
        EXPECT_EQ(pane().Bytes(), typed);
        EXPECT_EQ(panel(5), QString::number(typed.size()));
    }
}

} // namespace
