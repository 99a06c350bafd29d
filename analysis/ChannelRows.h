// The last three rows of a picture split into plain red, green and blue bytes, so the estimators read
// each channel as a contiguous row without a copy of the whole picture.
#pragma once

#include "platform/PixelRows.h"

#include <array>
#include <cstdint>
#include <vector>

enum Channel { kRed = 0, kGreen = 1, kBlue = 2 };

class ChannelRows {
public:
    // Only the channels asked for are split; a picture of one or two rows keeps only those, so a single row of
    // millions of pixels is held once per channel.
    explicit ChannelRows(const PixelRows& picture, std::array<bool, 3> channels = {true, true, true});

    // Splits row y; rows y - 1 and y - 2 stay readable.
    void Load(std::int32_t y);
    const std::uint8_t* Row(Channel channel, std::int32_t y) const {
        return FRows[static_cast<std::size_t>(y % 3) * 3 + channel].data();
    }

private:
    PixelRows FPicture;
    std::array<std::vector<std::uint8_t>, 9> FRows; // row y % 3, then channel
};
