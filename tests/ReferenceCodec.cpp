#include "tests/ReferenceCodec.h"

#include "engine/UKConvert.h"

namespace {

// Replaces the 8th character of the channel's bit string with the given bit character.
std::uint8_t withBit(std::uint8_t channel, char bit) {
    std::string bits = KConvert::IntToBin(channel);
    bits[7] = bit;
    return static_cast<std::uint8_t>(KConvert::BinToInt(bits));
}

char lowBit(std::uint8_t channel) {
    return KConvert::IntToBin(channel)[7];
}

} // namespace

namespace ReferenceCodec {

void HideText(TBitmap& picture, const std::string& text, const std::function<void()>& report) {
    const std::int32_t width = picture.Width();
    const std::int32_t height = picture.Height();
    std::size_t i = 1;
    std::int32_t x = 0, y = 0;
    while (x < width && y < height && i <= text.size()) {
        const std::string bits = KConvert::IntToBin(static_cast<std::uint8_t>(text[i - 1]));
        std::size_t k = 0;
        bool leftPicture = false;
        for (int pixel = 0; pixel < 3; ++pixel) {
            const TColor c = picture.Pixel(x, y);
            std::uint8_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
            r = withBit(r, bits[k++]);
            g = withBit(g, bits[k++]);
            if (pixel < 2)
                b = withBit(b, bits[k++]);
            picture.SetPixel(x, y, RGB(r, g, b));
            if (++y == height) {
                y = 0;
                ++x;
            }
            if (x == width && pixel < 2) {
                leftPicture = true;
                break;
            }
        }
        if (leftPicture)
            break;
        ++i;
        if (i % 10 == 0 && i <= text.size())
            report();
    }
}

std::string RevealText(const TBitmap& picture, const std::function<void()>& report) {
    std::string text, bits;
    for (std::int32_t x = 0; x < picture.Width(); ++x) {
        for (std::int32_t y = 0; y < picture.Height(); ++y) {
            const TColor c = picture.Pixel(x, y);
            const std::size_t part = bits.size() / 3; // 0, 1 or 2: which pixel of the group
            bits += lowBit(GetRValue(c));
            bits += lowBit(GetGValue(c));
            if (part < 2)
                bits += lowBit(GetBValue(c));
            if (bits.size() == 8) {
                text += static_cast<char>(KConvert::BinToInt(bits));
                bits.clear();
            }
        }
        report();
    }
    return text;
}

} // namespace ReferenceCodec
