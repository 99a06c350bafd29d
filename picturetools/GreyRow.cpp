#include "picturetools/GreyRow.h"

#include "platform/CpuFeatures.h"

#include <type_traits>

#ifdef PIXTARN_HAVE_SSSE3_PATH
#include <tmmintrin.h>
#endif

namespace {

template <int bytesPerPixel>
void plainPixels(const std::uint8_t* from, std::int32_t count, std::uint8_t* to, const GreyLevels& levels) {
    for (std::int32_t x = 0; x < count; ++x, from += bytesPerPixel, to += 3) {
        const std::uint8_t level = levels.Of(from[2], from[1], from[0]);
        to[0] = level;
        to[1] = level;
        to[2] = level;
    }
}

template <int bytesPerPixel>
void plainRow(const std::uint8_t* from, std::int32_t width, std::uint8_t* to, const GreyLevels& levels) {
    plainPixels<bytesPerPixel>(from, width, to, levels);
}

template <int bytesPerPixel>
void plainRows(const std::uint8_t* from, std::size_t fromStride, std::int32_t width, std::int32_t height,
               std::uint8_t* to, std::size_t toStride, const GreyLevels& levels) {
    for (std::int32_t y = 0; y < height; ++y, from += fromStride, to += toStride)
        plainPixels<bytesPerPixel>(from, width, to, levels);
}

// Narrower rows never reach the eight pixels at a time.
constexpr std::int32_t kNarrowRow = 10;

#ifdef PIXTARN_HAVE_SSSE3_PATH

// 0xFFFF in the 16-bit lanes of the four pixels whose blue and green (low half of paired) equal their red
// (high half): grey pixels, whose sums are always whole.
__attribute__((target("ssse3"))) __m128i greyLanes(__m128i paired) {
    const __m128i redTwice = _mm_mullo_epi16(_mm_srli_si128(paired, 8), _mm_set1_epi16(0x0101));
    return _mm_cmpeq_epi16(paired, redTwice);
}

// 1 in each byte whose grey level the table lowers, else 0: the table's byte level / 8, bit level % 8.
__attribute__((target("ssse3"))) __m128i greyLowered(__m128i levels, const GreyLevels& table) {
    const auto* bits = reinterpret_cast<const __m128i*>(table.GreyLowered().data());
    const __m128i index = _mm_and_si128(_mm_srli_epi16(levels, 3), _mm_set1_epi8(0x1F));
    // pshufb gives 0 for an index with its top bit set, so each half of the table answers its own indices.
    const __m128i lowHalf = _mm_shuffle_epi8(_mm_loadu_si128(bits), _mm_adds_epu8(index, _mm_set1_epi8(0x70)));
    const __m128i highHalf = _mm_shuffle_epi8(_mm_loadu_si128(bits + 1), _mm_sub_epi8(index, _mm_set1_epi8(16)));
    const __m128i bit = _mm_shuffle_epi8(_mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128),
                                         _mm_and_si128(levels, _mm_set1_epi8(7)));
    const __m128i set = _mm_cmpeq_epi8(_mm_and_si128(_mm_or_si128(lowHalf, highHalf), bit), bit);
    return _mm_and_si128(set, _mm_set1_epi8(1));
}

// Where eight pixels lie for the vector way, in the source or in the grey rows: Pairs takes blue and green of
// the four pixels of a 16-byte load to the low half, red beside a zero to the high half; Spread puts four grey
// levels (0 to 3, or 4 to 7) in their places, zero in the bytes between; Second is the offset of the second load
// and store, Step of the next eight pixels; Offset(k) is where pixel k starts.
struct PackedThree { // pixels of 3 bytes one after the other
    static constexpr std::int8_t Pairs[16] = {0, 1, 3, 4, 6, 7, 9, 10, 2, -1, 5, -1, 8, -1, 11, -1};
    static constexpr std::int8_t Spread[2][16] = {{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5},
                                                  {5, 5, 6, 6, 6, 7, 7, 7, -1, -1, -1, -1, -1, -1, -1, -1}};
    static constexpr std::size_t Second = 12;
    static constexpr std::size_t Step = 24;
    static constexpr std::size_t StoreBytes[2] = {16, 8};
    static constexpr std::size_t Offset(int k) { return 3 * static_cast<std::size_t>(k); }
};

