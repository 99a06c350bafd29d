#include "tests/ReplacedBits.h"

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Calls replace with each of the given share of the pixels, chosen at random without repeats.
template <typename Replace>
void atRandomPixels(TBitmap& picture, double rate, std::mt19937_64& random, Replace replace) {
    const std::size_t pixels = static_cast<std::size_t>(picture.Width()) * static_cast<std::size_t>(picture.Height());
    std::vector<std::size_t> order(pixels);
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto chosen = static_cast<std::size_t>(std::llround(rate * static_cast<double>(pixels)));
    for (std::size_t i = 0; i < chosen; ++i) {
        std::swap(order[i], order[i + random() % (pixels - i)]);
        const auto x = static_cast<std::int32_t>(order[i] % static_cast<std::size_t>(picture.Width()));
        const auto y = static_cast<std::int32_t>(order[i] / static_cast<std::size_t>(picture.Width()));
        replace(picture.Row(y) + x * picture.BytesPerPixel());
    }
}

} // namespace

TBitmap WithRandomBits(TBitmap picture, double rate, unsigned seed) {
    std::mt19937_64 random(seed);
    for (int channel = 0; channel < 3; ++channel)
        atRandomPixels(picture, rate, random, [&](std::uint8_t* pixel) {
            pixel[channel] = static_cast<std::uint8_t>((pixel[channel] & 0xFE) | (random() & 1));
        });
    return picture;
}

TBitmap WithSequentialBits(TBitmap picture, double share, unsigned seed, bool alike) {
    std::mt19937 random(seed);
    const auto end = static_cast<std::int64_t>(share * picture.Width() * picture.Height());
    for (std::int64_t p = 0; p < end; ++p) {
        std::uint8_t* pixel = picture.Row(static_cast<std::int32_t>(p % picture.Height())) +
                              p / picture.Height() * picture.BytesPerPixel();
        const auto bit = alike ? random() & 1 : 0;
        for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<std::uint8_t>((pixel[c] & 0xFE) | (alike ? bit : random() & 1));
    }
    return picture;
}

TBitmap WithRandomGreyBits(TBitmap picture, double rate, unsigned seed) {
    std::mt19937_64 random(seed);
    atRandomPixels(picture, rate, random, [&](std::uint8_t* pixel) {
        const auto bit = static_cast<std::uint8_t>(random() & 1);
        for (int channel = 0; channel < 3; ++channel)
            pixel[channel] = static_cast<std::uint8_t>((pixel[channel] & 0xFE) | bit);
    });
    return picture;
}
