#include "analysis/ChannelRows.h"

#include "platform/CpuFeatures.h"

#include <algorithm>

namespace {

template <int BytesPerPixel>
__attribute__((always_inline)) inline void split(const std::uint8_t* pixel, std::int32_t width, std::uint8_t* red,
                                                 std::uint8_t* green, std::uint8_t* blue) {
    for (std::int32_t x = 0; x < width; ++x, pixel += BytesPerPixel) {
        red[x] = pixel[2];
        green[x] = pixel[1];
        blue[x] = pixel[0];
    }
}

#ifdef PIXTARN_HAVE_AVX2_PATH
// The same loop, which the compiler turns into AVX2 shuffles.
template <int BytesPerPixel>
__attribute__((target("avx2"))) void splitAvx2(const std::uint8_t* pixel, std::int32_t width, std::uint8_t* red,
                                               std::uint8_t* green, std::uint8_t* blue) {
    split<BytesPerPixel>(pixel, width, red, green, blue);
}
#endif

template <int BytesPerPixel>
void splitRow(const std::uint8_t* pixel, std::int32_t width, std::uint8_t* red, std::uint8_t* green,
              std::uint8_t* blue) {
#ifdef PIXTARN_HAVE_AVX2_PATH
    if (RunningCpu().Avx2) {
        splitAvx2<BytesPerPixel>(pixel, width, red, green, blue);
        return;
    }
#endif
    split<BytesPerPixel>(pixel, width, red, green, blue);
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
        splitRow<4>(FPicture.Row(y), FPicture.Width, red, green, blue);
    else
        splitRow<3>(FPicture.Row(y), FPicture.Width, red, green, blue);
}
