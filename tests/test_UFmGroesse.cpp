#include "dialogs/UFmGroesse.h"
#include "tests/DialogTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

enum class Finish { ClickOk, EnterInWidth, EnterInHeight, ClickCancel, Escape, CloseButton };

QLineEdit* edit(const TFmGroesse& dialog, const char* name) {
    return Component<QLineEdit>(dialog, name);
}

// Replaces both edits' texts by typing, as a user would, then ends the run as given.
int enterSize(TFmGroesse& dialog, const QString& width, const QString& height, Finish how) {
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
        switch (how) {
        case Finish::ClickOk:
            QTest::mouseClick(Component<QPushButton>(dialog, "BtBOk"), Qt::LeftButton);
            break;
        case Finish::EnterInWidth:
            QTest::keyClick(edit(dialog, "EdWidth"), Qt::Key_Return);
            break;
        case Finish::EnterInHeight:
            PressKey(Qt::Key_Enter);
            break;
        case Finish::ClickCancel:
            QTest::mouseClick(Component<QPushButton>(dialog, "BtBCancel"), Qt::LeftButton);
            break;
        case Finish::Escape:
            PressKey(Qt::Key_Escape);
            break;
        case Finish::CloseButton:
            dialog.close();
            break;
        }
    });
}

struct SizeCase {
    const char* label;
    QString width;
    QString height;
    Finish how;
    int expectedCode;
    std::int32_t expectedWidth;
    std::int32_t expectedHeight;
};

// Each run starts from an accepted 7 x 9, so a refused one must leave exactly that.
TEST(TFmGroesse, ResultCodesAndAcceptedValues) {
    const SizeCase cases[] = {
        {"plain numbers", "640", "480", Finish::ClickOk, 444, 640, 480},
        {"Enter in the width", "640", "480", Finish::EnterInWidth, 444, 640, 480},
        {"Enter in the height", "640", "480", Finish::EnterInHeight, 444, 640, 480},
        {"leading blank, sign, hexadecimal", " 12", "+12", Finish::ClickOk, 444, 12, 12},
        {"dollar and 0x", "$C", "0x0c", Finish::ClickOk, 444, 12, 12},
        {"negative and zero handed on", "-5", "0", Finish::ClickOk, 444, -5, 0},
        {"letters in the width", "abc", "480", Finish::ClickOk, 1, 7, 9},
        {"empty width", "", "480", Finish::ClickOk, 1, 7, 9},
        {"empty height", "640", "", Finish::ClickOk, 1, 7, 9},
        {"trailing blank", "12 ", "480", Finish::EnterInHeight, 1, 7, 9},
        {"height out of range", "640", "2147483648", Finish::ClickOk, 1, 7, 9},
        {"Abbrechen", "640", "480", Finish::ClickCancel, 2, 7, 9},
        {"Escape", "640", "480", Finish::Escape, 2, 7, 9},
        {"close button", "640", "480", Finish::CloseButton, 2, 7, 9},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.label);
        TFmGroesse dialog;
        EXPECT_EQ(dialog.GetPicWidth(), 0);
        EXPECT_EQ(dialog.GetPicHeight(), 0);
        ASSERT_EQ(enterSize(dialog, "7", "9", Finish::ClickOk), 444);
        EXPECT_EQ(enterSize(dialog, c.width, c.height, c.how), c.expectedCode);
        EXPECT_EQ(dialog.GetPicWidth(), c.expectedWidth);
        EXPECT_EQ(dialog.GetPicHeight(), c.expectedHeight);
    }
}

TEST(TFmGroesse, EnterClicksOkExactlyOnce) {
    TFmGroesse dialog;
    QSignalSpy clicks(Component<QPushButton>(dialog, "BtBOk"), &QPushButton::clicked);
    EXPECT_EQ(enterSize(dialog, "3", "4", Finish::EnterInHeight), 444);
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
