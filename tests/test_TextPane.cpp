#include "mainwindow/TextPane.h"
#include "tests/SampleText.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string randomBytes(std::mt19937& random, std::size_t length, int breakEvery) {
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> pick(0, breakEvery);
    std::string bytes;
    for (std::size_t index = 0; index < length; ++index) {
        const int choice = pick(random);
        bytes += choice == 0   ? std::string("\r\n")
                 : choice == 1 ? std::string("\r")
                               : std::string(1, char(byte(random)));
    }
    return bytes;
}

class TextPaneTest : public ::testing::Test {
public:
    void SetUp() override {
        pane.resize(300, 200);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    }

    void place(int from, int to) {
        QTextCursor cursor = pane.textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        pane.setTextCursor(cursor);
    }

    void expectBytes(const std::string& expected) {
        EXPECT_EQ(pane.Bytes(), expected);
        EXPECT_EQ(pane.ByteCount(), static_cast<qint64>(expected.size()));
    }

    TextPane pane;
};

TEST_F(TextPaneTest, GivesBackEveryByteItWasGiven) {
    const std::string all = EveryNonZeroByte();
    pane.SetBytes(all);
    expectBytes(all);

    std::mt19937 random(7);
    for (const int limit : {16384, 50}) {
        pane.SetParagraphLimits(limit, 16);
        for (const int breakEvery : {3, 40, 5000}) {
            SCOPED_TRACE(testing::Message() << "limit " << limit << ", break every " << breakEvery);
            const std::string bytes = randomBytes(random, 20000, breakEvery);
            pane.SetBytes(bytes);
            expectBytes(bytes);
        }
    }
}

TEST_F(TextPaneTest, ShowsTheTextUpToTheFirstByteZeroAndAnnouncesEverySet) {
    int changes = 0;
    QObject::connect(&pane, &TextPane::BytesChanged, [&] { ++changes; });
    pane.SetBytes(std::string("Hallo\0Welt", 10));
    expectBytes("Hallo");
    pane.SetBytes("Hallo");
    EXPECT_EQ(changes, 2);
}

// A character the code page lacks is refused and announced, never turned into "?".
TEST_F(TextPaneTest, TypingKeepsToTheCodePage) {
    QSignalSpy refused(&pane, &TextPane::CharactersRefused);
    pane.setFocus();
    QTest::keyClicks(&pane, "Gr");
    for (const char16_t typed : std::u16string(u"\u00FC\u00DF\n\u20AC\u0142"))
        QTest::sendKeyEvent(QTest::Click, &pane, typed == u'\n' ? Qt::Key_Return : Qt::Key_unknown,
                            typed == u'\n' ? QString("\r") : QString(QChar(typed)), Qt::NoModifier);
    QTest::keyClick(&pane, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(&pane, Qt::Key_Tab);
    expectBytes("Gr\xFC\xDF\r\n\x80\r\n\t");
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.front().front().toString(), QStringLiteral("\u0142"));
    QTest::keyClick(&pane, Qt::Key_Backspace);
    QTest::keyClick(&pane, Qt::Key_Backspace);
    expectBytes("Gr\xFC\xDF\r\n\x80");
}

