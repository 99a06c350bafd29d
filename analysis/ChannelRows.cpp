#include "analysis/ChannelRows.h"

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

ChannelRows::ChannelRows(const TBitmap& picture) : FPicture(picture) {
    for (auto& row : FRows)
        row.resize(static_cast<std::size_t>(picture.Width()));
}

void ChannelRows::Load(std::int32_t y) {
    const std::size_t slot = static_cast<std::size_t>(y % 3) * 3;
    std::uint8_t* red = FRows[slot + kRed].data();
    std::uint8_t* green = FRows[slot + kGreen].data();
    std::uint8_t* blue = FRows[slot + kBlue].data();
    if (FPicture.BytesPerPixel() == 4)
        split<4>(FPicture.Row(y), FPicture.Width(), red, green, blue);
    else
        split<3>(FPicture.Row(y), FPicture.Width(), red, green, blue);
}
