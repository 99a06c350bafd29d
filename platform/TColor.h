// Colour values laid out 0x00BBGGRR, and references to the desktop's system colours.
#pragma once

#include <cstdint>
#include <functional>

using TColor = std::uint32_t;

constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return TColor{r} | (TColor{g} << 8) | (TColor{b} << 16);
}
constexpr std::uint8_t GetRValue(TColor c) {
    return static_cast<std::uint8_t>(c);
}
constexpr std::uint8_t GetGValue(TColor c) {
    return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t GetBValue(TColor c) {
    return static_cast<std::uint8_t>(c >> 16);
}

// A system-colour reference has 0xFF in its high byte and the colour's index in its low byte.
constexpr TColor SystemColourReference(std::uint8_t index) {
    return 0xFF000000u | index;
}
constexpr bool IsSystemColourReference(TColor c) {
    return (c & 0x80000000u) != 0;
}

constexpr int kSystemColourCount = 31;

// The window side installs a resolver that answers with the desktop's current colours;
// without one, a fixed table of common defaults is used. An empty function restores the table.
using SystemColourResolver = std::function<TColor(int index)>;
void SetSystemColourResolver(SystemColourResolver resolver);
TColor DefaultSystemColour(int index);

// A plain colour comes back unchanged; a reference becomes the system colour it names.
TColor ColorToRGB(TColor colour);