TEST_F(TextPaneTest, EditsAcrossCutsOfALongParagraphChangeOnlyWhatTheUserTouched) {
    // With these limits the paragraph is held as abcd|efgh|ijkl: positions 4 and 9 are the cuts.
    const struct {
        const char* name;
        std::function<void(TextPaneTest&)> edit;
        std::string expected;
    } cases[] = {
        {"backspace right after a cut",
         [](TextPaneTest& t) {
             t.place(5, 5);
             QTest::keyClick(&t.pane, Qt::Key_Backspace);
         },
         "abcefghijkl"},
        {"delete right before a cut",
         [](TextPaneTest& t) {
             t.place(4, 4);
             QTest::keyClick(&t.pane, Qt::Key_Delete);
         },
         "abcdfghijkl"},
        {"enter before a cut",
         [](TextPaneTest& t) {
             t.place(4, 4);
             QTest::keyClick(&t.pane, Qt::Key_Return);
         },
         "abcd\r\nefghijkl"},
        {"enter after a cut",
         [](TextPaneTest& t) {
             t.place(5, 5);
             QTest::keyClick(&t.pane, Qt::Key_Return);
         },
         "abcd\r\nefghijkl"},
        {"enter inside a piece",
         [](TextPaneTest& t) {
             t.place(7, 7);
             QTest::keyClick(&t.pane, Qt::Key_Return);
         },
         "abcdef\r\nghijkl"},
        {"enter then backspace",
         [](TextPaneTest& t) {
             t.place(7, 7);
             QTest::keyClick(&t.pane, Qt::Key_Return);
             QTest::keyClick(&t.pane, Qt::Key_Backspace);
         },
         "abcdefghijkl"},
        {"typing over a selection across both cuts",
         [](TextPaneTest& t) {
             t.place(2, 11);
             QTest::keyClick(&t.pane, Qt::Key_X);
         },
         "abxjkl"},
        {"deleting across both cuts, then enter",
         [](TextPaneTest& t) {
             t.place(2, 11);
             QTest::keyClick(&t.pane, Qt::Key_Delete);
             QTest::keyClick(&t.pane, Qt::Key_Return);
         },
         "ab\r\njkl"},
        {"pasting a line break into a piece",
         [](TextPaneTest& t) {
             t.place(6, 6);
             t.pane.InsertBytes("1\r\n2");
         },
         "abcde1\r\n2fghijkl"},
        {"typing right after a cut",
         [](TextPaneTest& t) {
             t.place(9, 9);
             QTest::keyClick(&t.pane, Qt::Key_Z);
         },
         "abcdefghzijkl"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        pane.SetParagraphLimits(8, 4);
        pane.SetBytes("abcdefghijkl");
        entry.edit(*this);
        expectBytes(entry.expected);
    }
}

TEST_F(TextPaneTest, ClipboardCarriesExactBytesWithinTheProgramAndReadableTextOutside) {
    const std::string bytes = "A\rB\nC\x81\xA0\r\nD";
    pane.SetBytes(bytes);
    QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->data(TextPane::kBytesMimeType).toStdString(), bytes);
    EXPECT_EQ(copied->text(), QString::fromUtf16(u"A\rB\nC\u0081\u00A0\nD"));

    pane.SetBytes("xy");
    place(1, 1);
    QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
    expectBytes("x" + bytes + "y");

    QApplication::clipboard()->setText(QString::fromUtf16(u"1\n2\u0142"));
    pane.SetBytes("");
    QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
    expectBytes("1\r\n2"); // a character the code page lacks is refused
}

