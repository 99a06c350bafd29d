// Edits that once broke the text pane's bytes, replayed from the fuzzer's findings and spelt out as key presses.
#include "fuzz/TextPaneChecks.h"
#include "mainwindow/TextPane.h"
#include "tests/FuzzReplay.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

// A paragraph longer than the limit is held in one-character pieces, the case the findings came from.
class CutParagraph : public ::testing::Test {
protected:
    void SetUp() override {
        FPane.SetParagraphLimits(2, 1);
        FPane.SetBytes("abc");
    }
    void place(int from, int to) {
        QTextCursor cursor(FPane.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        FPane.setTextCursor(cursor);
    }
    void expectBytes(const std::string& expected) {
        EXPECT_EQ(FPane.Bytes(), expected);
        EXPECT_EQ(FPane.ByteCount(), static_cast<qint64>(expected.size()));
    }

    TextPane FPane;
};

} // namespace

TEST(TextPaneCrashers, FuzzFindingsKeepEveryByte) {
    EXPECT_GE(ReplayFolder(std::filesystem::path(PIXTARN_TEST_DATA) / "crashers" / "text_pane", CheckTextPaneEdits), 2);
}

TEST_F(CutParagraph, EnterInAnEmptiedPieceAddsOneLineBreak) {
    place(0, 0);
    QTest::keyClick(&FPane, Qt::Key_Delete);
    expectBytes("bc");
    QTest::keyClick(&FPane, Qt::Key_Return);
    expectBytes("\r\nbc");
}

TEST_F(CutParagraph, EnterOverASelectedCutCountsTheNewLineBreak) {
    place(3, 4); // the cut between "b" and "c"
    QTest::keyClick(&FPane, Qt::Key_Return);
    expectBytes("ab\r\nc");
}
