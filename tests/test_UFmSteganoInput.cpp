// The main window under a user's hands: the picture view's scrolling, whole texts taken back, text files in
// UTF-8, input during a key derivation, keyboard reach of every command, several files dropped at once.
#include "tests/ProgramTestSupport.h"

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

} // namespace
