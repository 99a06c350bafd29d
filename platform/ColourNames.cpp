#include "platform/ColourNames.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<NamedColour, 50> kColourNames{{
    {"clBlack", RGB(0, 0, 0)},
    {"clMaroon", RGB(128, 0, 0)},
    {"clGreen", RGB(0, 128, 0)},
    {"clOlive", RGB(128, 128, 0)},
    {"clNavy", RGB(0, 0, 128)},
    {"clPurple", RGB(128, 0, 128)},
    {"clTeal", RGB(0, 128, 128)},
    {"clGray", RGB(128, 128, 128)},
    {"clSilver", RGB(192, 192, 192)},
    {"clRed", RGB(255, 0, 0)},
    {"clLime", RGB(0, 255, 0)},
    {"clYellow", RGB(255, 255, 0)},
    {"clBlue", RGB(0, 0, 255)},
    {"clFuchsia", RGB(255, 0, 255)},
    {"clAqua", RGB(0, 255, 255)},
    {"clWhite", RGB(255, 255, 255)},
    {"clMoneyGreen", RGB(192, 220, 192)},
    {"clSkyBlue", RGB(166, 202, 240)},
    {"clCream", RGB(255, 251, 240)},
    {"clMedGray", RGB(160, 160, 164)},
    {"clActiveBorder", SystemColourReference(10)},
    {"clActiveCaption", SystemColourReference(2)},
    {"clAppWorkSpace", SystemColourReference(12)},
    {"clBackground", SystemColourReference(1)},
    {"clBtnFace", SystemColourReference(15)},
    {"clBtnHighlight", SystemColourReference(20)},
    {"clBtnShadow", SystemColourReference(16)},
    {"clBtnText", SystemColourReference(18)},
    {"clCaptionText", SystemColourReference(9)},
    {"clGradientActiveCaption", SystemColourReference(27)},
    {"clGradientInactiveCaption", SystemColourReference(28)},
    {"clGrayText", SystemColourReference(17)},
    {"clHighlight", SystemColourReference(13)},
    {"clHighlightText", SystemColourReference(14)},
    {"clHotLight", SystemColourReference(26)},
    {"clInactiveBorder", SystemColourReference(11)},
    {"clInactiveCaption", SystemColourReference(3)},
    {"clInactiveCaptionText", SystemColourReference(19)},
    {"clInfoBk", SystemColourReference(24)},
    {"clInfoText", SystemColourReference(23)},
    {"clMenu", SystemColourReference(4)},
    {"clMenuBar", SystemColourReference(30)},
    {"clMenuHighlight", SystemColourReference(29)},
    {"clMenuText", SystemColourReference(7)},
    {"clScrollBar", SystemColourReference(0)},
    {"cl3DDkShadow", SystemColourReference(21)},
    {"cl3DLight", SystemColourReference(22)},
    {"clWindow", SystemColourReference(5)},
    {"clWindowFrame", SystemColourReference(6)},
    {"clWindowText", SystemColourReference(8)},
}};

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

} // namespace

std::span<const NamedColour> ColourNames() {
    return kColourNames;
}

std::optional<TColor> FindColourName(std::string_view name) {
    for (const NamedColour& entry : kColourNames)
        if (sameIgnoringCase(entry.Name, name))
            return entry.Value;
    return std::nullopt;
}