// Bytes taken from the pane are reused while its revision stays; every change of the content, and only
// such a change, must move it on.
TEST_F(TextPaneTest, TheRevisionMovesOnWithEveryChangeOfTheContentAndOnlyThen) {
    pane.SetParagraphLimits(8, 4);
    const struct {
        const char* step;
        std::function<void(TextPaneTest&)> act;
        bool changes;
    } steps[] = {
        {"set", [](TextPaneTest& t) { t.pane.SetBytes("abc\r\ndef"); }, true},
        {"set the same again", [](TextPaneTest& t) { t.pane.SetBytes("abc\r\ndef"); }, true},
        {"move the cursor", [](TextPaneTest& t) { QTest::keyClick(&t.pane, Qt::Key_End); }, false},
        {"select", [](TextPaneTest& t) { t.place(0, 3); }, false},
        {"copy", [](TextPaneTest& t) { QTest::keyClick(&t.pane, Qt::Key_C, Qt::ControlModifier); }, false},
        {"type over the selection", [](TextPaneTest& t) { QTest::keyClicks(&t.pane, "x"); }, true},
        {"undo", [](TextPaneTest& t) { QTest::keyClick(&t.pane, Qt::Key_Z, Qt::ControlModifier); }, true},
        {"paste", [](TextPaneTest& t) { QTest::keyClick(&t.pane, Qt::Key_V, Qt::ControlModifier); }, true},
        {"delete", [](TextPaneTest& t) { QTest::keyClick(&t.pane, Qt::Key_Backspace); }, true},
        {"insert bytes", [](TextPaneTest& t) { t.pane.InsertBytes("\x81"); }, true},
        {"set a paragraph held in pieces", [](TextPaneTest& t) { t.pane.SetBytes(std::string(40, 'p')); }, true},
        {"type inside a piece",
         [](TextPaneTest& t) {
             t.place(10, 10);
             QTest::keyClicks(&t.pane, "q");
         },
         true},
        {"select across a cut", [](TextPaneTest& t) { t.place(2, 20); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        const std::uint64_t before = pane.Revision();
        step.act(*this);
        EXPECT_EQ(pane.Revision() != before, step.changes);
    }
}

TEST_F(TextPaneTest, CutOfAHugeParagraphCopiesWithoutTheCuts) {
    pane.SetParagraphLimits(8, 4);
    pane.SetBytes("abcdefghijkl\r\nmn");
    place(2, 14);
    QTest::keyClick(&pane, Qt::Key_X, Qt::ControlModifier);
    expectBytes("ab\r\nmn");
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data(TextPane::kBytesMimeType).toStdString(), "cdefghijkl");
}

TEST_F(TextPaneTest, AHugeParagraphIsHeldWhole) {
    const std::string huge(4'000'000, '\xFF');
    pane.SetBytes(huge);
    expectBytes(huge);
    place(2'000'000, 2'000'000);
    QTest::keyClick(&pane, Qt::Key_A);
    EXPECT_EQ(pane.ByteCount(), 4'000'001);
    EXPECT_EQ(pane.Bytes().find('a'), 2'000'000u - 2'000'000u / 4096u);
}

// "eins", "zwei" and "drei" share one block: the breaks are at positions 4 and 9.
TEST_F(TextPaneTest, LinesSharingABlockEditLikeLinesOfTheirOwn) {
    const struct {
        const char* name;
        std::function<void(TextPaneTest&)> edit;
        std::string expected;
    } cases[] = {
        {"backspace at the start of a line",
         [](TextPaneTest& t) {
             t.place(5, 5);
             QTest::keyClick(&t.pane, Qt::Key_Backspace);
         },
         "einszwei\r\ndrei"},
        {"delete at the end of a line",
         [](TextPaneTest& t) {
             t.place(9, 9);
             QTest::keyClick(&t.pane, Qt::Key_Delete);
         },
         "eins\r\nzweidrei"},
        {"enter inside a line",
         [](TextPaneTest& t) {
             t.place(7, 7);
             QTest::keyClick(&t.pane, Qt::Key_Return);
         },
         "eins\r\nzw\r\nei\r\ndrei"},
        {"typing over a selection across both breaks",
         [](TextPaneTest& t) {
             t.place(2, 12);
             QTest::keyClick(&t.pane, Qt::Key_X);
         },
         "eixei"},
        {"pasting lines into a line",
         [](TextPaneTest& t) {
             t.place(6, 6);
             t.pane.InsertBytes("1\r\n2\r\n3");
         },
         "eins\r\nz1\r\n2\r\n3wei\r\ndrei"},
        {"undo of the whole text", [](TextPaneTest& t) { QTest::keyClick(&t.pane, Qt::Key_Z, Qt::ControlModifier); },
         "alt"},
        {"a line break deleted, then undone",
         [](TextPaneTest& t) {
             t.place(4, 5);
             QTest::keyClick(&t.pane, Qt::Key_Delete);
             QTest::keyClick(&t.pane, Qt::Key_Z, Qt::ControlModifier);
         },
         "eins\r\nzwei\r\ndrei"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        pane.SetBytes("alt");
        pane.SetBytes("eins\r\nzwei\r\ndrei");
        ASSERT_EQ(pane.document()->blockCount(), 1);
        entry.edit(*this);
        expectBytes(entry.expected);
    }
}

// Qt keeps each text set for Ctrl+Z. Past the limit the history restarts from the text shown, so a long session
// of big texts does not pile them all up; the last text set can still be taken back and given again.
TEST_F(TextPaneTest, TheHistoryOfTextsSetIsBounded) {
    const std::string texts[] = {"erste\r\nZeile", "zweite\r\nZeile", "dritte\r\nZeile", "vierte\r\nZeile"};
    const struct {
        const char* name;
        qsizetype limit; // each text above is 11 or 12 characters in the pane
        int undos;
        int redos;
        std::string expected;
    } cases[] = {
        {"without a limit reached, undo goes back text by text", 1000, 2, 0, texts[1]},
        {"the last text set is taken back", 40, 1, 0, texts[2]},
        {"older texts are gone", 40, 3, 0, texts[2]},
        {"and given again", 40, 3, 1, texts[3]},
        {"a limit below one text keeps the last step", 0, 2, 0, texts[2]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextPane local;
        local.show();
        local.SetUndoHistoryLimit(c.limit);
        for (const std::string& text : texts)
            local.SetBytes(text);
        for (int i = 0; i < c.undos; ++i)
            QTest::keyClick(&local, Qt::Key_Z, Qt::ControlModifier);
        for (int i = 0; i < c.redos; ++i)
            QTest::keyClick(&local, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(local.Bytes(), c.expected);
        EXPECT_EQ(local.ByteCount(), static_cast<qint64>(c.expected.size()));
    }
}

// Whatever its size, the last text set is taken back by Ctrl+Z and given again by Ctrl+Shift+Z, also where Qt's
// history cannot hold it (a paragraph long enough to be cut into pieces before or after).
TEST_F(TextPaneTest, TheLastTextSetIsTakenBackWhateverItsSize) {
    std::mt19937 random(28);
    const std::string megabyte = randomBytes(random, 1 << 20, 1 << 30);
    const std::string otherMegabyte = randomBytes(random, 1 << 20, 1 << 30);
    const std::string lines = "erste Zeile\r\nzweite Zeile";
    const struct {
        const char* name;
        const std::string& before;
        std::string after;
    } cases[] = {
        {"1 MB in one paragraph replaces a short text", lines, megabyte},
        {"a short text replaces 1 MB", megabyte, lines},
        {"1 MB emptied", megabyte, ""},
        {"1 MB replaces another", otherMegabyte, megabyte},
        {"short texts", lines, "dritte Zeile"},
    };
    // A megabyte printed whole would bury the failure.
    const auto expectShown = [this](const std::string& expected) {
        EXPECT_TRUE(pane.Bytes() == expected) << pane.Bytes().size() << " bytes instead of " << expected.size();
        EXPECT_EQ(pane.ByteCount(), static_cast<qint64>(expected.size()));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pane.SetBytes("ganz vorher");
        pane.SetBytes(c.before);
        pane.SetBytes(c.after);
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
        expectShown(c.before);
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        expectShown(c.after);
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
        expectShown(c.before);
    }
}

// What reading a picture hands over: the text so far, growing up to each cut, then the whole. The text so far is
// the whole's start unless another is given.
void build(TextPane& pane, const std::string& whole, const std::vector<std::size_t>& cuts,
           const std::string& taken = {}) {
    PaneTextBuilder builder(pane.BuilderSettings());
    for (const std::size_t cut : cuts)
        builder.Take(std::string_view(taken.empty() ? whole : taken).substr(0, cut));
    pane.SetBytes(whole, builder);
}

// A long text read piece by piece is shown from a document filled beside: its bytes up to the first byte 0,
// wherever the pieces end. Ctrl+Z brings back the text shown before, with its own history; Ctrl+Shift+Z gives
// the text again.
TEST_F(TextPaneTest, ATextBuiltBesideShowsItsBytesAndIsTakenBackAsOneStep) {
    std::mt19937 random(31);
    const std::string lines = GermanText(300000, "\r\n");
    const std::size_t crAt = lines.find("\r\n", 100000);
    std::string withZero = lines;
    withZero[250000] = '\0';
    const struct {
        const char* name;
        std::string whole;
        std::vector<std::size_t> cuts;
        std::string shown;
        std::string taken = {};
    } cases[] = {
        {"lines, a piece ending between CR and LF", lines, {5, crAt + 1, crAt + 2, 200000}, lines},
        {"a byte 0 ends the text", withZero, {100000, 260000, 300000}, lines.substr(0, 250000)},
        {"one paragraph held in cut pieces", std::string(200000, 'x'), {1, 70000}, std::string(200000, 'x')},
        {"random bytes with lone CRs", randomBytes(random, 150000, 40), {3, 77777, 77778}, {}},
        {"line breaks at the end", lines + "\r\n\r\n", {300001, 300002}, lines + "\r\n\r\n"},
        {"nothing taken before the whole", lines, {}, lines},
        {"taken bytes of another text", lines, {6}, lines, "anders"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& shown = c.shown.empty() ? c.whole : c.shown;
        pane.SetBytes("erste Zeile");
        pane.SetBytes("zweite Zeile");
        build(pane, c.whole, c.cuts, c.taken);
        EXPECT_TRUE(pane.Bytes() == shown) << pane.Bytes().size() << " bytes instead of " << shown.size();
        EXPECT_EQ(pane.ByteCount(), static_cast<qint64>(shown.size()));
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
        expectBytes("zweite Zeile");
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
        expectBytes("erste Zeile");
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(pane.Bytes() == shown);
        EXPECT_EQ(pane.ByteCount(), static_cast<qint64>(shown.size()));
    }
}

// Typing into a text built beside is taken back first, then the text itself; a text set afterwards replaces it
// as any text set does.
TEST_F(TextPaneTest, ATextBuiltBesideEditsAndGivesWayLikeAnyOther) {
    const std::string lines = GermanText(100000, "\r\n");
    // A long text printed whole would bury the failure.
    const auto expectShown = [this](const std::string& expected) {
        EXPECT_TRUE(pane.Bytes() == expected) << pane.Bytes().size() << " bytes instead of " << expected.size();
        EXPECT_EQ(pane.ByteCount(), static_cast<qint64>(expected.size()));
    };
    pane.SetBytes("vorher");
    build(pane, lines, {50000});
    QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&pane, "ab");
    expectShown(lines + "ab");
    QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
    expectShown(lines);
    QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
    expectShown("vorher");
    QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    expectShown(lines + "ab");
    pane.SetBytes("danach");
    expectShown("danach");
    QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
    expectShown(lines + "ab");
}

TEST_F(TextPaneTest, ATripleClickSelectsOneLine) {
    pane.SetBytes("erste\r\nzweite\r\ndritte");
    const struct {
        int position;
        std::string selected;
    } cases[] = {{2, "erste\r\n"}, {9, "zweite\r\n"}, {16, "dritte"}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.selected);
        QTextCursor cursor = pane.textCursor();
        cursor.setPosition(entry.position);
        const QPoint point = pane.cursorRect(cursor).center();
        QTest::mouseDClick(pane.viewport(), Qt::LeftButton, {}, point);
        QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, point);
        EXPECT_EQ(pane.SelectedBytes(), entry.selected);
    }
}

} // namespace
