#include "analysis/ChannelPlane.h"

namespace {

template <int BytesPerPixel> void split(const TBitmap& picture, std::array<TChannelPlane, 3>& planes) {
    const std::int32_t width = picture.Width();
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* pixel = picture.Row(y);
        const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::uint8_t* red = planes[kRed].Values.data() + start;
        std::uint8_t* green = planes[kGreen].Values.data() + start;
        std::uint8_t* blue = planes[kBlue].Values.data() + start;
        for (std::int32_t x = 0; x < width; ++x, pixel += BytesPerPixel) {
            red[x] = pixel[2];
            green[x] = pixel[1];
            blue[x] = pixel[0];
        }
    }
}

} // namespace

std::array<TChannelPlane, 3> SplitChannels(const TBitmap& picture) {
    std::array<TChannelPlane, 3> planes;
    const std::size_t count = static_cast<std::size_t>(picture.Width()) * static_cast<std::size_t>(picture.Height());
    for (TChannelPlane& plane : planes) {
        plane.Width = picture.Width();
        plane.Height = picture.Height();
        plane.Values.resize(count);
    }
    if (picture.BytesPerPixel() == 4)
        split<4>(picture, planes);
    else
        split<3>(picture, planes);
    return planes;
}
