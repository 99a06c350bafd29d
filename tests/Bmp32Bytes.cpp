#include "tests/Bmp32Bytes.h"

#include <cstring>

namespace {

void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

std::vector<Bmp32Layout> Bmp32Layouts() {
    std::vector<Bmp32Layout> layouts;
    const struct {
        const char* name;
        bool masks;
        std::array<int, 4> byteOf;
    } orders[] = {
        {"plain", false, {0, 1, 2, 3}},
        {"masks BGRX", true, {0, 1, 2, 3}},
        {"masks RGBX", true, {2, 1, 0, 3}},
        {"masks XBGR", true, {1, 2, 3, 0}},
    };
    for (const auto& order : orders)
        for (const bool topDown : {false, true})
            layouts.push_back(
                {std::string(order.name) + (topDown ? " top-down" : " bottom-up"), topDown, order.masks, order.byteOf});
    return layouts;
}

std::vector<std::uint8_t> Bmp32Bytes(const TBitmap& picture, const Bmp32Layout& layout) {
    const std::size_t pixelOffset = 54 + (layout.Masks ? 12 : 0);
    const std::size_t stride = static_cast<std::size_t>(picture.Width()) * 4;
    std::vector<std::uint8_t> bytes(pixelOffset + stride * static_cast<std::size_t>(picture.Height()), 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
    put32(bytes, 10, static_cast<std::uint32_t>(pixelOffset));
    put32(bytes, 14, 40);
    put32(bytes, 18, static_cast<std::uint32_t>(picture.Width()));
    put32(bytes, 22, static_cast<std::uint32_t>(layout.TopDown ? -picture.Height() : picture.Height()));
    bytes[26] = 1;
    bytes[28] = 32;
    if (layout.Masks) {
        put32(bytes, 30, 3);
        put32(bytes, 54, 0xFFu << (8 * layout.ByteOf[2]));
        put32(bytes, 58, 0xFFu << (8 * layout.ByteOf[1]));
        put32(bytes, 62, 0xFFu << (8 * layout.ByteOf[0]));
    }
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        const std::int32_t fileRow = layout.TopDown ? y : picture.Height() - 1 - y;
        std::uint8_t* to = bytes.data() + pixelOffset + static_cast<std::size_t>(fileRow) * stride;
        const std::uint8_t* from = picture.Row(y);
        for (std::int32_t x = 0; x < picture.Width(); ++x, from += 4, to += 4)
            for (std::size_t channel = 0; channel < 4; ++channel)
                to[layout.ByteOf[channel]] = from[channel];
    }
    return bytes;
}
