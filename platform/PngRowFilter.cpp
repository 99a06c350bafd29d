#include "platform/PngRowFilter.h"

#include "platform/CpuFeatures.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::uint8_t kSub = 1, kPaeth = 4;
// Pixels filtered at once into a small buffer before they are put into the file's byte order.
constexpr std::size_t kWindowPixels = 2048;

// Filters bytes [from, to) of a row in the picture's own byte order; `above` is null for the first row.
void filterOneByOne(const std::uint8_t* row, const std::uint8_t* above, std::size_t from, std::size_t to,
                    std::size_t step, std::uint8_t* into) {
    for (std::size_t i = from; i < to; ++i) {
        const int left = i >= step ? row[i - step] : 0;
        const int up = above != nullptr ? above[i] : 0;
        const int upLeft = above != nullptr && i >= step ? above[i - step] : 0;
        *into++ = static_cast<std::uint8_t>(row[i] - PaethPredictor(left, up, upLeft));
    }
}

__attribute__((target("avx2"), always_inline)) inline __m256i widened(const std::uint8_t* bytes) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// 16 bytes at a time in 16-bit lanes; the edges of the row go one by one.
__attribute__((target("avx2"))) void filterAvx2(const std::uint8_t* row, const std::uint8_t* above, std::size_t from,
                                                std::size_t to, std::size_t step, std::uint8_t* into) {
    if (above == nullptr || from < step) {
        const std::size_t edge = above == nullptr ? to : std::min(to, step);
        filterOneByOne(row, above, from, edge, step, into);
        into += edge - from;
        from = edge;
    }
    for (; from + 16 <= to; from += 16, into += 16) {
        const __m256i left = widened(row + from - step), up = widened(above + from),
                      upLeft = widened(above + from - step);
        const __m256i upMinus = _mm256_sub_epi16(up, upLeft), leftMinus = _mm256_sub_epi16(left, upLeft);
        const __m256i towardsLeft = _mm256_abs_epi16(upMinus), towardsUp = _mm256_abs_epi16(leftMinus);
        const __m256i towardsUpLeft = _mm256_abs_epi16(_mm256_add_epi16(upMinus, leftMinus));
        const __m256i notLeft =
            _mm256_or_si256(_mm256_cmpgt_epi16(towardsLeft, towardsUp), _mm256_cmpgt_epi16(towardsLeft, towardsUpLeft));
        const __m256i upOrUpLeft = _mm256_blendv_epi8(up, upLeft, _mm256_cmpgt_epi16(towardsUp, towardsUpLeft));
        const __m256i predicted = _mm256_blendv_epi8(left, upOrUpLeft, notLeft);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(predicted, predicted), 0x08);
        const __m128i own = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(into), _mm_sub_epi8(own, _mm256_castsi256_si128(packed)));
    }
    filterOneByOne(row, above, from, to, step, into);
}

// Blue and red change places: the picture keeps B, G, R (, A), the file R, G, B (, A).
void toFileOrder(std::uint8_t* bytes, std::size_t pixels, std::size_t step) {
    for (std::size_t x = 0; x < pixels; ++x, bytes += step)
        std::swap(bytes[0], bytes[2]);
}

using FilterBytes = void (*)(const std::uint8_t*, const std::uint8_t*, std::size_t, std::size_t, std::size_t,
                             std::uint8_t*);

// Bytes [from, to) of one row's pixel bytes, from whole pixels filtered in windows.
void filterRowPart(const TBitmap& picture, std::int32_t y, std::size_t from, std::size_t to, std::uint8_t* into,
                   FilterBytes filter) {
    const auto step = static_cast<std::size_t>(picture.BytesPerPixel());
    const std::uint8_t* row = picture.Row(y);
    const std::uint8_t* above = y > 0 ? picture.Row(y - 1) : nullptr;
    std::array<std::uint8_t, kWindowPixels * 4> window;
    while (from < to) {
        const std::size_t firstPixel = from / step;
        const std::size_t endPixel = std::min((to + step - 1) / step, firstPixel + kWindowPixels);
        filter(row, above, firstPixel * step, endPixel * step, step, window.data());
        toFileOrder(window.data(), endPixel - firstPixel, step);
        const std::size_t end = std::min(to, endPixel * step);
        std::memcpy(into, window.data() + (from - firstPixel * step), end - from);
        into += end - from;
        from = end;
    }
}

void filterRows(const TBitmap& picture, std::uint64_t offset, std::span<std::uint8_t> into, FilterBytes filter) {
    const std::uint64_t rowBytes = std::uint64_t{static_cast<std::uint32_t>(picture.Width())} *
                                   static_cast<std::uint64_t>(picture.BytesPerPixel());
    auto y = static_cast<std::int32_t>(offset / (rowBytes + 1));
    std::uint64_t inRow = offset % (rowBytes + 1);
    std::uint8_t* out = into.data();
    std::size_t left = into.size();
    while (left > 0) {
        if (inRow == 0) {
            *out++ = y == 0 ? kSub : kPaeth;
            --left;
            inRow = 1;
            continue;
        }
        const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(left, rowBytes + 1 - inRow));
        filterRowPart(picture, y, static_cast<std::size_t>(inRow - 1), static_cast<std::size_t>(inRow - 1) + part, out,
                      filter);
        out += part;
        left -= part;
        ++y;
        inRow = 0;
    }
}

} // namespace

std::uint64_t FilteredPngSize(const TBitmap& picture) {
    const std::uint64_t rowBytes = std::uint64_t{static_cast<std::uint32_t>(picture.Width())} *
                                   static_cast<std::uint64_t>(picture.BytesPerPixel());
    return (rowBytes + 1) * static_cast<std::uint32_t>(picture.Height());
}

bool FilterPngRows(const TBitmap& picture, std::uint64_t offset, std::span<std::uint8_t> into, PngFilterWay way) {
    if (way == PngFilterWay::Avx2 && !RunningCpu().Avx2)
        return false;
    filterRows(picture, offset, into, way == PngFilterWay::Avx2 ? &filterAvx2 : &filterOneByOne);
    return true;
}

void FilterPngRows(const TBitmap& picture, std::uint64_t offset, std::span<std::uint8_t> into) {
    if (!FilterPngRows(picture, offset, into, PngFilterWay::Avx2))
        FilterPngRows(picture, offset, into, PngFilterWay::OneByOne);
}
