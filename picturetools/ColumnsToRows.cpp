#include "picturetools/ColumnsToRows.h"

#include "platform/CpuFeatures.h"

#include <cstring>

#ifdef PIXTARN_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace {

// Copies one pixel from each of count columns into consecutive pixels of a row. Four-byte moves are cheaper than
// three-byte ones; the surplus byte lands on the next pixel, which is written right after, so the last pixel is
// moved exactly.
void pixelsAcross(const std::uint8_t* from, std::size_t columnBytes, std::int32_t count, std::uint8_t* to) {
    if (count <= 0)
        return;
    for (std::int32_t c = 0; c + 1 < count; ++c, from += columnBytes, to += 3) {
        std::uint32_t pixel;
        std::memcpy(&pixel, from, 4);
        std::memcpy(to, &pixel, 4);
    }
    std::memcpy(to, from, 3);
}

void plainRows(const std::uint8_t* block, std::size_t columnBytes, std::int32_t columns, std::int32_t firstRow,
               std::int32_t rows, std::uint8_t* to, std::size_t toStride) {
    for (std::int32_t y = firstRow; y < rows; ++y)
        pixelsAcross(block + static_cast<std::size_t>(y) * 3, columnBytes, columns,
                     to + static_cast<std::size_t>(y) * toStride);
}

#ifdef PIXTARN_HAVE_AVX2_PATH

// The rows lie far apart, too far for the processor to fetch them ahead on its own: the stores then wait on
// memory. Asking for the rows two strips ahead more than halves the time.
constexpr std::int32_t kRowsAhead = 16;

void prefetchForWriting(const std::uint8_t* row, std::size_t bytes) {
    for (std::size_t b = 0; b < bytes; b += 64)
        __builtin_prefetch(row + b, 1);
    __builtin_prefetch(row + bytes - 1, 1);
}

// Eight 3-byte pixels of a column, each in the low bytes of a 32-bit lane: the first four in the low half, the
// next four in the high half.
__attribute__((target("avx2"))) __m256i widened(const std::uint8_t* pixels, __m256i widen) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 12));
    return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(first), next, 1), widen);
}

// Four pixels of a row in the low 12 bytes of part; a 16-byte store spills 4 bytes onto the next tile's place.
__attribute__((target("avx2"))) void storeTile(std::uint8_t* to, __m128i part, bool exact) {
    if (!exact) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), part);
        return;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), part);
    const auto lastPixels = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(part, 8)));
    std::memcpy(to + 8, &lastPixels, 4);
}

// Eight rows of four columns at a time: each column's pixels are widened to 32-bit lanes, each half's 4 x 4 lanes
// transposed, and each row narrowed back to 12 bytes. The last tile of a row stores exactly 12 bytes.
__attribute__((target("avx2"))) void tileRows(const std::uint8_t* block, std::size_t columnBytes, std::int32_t columns,
                                              std::int32_t rows, std::uint8_t* to, std::size_t toStride) {
    const __m256i widen = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                           -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i narrow = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                            9, 10, 12, 13, 14, -1, -1, -1, -1);
    const std::int32_t wholeTiles = columns / 4;
    const std::size_t rowBytes = static_cast<std::size_t>(columns) * 3;
    for (std::int32_t y = 0; y + 8 <= rows; y += 8) {
        const std::uint8_t* column = block + static_cast<std::size_t>(y) * 3;
        std::uint8_t* row = to + static_cast<std::size_t>(y) * toStride;
        if (y + kRowsAhead + 8 <= rows)
            for (int r = 0; r < 8; ++r)
                prefetchForWriting(row + (kRowsAhead + r) * toStride, rowBytes);
        for (std::int32_t tile = 0; tile < wholeTiles; ++tile, column += 4 * columnBytes, row += 12) {
            const __m256i c0 = widened(column, widen), c1 = widened(column + columnBytes, widen);
            const __m256i c2 = widened(column + 2 * columnBytes, widen), c3 = widened(column + 3 * columnBytes, widen);
            const __m256i low01 = _mm256_unpacklo_epi32(c0, c1), low23 = _mm256_unpacklo_epi32(c2, c3);
            const __m256i high01 = _mm256_unpackhi_epi32(c0, c1), high23 = _mm256_unpackhi_epi32(c2, c3);
            const __m256i across[4] = {_mm256_unpacklo_epi64(low01, low23), _mm256_unpackhi_epi64(low01, low23),
                                       _mm256_unpacklo_epi64(high01, high23), _mm256_unpackhi_epi64(high01, high23)};
            const bool exact = tile + 1 == wholeTiles;
            for (int r = 0; r < 4; ++r) {
                const __m256i pixels = _mm256_shuffle_epi8(across[r], narrow);
                storeTile(row + r * toStride, _mm256_castsi256_si128(pixels), exact);
                storeTile(row + (r + 4) * toStride, _mm256_extracti128_si256(pixels, 1), exact);
            }
        }
        for (int r = 0; r < 8; ++r)
            pixelsAcross(column + 3 * r, columnBytes, columns - 4 * wholeTiles, row + r * toStride);
    }
    plainRows(block, columnBytes, columns, rows - rows % 8, rows, to, toStride);
}

#endif

} // namespace

void ColumnsToRowsPlain(const std::uint8_t* block, std::size_t columnBytes, std::int32_t columns, std::int32_t rows,
                        std::uint8_t* to, std::size_t toStride) {
    plainRows(block, columnBytes, columns, 0, rows, to, toStride);
}

void ColumnsToRows(const std::uint8_t* block, std::size_t columnBytes, std::int32_t columns, std::int32_t rows,
                   std::uint8_t* to, std::size_t toStride) {
#ifdef PIXTARN_HAVE_AVX2_PATH
    if (RunningCpu().Avx2) {
        tileRows(block, columnBytes, columns, rows, to, toStride);
        return;
    }
#endif
    ColumnsToRowsPlain(block, columnBytes, columns, rows, to, toStride);
}
