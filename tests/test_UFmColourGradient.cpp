/*
 * Drives the colour-gradient dialog with keys and mouse and checks the two colours it hands out,
 * then checks how system colours follow the desktop's palette. Each run goes through RunModal,
 * whose callback acts while the dialog is open; the code that comes back is 55 after OK and 2
 * after closing. Selections reach GetColourFrom and GetColourTo through OK, and a closed run
 * leaves the earlier colours standing. System colours are handed out as references, which
 * ColorToRGB resolves against the palette in force when it is called.
 */
#include "dialogs/DesktopColours.h"
#include "dialogs/UFmColourGradient.h"
#include "platform/TColor.h"
#include "tests/DialogTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

QComboBox* box(const TFmColGrad& dialog, const char* name) {
    return Component<QComboBox>(dialog, name);
}

// Moves the focused box to the entry at `position` with the arrow keys.
void chooseByKeys(int position) {
    // Home goes to entry 0 whatever the box showed before, so the number of Down presses equals
    // the position.
    PressKey(Qt::Key_Home);
    for (int step = 0; step < position; ++step)
        PressKey(Qt::Key_Down);
}

void clickOk(const TFmColGrad& dialog) {
    QTest::mouseClick(Component<QPushButton>(dialog, "BtOk"), Qt::LeftButton);
}

// The position counts from 0 in the box's list. In a plain value red is the lowest byte, so clRed
// is 0x0000FF and clNavy 0x800000. A top byte of FF marks a system reference with the index in the
// low byte: clBtnFace is 0xFF00000F, index 15.
struct EntryCase {
    int position;
    const char* name;
    TColor value;
};

TEST(TFmColGrad, EachEntryHandsOutItsColourOrSystemReference) {
    const EntryCase cases[] = {
        {0, "clBlack", 0x000000},        {1, "clMaroon", 0x000080},          {4, "clNavy", 0x800000},
        {9, "clRed", 0x0000FF},          {12, "clBlue", 0xFF0000},           {15, "clWhite", 0xFFFFFF},
        {16, "clMoneyGreen", 0xC0DCC0},  {17, "clSkyBlue", 0xF0CAA6},        {18, "clCream", 0xF0FBFF},
        {19, "clMedGray", 0xA4A0A0},     {20, "clActiveBorder", 0xFF00000A}, {24, "clBtnFace", 0xFF00000F},
        {44, "clScrollBar", 0xFF000000}, {45, "cl3DDkShadow", 0xFF000015},   {49, "clWindowText", 0xFF000008},
    };
    // One dialog serves all the passes, so each pass also shows that a new choice replaces the one
    // left by the pass before.
    TFmColGrad dialog;
    EXPECT_EQ(box(dialog, "CoBoFrom")->count(), 50);
    EXPECT_EQ(box(dialog, "CoBoTo")->count(), 50);
    const std::size_t count = std::size(cases);
    for (std::size_t i = 0; i < count; ++i) {
        const EntryCase& c = cases[i];
        // With 15 entries the first pass pairs clBlack with clWindowText, and the middle one pairs
        // clSkyBlue with itself. Plain colours and system references so meet in one run, and a
        // mix-up of the two boxes shows.
        const EntryCase& to = cases[count - 1 - i]; // the second box takes an entry from the other end of the table
        SCOPED_TRACE(std::string(c.name) + " to " + to.name);
        QString shownFrom;
        QString shownTo;
        const int code = RunModal(dialog, [&] {
            // The keys go to whatever has the focus, which is the first box on opening and the
            // second box after Tab.
            chooseByKeys(c.position);
            PressKey(Qt::Key_Tab);
            chooseByKeys(to.position);
            shownFrom = box(dialog, "CoBoFrom")->currentText();
            shownTo = box(dialog, "CoBoTo")->currentText();
            clickOk(dialog);
        });
        EXPECT_EQ(code, 55);
        EXPECT_EQ(shownFrom, QString::fromLatin1(c.name));
        EXPECT_EQ(dialog.GetColourFrom(), c.value);
        EXPECT_EQ(shownTo, QString::fromLatin1(to.name));
        EXPECT_EQ(dialog.GetColourTo(), to.value);
    }
}