struct PackedFour { // pixels of 4 bytes one after the other, also a column of 3-byte pixels padded to 4
    static constexpr std::int8_t Pairs[16] = {0, 1, 4, 5, 8, 9, 12, 13, 2, -1, 6, -1, 10, -1, 14, -1};
    static constexpr std::int8_t Spread[2][16] = {{0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1},
                                                  {4, 4, 4, -1, 5, 5, 5, -1, 6, 6, 6, -1, 7, 7, 7, -1}};
    static constexpr std::size_t Second = 16;
    static constexpr std::size_t Step = 32;
    static constexpr std::size_t StoreBytes[2] = {16, 16};
    static constexpr std::size_t Offset(int k) { return 4 * static_cast<std::size_t>(k); }
};

struct TwoColumnsOfThree { // rows of two 3-byte pixels padded to 8 bytes
    static constexpr std::int8_t Pairs[16] = {0, 1, 3, 4, 8, 9, 11, 12, 2, -1, 5, -1, 10, -1, 13, -1};
    static constexpr std::int8_t Spread[2][16] = {{0, 0, 0, 1, 1, 1, -1, -1, 2, 2, 2, 3, 3, 3, -1, -1},
                                                  {4, 4, 4, 5, 5, 5, -1, -1, 6, 6, 6, 7, 7, 7, -1, -1}};
    static constexpr std::size_t Second = 16;
    static constexpr std::size_t Step = 32;
    static constexpr std::size_t StoreBytes[2] = {16, 16};
    static constexpr std::size_t Offset(int k) { return 8 * static_cast<std::size_t>(k / 2) + 3 * (k % 2); }
};

// Groups of eight pixels. The weighted sum in hundredths is exact in 16 bits; its quotient by 100 is the grey
// level unless the sum is whole; grey pixels are corrected here from their level, other whole sums one by one
// through the table.
template <class From, class To>
__attribute__((target("ssse3"))) void vectorPixels(const std::uint8_t* from, std::size_t groups, std::uint8_t* to,
                                                   const GreyLevels& levels) {
    const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From::Pairs));
    const __m128i weights = _mm_setr_epi8(11, 59, 11, 59, 11, 59, 11, 59, 30, 0, 30, 0, 30, 0, 30, 0);
    // (sum x 5243) >> 19 is sum / 100 for every sum below 43699.
    const __m128i reciprocal = _mm_set1_epi16(5243);
    const __m128i hundred = _mm_set1_epi16(100);
    const __m128i spreadFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(To::Spread[0]));
    const __m128i spreadRest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(To::Spread[1]));
    for (std::size_t group = 0; group < groups; ++group, from += From::Step, to += To::Step) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + From::Second));
        const __m128i lowPaired = _mm_shuffle_epi8(low, pairs);
        const __m128i highPaired = _mm_shuffle_epi8(high, pairs);
        const __m128i lowParts = _mm_maddubs_epi16(lowPaired, weights);
        const __m128i highParts = _mm_maddubs_epi16(highPaired, weights);
        const __m128i grey = _mm_unpacklo_epi64(greyLanes(lowPaired), greyLanes(highPaired));
        const __m128i sums =
            _mm_add_epi16(_mm_unpacklo_epi64(lowParts, highParts), _mm_unpackhi_epi64(lowParts, highParts));
        const __m128i quotients = _mm_srli_epi16(_mm_mulhi_epu16(sums, reciprocal), 3);
        __m128i bytes = _mm_packus_epi16(quotients, quotients);
        bytes = _mm_sub_epi8(bytes, _mm_and_si128(greyLowered(bytes, levels), _mm_packs_epi16(grey, grey)));
        const int whole =
            _mm_movemask_epi8(_mm_andnot_si128(grey, _mm_cmpeq_epi16(_mm_mullo_epi16(quotients, hundred), sums)));
        // The one-by-one fix reads the source pixels, so it comes before the store that may overwrite them.
        if (whole != 0) {
            alignas(16) std::uint8_t level[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(level), bytes);
            for (int k = 0; k < 8; ++k)
                if (whole & (1 << (2 * k))) {
                    const std::uint8_t* pixel = from + From::Offset(k);
                    level[k] =
                        static_cast<std::uint8_t>(level[k] - levels.LoweredAtWholeSum(pixel[2], pixel[1], pixel[0]));
                }
            bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(level));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(bytes, spreadFirst));
        const __m128i rest = _mm_shuffle_epi8(bytes, spreadRest);
        if constexpr (To::StoreBytes[1] == 8)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 16), rest);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), rest);
    }
}

