#include "analysis/ChannelRows.h"

#include <algorithm>

namespace {

template <int BytesPerPixel>
void split(const std::uint8_t* pixel, std::int32_t width, std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue) {
    for (std::int32_t x = 0; x < width; ++x, pixel += BytesPerPixel) {
        red[x] = pixel[2];
        green[x] = pixel[1];
        blue[x] = pixel[0];
    }
}

} // namespace

ChannelRows::ChannelRows(const PixelRows& picture, std::array<bool, 3> channels) : FPicture(picture) {
    const auto rows = static_cast<std::size_t>(std::min(picture.Height, 3));
    for (std::size_t row = 0; row < rows; ++row)
        for (const Channel channel : {kRed, kGreen, kBlue})
            if (channels[channel])
                FRows[row * 3 + channel].resize(static_cast<std::size_t>(picture.Width));
}

void ChannelRows::Load(std::int32_t y) {
    const std::size_t slot = static_cast<std::size_t>(y % 3) * 3;
    const bool all = !FRows[slot + kRed].empty() && !FRows[slot + kGreen].empty() && !FRows[slot + kBlue].empty();
    if (!all) {
        const int step = FPicture.BytesPerPixel();
        for (const Channel channel : {kRed, kGreen, kBlue}) {
            std::uint8_t* to = FRows[slot + channel].data();
            const std::uint8_t* from = FPicture.Row(y) + (2 - channel);
            for (std::size_t x = 0; x < FRows[slot + channel].size(); ++x, from += step)
                to[x] = *from;
        }
        return;
    }
    std::uint8_t* red = FRows[slot + kRed].data();
    std::uint8_t* green = FRows[slot + kGreen].data();
    std::uint8_t* blue = FRows[slot + kBlue].data();
    if (FPicture.BytesPerPixel() == 4)
        split<4>(FPicture.Row(y), FPicture.Width, red, green, blue);
    else
        split<3>(FPicture.Row(y), FPicture.Width, red, green, blue);
}