TEST(TFmColGrad, FirstUseOffersBlackTwiceAndOkHandsOutBlack) {
    TFmColGrad dialog;
    // Checks the value before any run. The checks at the end look at what OK handed out, which is
    // black again because both boxes open on clBlack.
    EXPECT_EQ(dialog.GetColourFrom(), 0u);
    QStringList shown;
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                           shown << FocusedWidget()->objectName() << box(dialog, "CoBoFrom")->currentText()
                                 << box(dialog, "CoBoTo")->currentText();
                           clickOk(dialog);
                       }),
              55);
    EXPECT_EQ(shown, (QStringList{"CoBoFrom", "clBlack", "clBlack"}));
    EXPECT_EQ(dialog.GetColourFrom(), RGB(0, 0, 0));
    EXPECT_EQ(dialog.GetColourTo(), RGB(0, 0, 0));
}

TEST(TFmColGrad, KeepsTheSelectionsAndIgnoresEscape) {
    TFmColGrad dialog;
    ASSERT_EQ(RunModal(dialog,
                       [&] {
                           // Entry 9 is clRed and, in the second box, entry 12 is clBlue.
                           chooseByKeys(9);
                           PressKey(Qt::Key_Tab);
                           chooseByKeys(12);
                           clickOk(dialog);
                       }),
              55);
    EXPECT_EQ(dialog.GetColourFrom(), RGB(255, 0, 0));
    EXPECT_EQ(dialog.GetColourTo(), RGB(0, 0, 255));

    QStringList shownAtReopen;
    bool openAfterEscape = false;
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                           shownAtReopen << box(dialog, "CoBoFrom")->currentText()
                                         << box(dialog, "CoBoTo")->currentText();
                           PressKey(Qt::Key_Escape);
                           // Read straight after Escape, since the later close would hide the
                           // dialog in either case.
                           openAfterEscape = dialog.isVisible();
                           // Moves the first box from clRed, entry 9, to clLime, entry 10. The run
                           // that is then closed has a changed selection, so handing it out by
                           // mistake would show as green.
                           PressKey(Qt::Key_Down);
                           dialog.close();
                       }),
              2);
    EXPECT_EQ(shownAtReopen, (QStringList{"clRed", "clBlue"}));
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(dialog.GetColourFrom(), RGB(255, 0, 0)) << "a closed run must not hand out colours";

    // What was chosen before the close button still stands at the next use.
    QString shownAfterClose;
    RunModal(dialog, [&] {
        shownAfterClose = box(dialog, "CoBoFrom")->currentText();
        clickOk(dialog);
    });
    EXPECT_EQ(shownAfterClose, QStringLiteral("clLime"));
    EXPECT_EQ(dialog.GetColourFrom(), RGB(0, 255, 0));
}

// OK is no default button: Enter, wherever the focus is, leaves the dialog open and hands out nothing.
TEST(TFmColGrad, EnterNeverClosesTheDialog) {
    // Return and the keypad's Enter are separate keys, so both are pressed at each of the three
    // stops.
    TFmColGrad dialog;
    QStringList openAfterEnter;
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                           for (int step = 0; step < 3; ++step) {
                               PressKey(Qt::Key_Return);
                               PressKey(Qt::Key_Enter);
                               // A name is noted only while the dialog is still open. Three names
                               // in the list therefore show that no Enter closed it, and also that
                               // Tab went through the stops in order.
                               if (dialog.isVisible())
                                   openAfterEnter << FocusedWidget()->objectName();
                               PressKey(Qt::Key_Tab);
                           }
                           dialog.close();
                       }),
              2);
    EXPECT_EQ(openAfterEnter, (QStringList{"CoBoFrom", "CoBoTo", "BtOk"}));
    EXPECT_FALSE(Component<QPushButton>(dialog, "BtOk")->isDefault());
}

// Leaves out the alpha byte, so the opacity of a grabbed image plays no part. One matching pixel
// is enough, and an empty image gives false.
bool containsColour(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
    return false;
}

