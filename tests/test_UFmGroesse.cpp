#include "dialogs/UFmGroesse.h"
#include "tests/DialogTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QLineEdit* edit(const TFmGroesse& dialog, const char* name) {
    return Component<QLineEdit>(dialog, name);
}

// Replaces both edits' texts by typing, as a user would, then ends the run as given, with a key in the height edit
// where the focus has gone, or in the width edit.
int enterSize(TFmGroesse& dialog, const QString& width, const QString& height, DialogEnd how, bool inWidth = false) {
    return RunModal(dialog, [&] {
        PressKey(Qt::Key_End);
        for (int i = edit(dialog, "EdWidth")->text().size(); i > 0; --i)
            PressKey(Qt::Key_Backspace);
        TypeIntoFocus(width);
        PressKey(Qt::Key_Tab);
        QLineEdit* heightEdit = edit(dialog, "EdHeight");
        heightEdit->selectAll();
        if (height.isEmpty())
            PressKey(Qt::Key_Delete);
        else
            TypeIntoFocus(height);
        EndDialog(dialog, how, inWidth ? edit(dialog, "EdWidth") : nullptr);
    });
}

struct SizeCase {
    const char* label;
    QString width;
    QString height;
    DialogEnd how;
    int expectedCode;
    std::int32_t expectedWidth;
    std::int32_t expectedHeight;
    bool inWidth = false;
};

// Each run starts from an accepted 7 x 9, so a refused one must leave exactly that.
TEST(TFmGroesse, ResultCodesAndAcceptedValues) {
    const SizeCase cases[] = {
        {"plain numbers", "640", "480", DialogEnd::ClickOk, 444, 640, 480},
        {"Enter in the width", "640", "480", DialogEnd::Return, 444, 640, 480, true},
        {"Enter in the height", "640", "480", DialogEnd::KeypadEnter, 444, 640, 480},
        {"leading blank, sign, hexadecimal", " 12", "+12", DialogEnd::ClickOk, 444, 12, 12},
        {"dollar and 0x", "$C", "0x0c", DialogEnd::ClickOk, 444, 12, 12},
        {"negative and zero handed on", "-5", "0", DialogEnd::ClickOk, 444, -5, 0},
        {"letters in the width", "abc", "480", DialogEnd::ClickOk, 1, 7, 9},
        {"empty width", "", "480", DialogEnd::ClickOk, 1, 7, 9},
        {"empty height", "640", "", DialogEnd::ClickOk, 1, 7, 9},
        {"trailing blank", "12 ", "480", DialogEnd::KeypadEnter, 1, 7, 9},
        {"height out of range", "640", "2147483648", DialogEnd::ClickOk, 1, 7, 9},
        {"Abbrechen", "640", "480", DialogEnd::ClickCancel, 2, 7, 9},
        {"Escape", "640", "480", DialogEnd::Escape, 2, 7, 9},
        {"close button", "640", "480", DialogEnd::CloseButton, 2, 7, 9},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.label);
        TFmGroesse dialog;
        EXPECT_EQ(dialog.GetPicWidth(), 0);
        EXPECT_EQ(dialog.GetPicHeight(), 0);
        ASSERT_EQ(enterSize(dialog, "7", "9", DialogEnd::ClickOk), 444);
        EXPECT_EQ(enterSize(dialog, c.width, c.height, c.how, c.inWidth), c.expectedCode);
        EXPECT_EQ(dialog.GetPicWidth(), c.expectedWidth);
        EXPECT_EQ(dialog.GetPicHeight(), c.expectedHeight);
    }
}

TEST(TFmGroesse, EnterClicksOkExactlyOnce) {
    TFmGroesse dialog;
    QSignalSpy clicks(Component<QPushButton>(dialog, "BtBOk"), &QPushButton::clicked);
    EXPECT_EQ(enterSize(dialog, "3", "4", DialogEnd::KeypadEnter), 444);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(TFmGroesse, PresetValuesAreShownInDecimalAndTheWidthHasTheFocus) {
    TFmGroesse dialog;
    dialog.SetPicWidth(-5);
    dialog.SetPicHeight(2147483647);
    QString focusedAtOpen;
    QString widthShown;
    QString heightShown;
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                           focusedAtOpen = FocusedWidget()->objectName();
                           widthShown = edit(dialog, "EdWidth")->text();
                           heightShown = edit(dialog, "EdHeight")->text();
                           PressKey(Qt::Key_Return);
                       }),
              444);
    EXPECT_EQ(focusedAtOpen, QStringLiteral("EdWidth"));
    EXPECT_EQ(widthShown, QStringLiteral("-5"));
    EXPECT_EQ(heightShown, QStringLiteral("2147483647"));
    EXPECT_EQ(dialog.GetPicWidth(), -5);
    EXPECT_EQ(dialog.GetPicHeight(), 2147483647);
}

TEST(TFmGroesse, ShowsItsCaptionLabelsAndTabOrder) {
    TFmGroesse dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Bildgröße"));
    EXPECT_EQ(Component<QLabel>(dialog, "LWidth")->text(), QStringLiteral("Breite des Bildes (in Pixel)"));
    EXPECT_EQ(Component<QLabel>(dialog, "LHeight")->text(), QStringLiteral("Höhe des Bildes (in Pixel)"));
    QStringList visited;
    RunModal(dialog, [&] {
        for (int step = 0; step < 4; ++step) {
            visited << FocusedWidget()->objectName();
            PressKey(Qt::Key_Tab);
        }
        PressKey(Qt::Key_Escape);
    });
    EXPECT_EQ(visited, (QStringList{"EdWidth", "EdHeight", "BtBOk", "BtBCancel"}));
}

} // namespace
