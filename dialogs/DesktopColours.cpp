#include "dialogs/DesktopColours.h"

#include <QApplication>
#include <QPalette>

namespace {

struct PaletteRole {
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The desktop's system-colour numbering mapped onto the palette, as desktop themes fill the palette.
constexpr PaletteRole kPaletteRoles[] = {
    {4, QPalette::Active, QPalette::Window},           // menu
    {5, QPalette::Active, QPalette::Base},             // window
    {7, QPalette::Active, QPalette::WindowText},       // menu text
    {8, QPalette::Active, QPalette::Text},             // window text
    {13, QPalette::Active, QPalette::Highlight},       // highlight
    {14, QPalette::Active, QPalette::HighlightedText}, // highlight text
    {15, QPalette::Active, QPalette::Button},          // button face
    {16, QPalette::Active, QPalette::Dark},            // button shadow
    {17, QPalette::Disabled, QPalette::Text},          // grey text
    {18, QPalette::Active, QPalette::ButtonText},      // button text
    {20, QPalette::Active, QPalette::Light},           // button highlight
    {21, QPalette::Active, QPalette::Shadow},          // 3D dark shadow
    {22, QPalette::Active, QPalette::Midlight},        // 3D light
    {23, QPalette::Active, QPalette::ToolTipText},     // tooltip text
    {24, QPalette::Active, QPalette::ToolTipBase},     // tooltip background
    {26, QPalette::Active, QPalette::Link},            // hot-tracked item
    {29, QPalette::Active, QPalette::Highlight},       // menu highlight
    {30, QPalette::Active, QPalette::Window},          // menu bar
};

} // namespace

TColor DesktopSystemColour(int index) {
    for (const PaletteRole& entry : kPaletteRoles) {
        if (entry.index != index)
            continue;
        const QColor colour = QApplication::palette().color(entry.group, entry.role);
        return RGB(static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                   static_cast<std::uint8_t>(colour.blue()));
    }
    return DefaultSystemColour(index);
}

void InstallDesktopColours() {
    SetSystemColourResolver(DesktopSystemColour);
}
