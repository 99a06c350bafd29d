// 32-bit BMP files in the layouts other programs write, which our own writer never makes: top-down rows, colour
// masks that put the channels in another order.
#pragma once

#include "platform/TBitmap.h"

#include <array>
#include <string>
#include <vector>

struct Bmp32Layout {
    std::string Name;
    bool TopDown = false;
    bool Masks = false;                    // BI_BITFIELDS with the three masks after the 40-byte header
    std::array<int, 4> ByteOf{0, 1, 2, 3}; // where blue, green, red and the fourth byte lie in a file pixel
};

// Plain, masked in the usual order, and masked in two other orders, each bottom-up and top-down.
std::vector<Bmp32Layout> Bmp32Layouts();

// The file bytes of a 32-bit picture in the layout; its fourth bytes go where the layout puts them.
std::vector<std::uint8_t> Bmp32Bytes(const TBitmap& picture, const Bmp32Layout& layout);
