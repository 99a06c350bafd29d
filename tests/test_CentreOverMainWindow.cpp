/*
 * Checks where CentreOverMainWindow puts a dialog. Windows that are never shown are compared with
 * fixed coordinates; shown windows are compared with centredTopLeft, fed with the frames the
 * platform really gave them. The second test needs a platform that draws window frames and stops
 * early where there are none.
 */
#include "dialogs/CentreOverMainWindow.h"

#include <QDialog>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct CentreCase {
    QRect mainWindow;
    QSize dialog;
    QPoint expectedTopLeft;
};

// Each size is halved on its own before the subtraction, so every odd size drops its own half. In
// the third case the top is 51 / 2 - 20 - 144 / 2 = 25 - 20 - 72 = -67, while halving the
// difference, (51 - 144) / 2 = -46, would give -66.
TEST(CentreOverMainWindow, HalvesAreTruncatedAndOuterSizesUsed) {
    const CentreCase cases[] = {
        {{100, 50, 575, 574}, {289, 152}, {243, 261}},
        {{0, 0, 575, 574}, {298, 115}, {138, 230}},
        {{-300, -20, 101, 51}, {179, 144}, {-339, -67}},
        {{10, 10, 100, 100}, {442, 213}, {-161, -46}},
        {{7, 9, 1, 1}, {1, 1}, {7, 9}},
    };
    for (const CentreCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "main " << c.mainWindow.x() << "," << c.mainWindow.y() << " "
                                        << c.mainWindow.width() << "x" << c.mainWindow.height());
        QWidget mainWindow;
        mainWindow.setGeometry(c.mainWindow);
        QWidget dialog(nullptr, Qt::Dialog);
        dialog.resize(c.dialog);
        CentreOverMainWindow(&dialog, &mainWindow);
        EXPECT_EQ(dialog.frameGeometry().topLeft(), c.expectedTopLeft);
        EXPECT_EQ(dialog.frameGeometry().size(), c.dialog);
    }
}

QPoint centredTopLeft(const QRect& mainWindow, const QSize& dialog) {
    return {mainWindow.width() / 2 + mainWindow.left() - dialog.width() / 2,
            mainWindow.height() / 2 + mainWindow.top() - dialog.height() / 2};
}

// A window never shown has no frame yet; its first placement already counts the frame it will get.
TEST(CentreOverMainWindow, FirstPlacementCountsTheFrameToCome) {
    QWidget mainWindow;
    mainWindow.setGeometry(100, 80, 575, 574);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    ASSERT_NE(mainWindow.frameGeometry(), mainWindow.geometry()) << "the test needs windows with frames";
    QDialog dialog;
    dialog.resize(273, 113);
    // The first round places a dialog that has no frame yet, the second one that has been shown
    // and hidden; the same formula must hold for both.
    for (const char* use : {"first show", "second show"}) {
        SCOPED_TRACE(use);
        CentreOverMainWindow(&dialog, &mainWindow);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.frameGeometry().topLeft(),
                  centredTopLeft(mainWindow.frameGeometry(), dialog.frameGeometry().size()));
        dialog.hide();
    }
}

} // namespace