// The swatch of a system colour shows the desktop's colour at the time the dialog is shown.
TEST(TFmColGrad, SystemColourSwatchFollowsTheDesktop) {
    InstallDesktopColours();
    // The palette belongs to the whole application, so it is kept here and put back at the end;
    // otherwise later tests would run with the changed colours.
    const QPalette original = QApplication::palette();
    auto useButtonFace = [&](const QColor& face) {
        QPalette palette = original;
        palette.setColor(QPalette::Button, face);
        QApplication::setPalette(palette);
    };
    // A colour as odd as 1, 2, 3 is unlikely elsewhere in the grabbed box, so finding it points to
    // the swatch.
    useButtonFace(QColor(1, 2, 3));
    // The same dialog is used before and after the palette change. A swatch kept from the first
    // showing would fail the second look.
    TFmColGrad dialog;
    auto swatchShown = [&](QRgb wanted) {
        bool found = false;
        RunModal(dialog, [&] {
            // Entry 24 is clBtnFace, system colour 15, which follows the palette's Button role.
            chooseByKeys(24);
            found = containsColour(box(dialog, "CoBoFrom")->grab().toImage(), wanted);
            clickOk(dialog);
        });
        return found;
    };
    EXPECT_TRUE(swatchShown(qRgb(1, 2, 3)));
    useButtonFace(QColor(200, 10, 99));
    EXPECT_TRUE(swatchShown(qRgb(200, 10, 99)));
    // The dialog hands out the reference and not the colour that was visible. Its RGB value is
    // worked out in the next check, under the second palette, and so is 200, 10, 99.
    EXPECT_EQ(dialog.GetColourFrom(), SystemColourReference(15));
    EXPECT_EQ(ColorToRGB(dialog.GetColourFrom()), RGB(200, 10, 99));
    QApplication::setPalette(original);
}

// The index is the system colour's own number, as SystemColourReference takes it, and not its
// position in the dialog's boxes: clBtnFace is 15 here but entry 24 there.
struct DesktopColourCase {
    const char* name;
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Each system colour with a palette role follows that role; one without keeps the default table's colour.
TEST(DesktopColours, SystemColoursFollowThePalette) {
    // clGrayText is the one entry read from the disabled group, because it shares the Text role
    // with clWindowText and differs only by group.
    const DesktopColourCase cases[] = {
        {"clBtnFace", 15, QPalette::Active, QPalette::Button},
        {"clBtnText", 18, QPalette::Active, QPalette::ButtonText},
        {"clWindow", 5, QPalette::Active, QPalette::Base},
        {"clWindowText", 8, QPalette::Active, QPalette::Text},
        {"clHighlight", 13, QPalette::Active, QPalette::Highlight},
        {"clHighlightText", 14, QPalette::Active, QPalette::HighlightedText},
        {"clInfoBk", 24, QPalette::Active, QPalette::ToolTipBase},
        {"clInfoText", 23, QPalette::Active, QPalette::ToolTipText},
        {"clBtnHighlight", 20, QPalette::Active, QPalette::Light},
        {"clBtnShadow", 16, QPalette::Active, QPalette::Dark},
        {"cl3DDkShadow", 21, QPalette::Active, QPalette::Shadow},
        {"clGrayText", 17, QPalette::Disabled, QPalette::Text},
        {"clMenuBar", 30, QPalette::Active, QPalette::Window},
    };
    InstallDesktopColours();
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    // Gives each pair of role and group a colour of its own, red from the role and green from the
    // group, so following the wrong one can't pass by chance. Active Button is role 1 in group 0,
    // for example, so clBtnFace must come out as 11, 20, 30.
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive})
            dark.setColor(group, static_cast<QPalette::ColorRole>(role), QColor(10 + role, 20 + group, 30));
    for (const QPalette& palette : {original, dark}) {
        QApplication::setPalette(palette);
        for (const DesktopColourCase& c : cases) {
            SCOPED_TRACE(c.name);
            const QColor expected = palette.color(c.group, c.role);
            EXPECT_EQ(ColorToRGB(SystemColourReference(static_cast<std::uint8_t>(c.index))),
                      RGB(static_cast<std::uint8_t>(expected.red()), static_cast<std::uint8_t>(expected.green()),
                          static_cast<std::uint8_t>(expected.blue())));
        }
        // Checked under both palettes, so a change of the desktop must leave this colour alone.
        EXPECT_EQ(ColorToRGB(SystemColourReference(2)), DefaultSystemColour(2)) << "clActiveCaption has no role";
    }
    QApplication::setPalette(original);
}

TEST(TFmColGrad, ShowsItsCaptionAndLabels) {
    TFmColGrad dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Farbverlauf"));
    EXPECT_EQ(Component<QLabel>(dialog, "LVon")->text(), QStringLiteral("Von:"));
    EXPECT_EQ(Component<QLabel>(dialog, "LNach")->text(), QStringLiteral("Nach:"));
    EXPECT_TRUE(Component<QLabel>(dialog, "LVon")->font().bold());
}

} // namespace
