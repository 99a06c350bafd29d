#include "engine/HidingCodec.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The walk runs down columns while rows lie one after another in memory: work on a band of
// columns at a time so every cache line fetched is used in full.
constexpr std::int64_t kBandColumns = 64;

template <int BytesPerPixel> std::string reveal(const PixelRows& picture, const HidingCodec::ReportPoint& reportPoint) {
    const std::int64_t width = picture.Width;
    const std::int64_t height = picture.Height;
    std::string text(static_cast<std::size_t>(width * height / 3), '\0');
    std::size_t written = 0;
    // Bits red, green, blue of each pixel as 3-bit packets, column after column (walk order).
    std::vector<std::uint8_t> packets(static_cast<std::size_t>(std::min(kBandColumns, width) * height + 2));
    std::size_t carried = 0;
    for (std::int64_t x0 = 0; x0 < width; x0 += kBandColumns) {
        const std::int64_t bandWidth = std::min(kBandColumns, width - x0);
        for (std::int64_t y = 0; y < height; ++y) {
            const std::uint8_t* pixel = picture.Row(static_cast<std::int32_t>(y)) + x0 * BytesPerPixel;
            std::uint8_t* into = packets.data() + carried + y;
            for (std::int64_t k = 0; k < bandWidth; ++k, pixel += BytesPerPixel, into += height)
                *into = static_cast<std::uint8_t>(((pixel[2] & 1) << 2) | ((pixel[1] & 1) << 1) | (pixel[0] & 1));
        }
        const std::size_t total = carried + static_cast<std::size_t>(bandWidth * height);
        const std::size_t whole = total / 3 * 3;
        const std::uint8_t* p = packets.data();
        char* out = text.data() + written;
        for (std::size_t i = 0; i < whole; i += 3, p += 3)
            *out++ = static_cast<char>((p[0] << 5) | (p[1] << 2) | (p[2] >> 1));
        written += whole / 3;
        carried = total - whole;
        std::memmove(packets.data(), packets.data() + whole, carried);
        for (std::int64_t k = 0; k < bandWidth; ++k)
            reportPoint();
    }
    return text;
}

// The bits a character's part (0, 1 or 2) puts into the low bits of red, green and blue.
inline void putBits(std::uint8_t* pixel, unsigned code, int part) {
    const unsigned bits = part < 2 ? (code >> (5 - 3 * part)) & 7u : (code << 1) & 6u;
    pixel[2] = static_cast<std::uint8_t>((pixel[2] & 0xFEu) | (bits >> 2));
    pixel[1] = static_cast<std::uint8_t>((pixel[1] & 0xFEu) | ((bits >> 1) & 1u));
    if (part < 2) // the third pixel's blue carries nothing
        pixel[0] = static_cast<std::uint8_t>((pixel[0] & 0xFEu) | (bits & 1u));
}

template <int BytesPerPixel>
void hide(TBitmap& picture, std::string_view text, const HidingCodec::ReportPoint& reportPoint) {
    const std::int64_t width = picture.Width();
    const std::int64_t height = picture.Height();
    const auto length = static_cast<std::int64_t>(text.size());
    const std::int64_t touched = std::min(3 * length, width * height);
    const auto* codes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int64_t nextReport = 9; // after characters 9, 19, 29, ... while more text follows
    for (std::int64_t x0 = 0; x0 * height < touched; x0 += kBandColumns) {
        const std::int64_t bandWidth = std::min(kBandColumns, width - x0);
        for (std::int64_t y = 0; y < height; ++y) {
            std::uint8_t* pixel = picture.Row(static_cast<std::int32_t>(y)) + x0 * BytesPerPixel;
            for (std::int64_t k = 0; k < bandWidth; ++k, pixel += BytesPerPixel) {
                const std::int64_t position = (x0 + k) * height + y;
                if (position >= touched)
                    break;
                const std::int64_t character = position / 3;
                putBits(pixel, codes[character], static_cast<int>(position - 3 * character));
            }
        }
        const std::int64_t completed = std::min(touched, (x0 + bandWidth) * height) / 3;
        for (; nextReport <= completed && nextReport < length; nextReport += 10)
            reportPoint();
    }
}

// Along a row the walk position grows by the height from one pixel to the next.
template <int BytesPerPixel>
void hideInRow(std::uint8_t* row, std::int64_t y, std::int64_t width, std::int64_t height, std::string_view text) {
    const std::int64_t touched = std::min(3 * static_cast<std::int64_t>(text.size()), width * height);
    const auto* codes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::int64_t characterStep = height / 3;
    const auto partStep = static_cast<int>(height % 3);
    std::int64_t character = y / 3;
    auto part = static_cast<int>(y % 3);
    std::uint8_t* pixel = row;
    for (std::int64_t position = y; position < touched; position += height, pixel += BytesPerPixel) {
        putBits(pixel, codes[character], part);
        character += characterStep;
        part += partStep;
        if (part >= 3) {
            part -= 3;
            ++character;
        }
    }
}

} // namespace

namespace HidingCodec {

std::uint64_t Capacity(std::int32_t width, std::int32_t height) {
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) / 3;
}

std::uint64_t Capacity(const TBitmap& picture) {
    return Capacity(picture.Width(), picture.Height());
}

void HideText(TBitmap& picture, std::string_view text, const ReportPoint& reportPoint) {
    if (picture.PixelFormat() == TPixelFormat::pf32bit)
        hide<4>(picture, text, reportPoint);
    else
        hide<3>(picture, text, reportPoint);
}

void HideTextInRow(std::uint8_t* row, std::int32_t y, std::int32_t width, std::int32_t height, TPixelFormat format,
                   std::string_view text) {
    if (format == TPixelFormat::pf32bit)
        hideInRow<4>(row, y, width, height, text);
    else
        hideInRow<3>(row, y, width, height, text);
}

std::string RevealText(const TBitmap& picture, const ReportPoint& reportPoint) {
    return RevealText(PixelRows::Of(picture), reportPoint);
}

std::string RevealText(const PixelRows& rows, const ReportPoint& reportPoint) {
    if (rows.Format == TPixelFormat::pf32bit)
        return reveal<4>(rows, reportPoint);
    return reveal<3>(rows, reportPoint);
}

} // namespace HidingCodec
