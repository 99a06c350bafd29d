#include "analysis/LowBitView.h"

namespace {

template <int BytesPerPixel> void paint(const TBitmap& picture, LowBitView::BitPlanes planes, TBitmap& view) {
    // Byte offsets inside a pixel: blue, green, red.
    const int channel = planes == LowBitView::BitPlanes::Red ? 2 : planes == LowBitView::BitPlanes::Green ? 1 : 0;
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* from = picture.Row(y);
        std::uint8_t* to = view.Row(y);
        for (std::int32_t x = 0; x < picture.Width(); ++x, from += BytesPerPixel, to += 3) {
            if (planes == LowBitView::BitPlanes::All) {
                for (int i = 0; i < 3; ++i)
                    to[i] = static_cast<std::uint8_t>(-(from[i] & 1));
            } else {
                to[0] = to[1] = to[2] = static_cast<std::uint8_t>(-(from[channel] & 1));
            }
        }
    }
}

} // namespace

namespace LowBitView {

TBitmap Make(const TBitmap& picture, BitPlanes planes) {
    TBitmap view = TBitmap::Uninitialised(picture.Width(), picture.Height(), TPixelFormat::pf24bit);
    if (picture.BytesPerPixel() == 4)
        paint<4>(picture, planes, view);
    else
        paint<3>(picture, planes, view);
    return view;
}

} // namespace LowBitView
