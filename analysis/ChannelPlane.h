// One colour channel of a picture as a plane of bytes, row after row, for the rate estimators.
#pragma once

#include "platform/TBitmap.h"

#include <array>
#include <cstdint>
#include <vector>

struct TChannelPlane {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Values;

    const std::uint8_t* Row(std::int32_t y) const { return Values.data() + static_cast<std::size_t>(y) * Width; }
};

enum TChannel { kRed = 0, kGreen = 1, kBlue = 2 };

// Red, green and blue planes, in that order.
std::array<TChannelPlane, 3> SplitChannels(const TBitmap& picture);