template <int bytesPerPixel>
__attribute__((target("ssse3"))) void vectorRow(const std::uint8_t* from, std::int32_t width, std::uint8_t* to,
                                                const GreyLevels& levels) {
    using From = std::conditional_t<bytesPerPixel == 3, PackedThree, PackedFour>;
    // A load of 16 bytes reaches 4 bytes past four 3-byte pixels, so stop while two more pixels follow.
    const std::int32_t tail = bytesPerPixel == 3 ? kNarrowRow : 8;
    const auto groups = static_cast<std::size_t>(width < tail ? 0 : (width - tail) / 8 + 1);
    vectorPixels<From, PackedThree>(from, groups, to, levels);
    const auto done = static_cast<std::int32_t>(8 * groups);
    plainPixels<bytesPerPixel>(from + done * bytesPerPixel, width - done, to + 3 * done, levels);
}

// Rows of one or two pixels whose rows lie as tightly as padding allows: the rows of a block taken as one row of
// their pixels, eight at a time; false where the rows lie otherwise.
__attribute__((target("ssse3"))) bool vectorNarrowRows(const std::uint8_t* from, std::size_t fromStride,
                                                       int bytesPerPixel, std::int32_t width, std::int32_t height,
                                                       std::uint8_t* to, std::size_t toStride,
                                                       const GreyLevels& levels) {
    const std::size_t rowsPerGroup = width == 1 ? 8 : 4;
    const std::size_t groups = static_cast<std::size_t>(height) / rowsPerGroup;
    if (width == 1 && fromStride == 4 && toStride == 4)
        vectorPixels<PackedFour, PackedFour>(from, groups, to, levels);
    else if (width == 2 && fromStride == 8 && toStride == 8)
        (bytesPerPixel == 4 ? vectorPixels<PackedFour, TwoColumnsOfThree>
                            : vectorPixels<TwoColumnsOfThree, TwoColumnsOfThree>)(from, groups, to, levels);
    else
        return false;
    const std::size_t done = groups * rowsPerGroup;
    const auto rest = static_cast<std::int32_t>(static_cast<std::size_t>(height) - done);
    if (bytesPerPixel == 4)
        plainRows<4>(from + done * fromStride, fromStride, width, rest, to + done * toStride, toStride, levels);
    else
        plainRows<3>(from + done * fromStride, fromStride, width, rest, to + done * toStride, toStride, levels);
    return true;
}

#endif

} // namespace

void GreyRowPlain(const std::uint8_t* from, int bytesPerPixel, std::int32_t width, std::uint8_t* to,
                  const GreyLevels& levels) {
    if (bytesPerPixel == 4)
        plainRow<4>(from, width, to, levels);
    else
        plainRow<3>(from, width, to, levels);
}

void GreyRow(const std::uint8_t* from, int bytesPerPixel, std::int32_t width, std::uint8_t* to,
             const GreyLevels& levels) {
#ifdef PIXTARN_HAVE_SSSE3_PATH
    if (RunningCpu().Ssse3) {
        if (bytesPerPixel == 4)
            vectorRow<4>(from, width, to, levels);
        else
            vectorRow<3>(from, width, to, levels);
        return;
    }
#endif
    GreyRowPlain(from, bytesPerPixel, width, to, levels);
}

void GreyRows(const std::uint8_t* from, std::size_t fromStride, int bytesPerPixel, std::int32_t width,
              std::int32_t height, std::uint8_t* to, std::size_t toStride, const GreyLevels& levels) {
#ifdef PIXTARN_HAVE_SSSE3_PATH
    if (RunningCpu().Ssse3 && vectorNarrowRows(from, fromStride, bytesPerPixel, width, height, to, toStride, levels))
        return;
#endif
    if (width < kNarrowRow) {
        if (bytesPerPixel == 4)
            plainRows<4>(from, fromStride, width, height, to, toStride, levels);
        else
            plainRows<3>(from, fromStride, width, height, to, toStride, levels);
        return;
    }
    for (std::int32_t y = 0; y < height; ++y, from += fromStride, to += toStride)
        GreyRow(from, bytesPerPixel, width, to, levels);
}
