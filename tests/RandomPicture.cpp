#include "tests/RandomPicture.h"

TBitmap RandomPicture(std::int32_t width, std::int32_t height, TPixelFormat format, unsigned seed) {
    TBitmap picture(width, height, format);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width * picture.BytesPerPixel(); ++x) {
            state = state * 1664525u + 1013904223u;
            picture.Row(y)[x] = static_cast<std::uint8_t>(state >> 24);
        }
    // Four random bytes a pixel stand for a picture with alpha, which every file format must keep.
    picture.SetHasAlpha(format == TPixelFormat::pf32bit);
    return picture;
}
