#include "tests/ReplacedBits.h"

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

TBitmap WithRandomBits(TBitmap picture, double rate, unsigned seed) {
    std::mt19937_64 random(seed);
    const std::size_t pixels = static_cast<std::size_t>(picture.Width()) * static_cast<std::size_t>(picture.Height());
    std::vector<std::size_t> order(pixels);
    for (int channel = 0; channel < 3; ++channel) {
        std::iota(order.begin(), order.end(), std::size_t{0});
        const auto chosen = static_cast<std::size_t>(std::llround(rate * static_cast<double>(pixels)));
        for (std::size_t i = 0; i < chosen; ++i) {
            std::swap(order[i], order[i + random() % (pixels - i)]);
            const auto x = static_cast<std::int32_t>(order[i] % static_cast<std::size_t>(picture.Width()));
            const auto y = static_cast<std::int32_t>(order[i] / static_cast<std::size_t>(picture.Width()));
            std::uint8_t& value = picture.Row(y)[x * picture.BytesPerPixel() + channel];
            value = static_cast<std::uint8_t>((value & 0xFE) | (random() & 1));
        }
    }
    return picture;
}

TBitmap WithSequentialBits(TBitmap picture, double share, unsigned seed) {
    std::mt19937 random(seed);
    const auto end = static_cast<std::int64_t>(share * picture.Width() * picture.Height());
    for (std::int64_t p = 0; p < end; ++p) {
        std::uint8_t* pixel = picture.Row(static_cast<std::int32_t>(p % picture.Height())) +
                              p / picture.Height() * picture.BytesPerPixel();
        for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<std::uint8_t>((pixel[c] & 0xFE) | (random() & 1));
    }
    return picture;
}
