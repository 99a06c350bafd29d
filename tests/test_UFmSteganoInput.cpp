// The main window under a user's hands: the picture view's scrolling, whole texts taken back, text files in
// UTF-8, input during a key derivation, keyboard reach of every command, several files dropped at once.
#include "tests/ProgramTestSupport.h"

#include "mainwindow/WindowPlace.h"

#include <QScreen>
#include <QScrollBar>

namespace {

using WindowInputTest = ProgramTest;

// The view scrolls as every view does: the bars' values are how far the shown part lies from the picture's
// top-left corner, and a picture opened next starts at its top-left corner.
TEST_F(WindowInputTest, ThePictureViewScrollsFromTheTopLeftAndANewPictureStartsThere) {
    const TBitmap picture = PatternPicture(700, 900);
    const QString first = writePicture(QStringLiteral("gross.bmp"), 700, 900);
    openPicture(first);
    QApplication::processEvents();
    QScrollBar* across = scrollBox().horizontalScrollBar();
    QScrollBar* down = scrollBox().verticalScrollBar();
    ASSERT_GT(down->maximum(), 0);
    ASSERT_GT(across->maximum(), 0);
    const struct {
        const char* label;
        bool toEnd;
    } rows[] = {{"bars at the start", false}, {"bars at the end", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        across->setValue(row.toEnd ? across->maximum() : 0);
        down->setValue(row.toEnd ? down->maximum() : 0);
        QApplication::processEvents();
        const QImage shown = scrollBox().viewport()->grab().toImage();
        const QPoint offset(across->value(), down->value());
        int wrong = 0;
        for (const QPoint at : {QPoint(0, 0), QPoint(5, 3), QPoint(shown.width() - 1, shown.height() - 1)}) {
            const TColor colour = picture.Pixel(at.x() + offset.x(), at.y() + offset.y());
            wrong += shown.pixel(at) != qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0);
    }
    openPicture(writePicture(QStringLiteral("zweites.bmp"), 650, 800));
    QApplication::processEvents();
    EXPECT_EQ(across->value(), 0);
    EXPECT_EQ(down->value(), 0);
    EXPECT_EQ(view().pos(), QPoint(0, 0));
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

} // namespace
