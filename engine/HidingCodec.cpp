#include "engine/HidingCodec.h"

#include "platform/CpuFeatures.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef PIXTARN_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace {

// The walk runs down columns while rows lie one after another in memory: work on a band of
// columns at a time so every cache line fetched is used in full.
constexpr std::int64_t kBandColumns = 64;
// The packets a band of a picture fewer rows high than that holds at least, as far as its width allows.
constexpr std::int64_t kShortBandPackets = 1 << 16;
// Rows of a one-column band read at a time: a multiple of the tiles' 16 rows.
constexpr std::int64_t kColumnPieceRows = std::int64_t{1} << 16;

std::uint8_t packetOf(const std::uint8_t* pixel) {
    return static_cast<std::uint8_t>(((pixel[2] & 1) << 2) | ((pixel[1] & 1) << 1) | (pixel[0] & 1));
}

// The packets (bits red, green, blue as a 3-bit number) of the given columns and rows, into a buffer holding
// one column of the picture's height after the other.
template <int BytesPerPixel>
void plainPackets(const PixelRows& picture, std::int64_t x0, std::int64_t columns, std::int64_t y0, std::int64_t y1,
                  std::uint8_t* into) {
    const std::int64_t height = picture.Height;
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint8_t* pixel = picture.Row(static_cast<std::int32_t>(y)) + x0 * BytesPerPixel;
        std::uint8_t* to = into + y;
        for (std::int64_t k = 0; k < columns; ++k, pixel += BytesPerPixel, to += height)
            *to = packetOf(pixel);
    }
}

template <int BytesPerPixel>
void plainBand(const PixelRows& picture, std::int64_t x0, std::int64_t columns, std::uint8_t* into) {
    plainPackets<BytesPerPixel>(picture, x0, columns, 0, picture.Height, into);
}

template <int BytesPerPixel> void plainColumn(const PixelRows& picture, std::uint8_t* into) {
    plainPackets<BytesPerPixel>(picture, 0, 1, 0, picture.Height, into);
}

// Characters from whole groups of three packets; gives how many packets it used.
std::size_t plainCharacters(const std::uint8_t* packets, std::size_t count, char* out) {
    const std::size_t whole = count / 3 * 3;
    for (std::size_t i = 0; i < whole; i += 3, packets += 3)
        *out++ = static_cast<char>((packets[0] << 5) | (packets[1] << 2) | (packets[2] >> 1));
    return whole;
}

#ifdef PIXTARN_HAVE_AVX2_PATH

__attribute__((target("avx2"), always_inline)) inline __m256i loadHalves(const std::uint8_t* low,
                                                                         const std::uint8_t* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// The packets of 32 pixels of a row, pixels 0 to 15 in the low half, 16 to 31 in the high half. Each half is
// read as four groups of four pixels widened to blue, green, red, 0; a 24-bit row's last group is read from
// 4 bytes before it so no load reaches past the 32nd pixel.
template <int BytesPerPixel>
__attribute__((target("avx2"), always_inline)) inline __m256i rowPackets(const std::uint8_t* pixels) {
    constexpr int half = 16 * BytesPerPixel;
    const __m256i widen = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                           -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i widenLast = _mm256_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1, 4, 5, 6, -1, 7,
                                               8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m256i lowBits = _mm256_set1_epi32(0x00010101);
    const __m256i weights = _mm256_set1_epi32(0x00040201);
    const __m256i ones = _mm256_set1_epi16(1);
    __m256i groups[4];
    for (int j = 0; j < 4; ++j) {
        __m256i bytes;
        if constexpr (BytesPerPixel == 4) {
            bytes = loadHalves(pixels + 16 * j, pixels + half + 16 * j);
        } else {
            const int offset = j < 3 ? 12 * j : 32;
            bytes = _mm256_shuffle_epi8(loadHalves(pixels + offset, pixels + half + offset), j < 3 ? widen : widenLast);
        }
        // blue + 2 green in the low 16 bits, 4 red in the high 16 bits, then their sum: the packet.
        groups[j] = _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_and_si256(bytes, lowBits), weights), ones);
    }
    return _mm256_packus_epi16(_mm256_packus_epi32(groups[0], groups[1]), _mm256_packus_epi32(groups[2], groups[3]));
}

// One round of interleaving neighbouring registers in units of the given bytes.
template <int Bytes> __attribute__((target("avx2"), always_inline)) inline void interleave(__m256i (&rows)[16]) {
    __m256i turned[16];
    for (int i = 0; i < 8; ++i) {
        const __m256i a = rows[2 * i], b = rows[2 * i + 1];
        if constexpr (Bytes == 1) {
            turned[i] = _mm256_unpacklo_epi8(a, b);
            turned[i + 8] = _mm256_unpackhi_epi8(a, b);
        } else if constexpr (Bytes == 2) {
            turned[i] = _mm256_unpacklo_epi16(a, b);
            turned[i + 8] = _mm256_unpackhi_epi16(a, b);
        } else if constexpr (Bytes == 4) {
            turned[i] = _mm256_unpacklo_epi32(a, b);
            turned[i + 8] = _mm256_unpackhi_epi32(a, b);
        } else {
            turned[i] = _mm256_unpacklo_epi64(a, b);
            turned[i + 8] = _mm256_unpackhi_epi64(a, b);
        }
    }
    for (int i = 0; i < 16; ++i)
        rows[i] = turned[i];
}

// Turns 16 rows of 16 bytes (in each half) into 16 columns; column c ends in the register whose index is c
// with its four bits reversed.
__attribute__((target("avx2"), always_inline)) inline void transpose(__m256i (&rows)[16]) {
    interleave<1>(rows);
    interleave<2>(rows);
    interleave<4>(rows);
    interleave<8>(rows);
}

// Rows lie a page or more apart, where the processor's own prefetching stops: ask for the tile's bytes
// in the rows some tiles below ahead of time.
constexpr std::int64_t kAheadRows = 32;

template <int BytesPerPixel>
__attribute__((target("avx2"), always_inline)) inline void fetchAhead(const PixelRows& picture, std::int64_t y,
                                                                      std::int64_t offset) {
    for (int i = 0; i < 16; ++i) {
        const auto* ahead = reinterpret_cast<const char*>(picture.Row(static_cast<std::int32_t>(y + i)) + offset);
        _mm_prefetch(ahead, _MM_HINT_T0);
        _mm_prefetch(ahead + 64, _MM_HINT_T0);
        _mm_prefetch(ahead + 32 * BytesPerPixel - 1, _MM_HINT_T0);
    }
}

// The packets of 32 pixels Stride bytes apart: for 3 or 4, a row's; for 8, as in the columns of a picture two
// pixels wide, every other one of 64 four-byte groups, whose first three bytes are the pixel's.
template <int Stride> __attribute__((target("avx2"))) __m256i columnPackets(const std::uint8_t* pixels) {
    if constexpr (Stride == 8) {
        const __m256i even = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1, 0, 2, 4, 6, 8,
                                              10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1);
        // Each half's first eight bytes hold eight pixels: rows 0 to 7 and 8 to 15, then 16 to 23 and 24 to 31.
        const __m256i first = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(rowPackets<4>(pixels), even), 0x08);
        const __m256i second = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(rowPackets<4>(pixels + 128), even), 0x08);
        return _mm256_permute2x128_si256(first, second, 0x20);
    } else {
        return rowPackets<Stride>(pixels);
    }
}

// A picture one pixel wide whose rows lie Stride bytes apart: the column is read as if it were a row, 32 pixels
// at a time, turned around where the rows are stored from the bottom. The row last in memory takes the plain
// way, so no load reaches past its own bytes.
template <int BytesPerPixel, int Stride>
__attribute__((target("avx2"))) void avx2ColumnRows(const PixelRows& picture, std::uint8_t* into) {
    const std::int64_t height = picture.Height;
    const bool topDown = picture.Step > 0;
    const std::int64_t from = topDown ? 0 : std::min<std::int64_t>(1, height);
    const std::int64_t to = topDown ? std::max<std::int64_t>(height - 1, 0) : height;
    const __m256i backwards = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11,
                                               10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    std::int64_t y = from;
    for (; y + 32 <= to; y += 32) {
        auto* at = reinterpret_cast<__m256i*>(into + y);
        if (topDown)
            _mm256_storeu_si256(at, columnPackets<Stride>(picture.Row(static_cast<std::int32_t>(y))));
        else
            _mm256_storeu_si256(
                at, _mm256_permute4x64_epi64(
                        _mm256_shuffle_epi8(columnPackets<Stride>(picture.Row(static_cast<std::int32_t>(y + 31))),
                                            backwards),
                        0x4E));
    }
    plainPackets<BytesPerPixel>(picture, 0, 1, 0, from, into);
    plainPackets<BytesPerPixel>(picture, 0, 1, y, height, into);
}

template <int BytesPerPixel>
__attribute__((target("avx2"))) void avx2Column(const PixelRows& picture, std::uint8_t* into) {
    const std::ptrdiff_t apart = picture.Step < 0 ? -picture.Step : picture.Step;
    if (apart == 4)
        avx2ColumnRows<BytesPerPixel, 4>(picture, into);
    else if (BytesPerPixel == 3 && apart == 3)
        avx2ColumnRows<BytesPerPixel, 3>(picture, into);
    else if (apart == 8)
        avx2ColumnRows<BytesPerPixel, 8>(picture, into);
    else
        plainColumn<BytesPerPixel>(picture, into);
}

// Tiles of 16 rows by 32 columns: packets computed along the rows, turned in registers, stored 16 rows of
// a column at a time. Columns and rows short of a whole tile take the plain way.
template <int BytesPerPixel>
__attribute__((target("avx2"))) void avx2Band(const PixelRows& picture, std::int64_t x0, std::int64_t columns,
                                              std::uint8_t* into) {
    constexpr int kReversed[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    const std::int64_t height = picture.Height;
    const std::int64_t tiledColumns = columns / 32 * 32;
    const std::int64_t tiledRows = height / 16 * 16;
    for (std::int64_t y0 = 0; y0 < tiledRows; y0 += 16) {
        for (std::int64_t k0 = 0; k0 < tiledColumns; k0 += 32) {
            if (y0 + kAheadRows + 16 <= height)
                fetchAhead<BytesPerPixel>(picture, y0 + kAheadRows, (x0 + k0) * BytesPerPixel);
            __m256i rows[16];
            for (int i = 0; i < 16; ++i)
                rows[i] = rowPackets<BytesPerPixel>(picture.Row(static_cast<std::int32_t>(y0 + i)) +
                                                    (x0 + k0) * BytesPerPixel);
            transpose(rows);
            for (int c = 0; c < 16; ++c) {
                std::uint8_t* column = into + (k0 + kReversed[c]) * height + y0;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(column), _mm256_castsi256_si128(rows[c]));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(column + 16 * height),
                                 _mm256_extracti128_si256(rows[c], 1));
            }
        }
    }
    // Rows short of a tile: packets along the row all the same, each put at its place in its column; a
    // picture of one row holds them in walk order already.
    for (std::int64_t y = tiledRows; y < height; ++y) {
        const std::uint8_t* row = picture.Row(static_cast<std::int32_t>(y)) + x0 * BytesPerPixel;
        for (std::int64_t k0 = 0; k0 < tiledColumns; k0 += 32) {
            const __m256i packets = rowPackets<BytesPerPixel>(row + k0 * BytesPerPixel);
            if (height == 1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(into + k0), packets);
                continue;
            }
            alignas(32) std::uint8_t spread[32];
            _mm256_store_si256(reinterpret_cast<__m256i*>(spread), packets);
            std::uint8_t* to = into + k0 * height + y;
            for (int k = 0; k < 32; ++k, to += height)
                *to = spread[k];
        }
    }
    plainPackets<BytesPerPixel>(picture, x0 + tiledColumns, columns - tiledColumns, 0, height,
                                into + tiledColumns * height);
}

// Byte i of part p picks packet 3i + p of the 48 in the three loads; -1 gives 0.
struct PartPicks {
    std::int8_t Pick[3][3][16];
};

constexpr PartPicks makePartPicks() {
    PartPicks picks{};
    for (int part = 0; part < 3; ++part)
        for (int load = 0; load < 3; ++load)
            for (int i = 0; i < 16; ++i) {
                const int index = 3 * i + part;
                picks.Pick[part][load][i] = static_cast<std::int8_t>(index / 16 == load ? index % 16 : -1);
            }
    return picks;
}

constexpr PartPicks kPartPicks = makePartPicks();

// 32 characters from 96 packets per step: characters 0 to 15 in the low half, 16 to 31 in the high half.
__attribute__((target("avx2"))) std::size_t avx2Characters(const std::uint8_t* packets, std::size_t count, char* out) {
    std::size_t i = 0;
    for (; i + 96 <= count; i += 96, out += 32) {
        const __m256i loads[3] = {loadHalves(packets + i, packets + i + 48),
                                  loadHalves(packets + i + 16, packets + i + 64),
                                  loadHalves(packets + i + 32, packets + i + 80)};
        __m256i parts[3];
        for (int part = 0; part < 3; ++part) {
            parts[part] = _mm256_setzero_si256();
            for (int load = 0; load < 3; ++load) {
                const __m256i pick = _mm256_broadcastsi128_si256(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPartPicks.Pick[part][load])));
                parts[part] = _mm256_or_si256(parts[part], _mm256_shuffle_epi8(loads[load], pick));
            }
        }
        // Packets are below 8, so shifting 16-bit lanes moves no bit into the next byte but for the right shift.
        const __m256i lastTwo = _mm256_and_si256(_mm256_srli_epi16(parts[2], 1), _mm256_set1_epi8(3));
        const __m256i character =
            _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(parts[0], 5), _mm256_slli_epi16(parts[1], 2)), lastTwo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), character);
    }
    return i + plainCharacters(packets + i, count - i, out);
}

#endif

struct ReadFunctions {
    void (*Band24)(const PixelRows&, std::int64_t, std::int64_t, std::uint8_t*);
    void (*Band32)(const PixelRows&, std::int64_t, std::int64_t, std::uint8_t*);
    // A picture one pixel wide.
    void (*Column24)(const PixelRows&, std::uint8_t*);
    void (*Column32)(const PixelRows&, std::uint8_t*);
    std::size_t (*Characters)(const std::uint8_t*, std::size_t, char*);
};

bool readWayAvailable(HidingCodec::ReadWay way) {
#ifdef PIXTARN_HAVE_AVX2_PATH
    if (way == HidingCodec::ReadWay::Avx2Tiles)
        return RunningCpu().Avx2;
#endif
    return way == HidingCodec::ReadWay::OneByOne;
}

ReadFunctions readFunctions(HidingCodec::ReadWay way) {
#ifdef PIXTARN_HAVE_AVX2_PATH
    if (way == HidingCodec::ReadWay::Avx2Tiles)
        return {avx2Band<3>, avx2Band<4>, avx2Column<3>, avx2Column<4>, avx2Characters};
#endif
    (void)way;
    return {plainBand<3>, plainBand<4>, plainColumn<3>, plainColumn<4>, plainCharacters};
}

ReadFunctions& chosenReadFunctions() {
    static ReadFunctions chosen =
        readFunctions(readWayAvailable(HidingCodec::ReadWay::Avx2Tiles) ? HidingCodec::ReadWay::Avx2Tiles
                                                                        : HidingCodec::ReadWay::OneByOne);
    return chosen;
}

std::string reveal(const PixelRows& picture, const HidingCodec::ReportPoint& reportPoint,
                   const HidingCodec::TextRead& textRead) {
    HidingCodec::WalkReader reader(picture);
    std::string text(static_cast<std::size_t>(reader.Characters()), '\0');
    for (std::int64_t columns = 0; (columns = reader.ReadOn(text.data())) >= 0;) {
        if (textRead)
            textRead(std::string_view(text.data(), reader.Read()));
        if (reportPoint)
            for (std::int64_t k = 0; k < columns; ++k)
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

// Along a row the walk position grows by the height from one pixel to the next; from one row to the one above
// it, as a bottom-up writer asks for them, it falls by one.
template <int BytesPerPixel>
void hideInRows(std::uint8_t* rows, std::size_t stride, const RowPiece& piece, std::int64_t height,
                std::string_view text) {
    const std::int64_t touched =
        std::min(3 * static_cast<std::int64_t>(text.size()), (std::int64_t{piece.X} + piece.Columns) * height);
    const auto* codes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::int64_t characterStep = height / 3;
    const auto partStep = static_cast<int>(height % 3);
    const std::int64_t first = std::int64_t{piece.X} * height + piece.Y;
    if (piece.Count > piece.Columns) {
        // Many narrow rows: down each column, where the position falls by one from row to row and no row pays
        // for a loop of its own.
        for (std::int64_t k = 0; k < piece.Columns; ++k) {
            const std::int64_t top = first + k * height;
            std::int64_t i = std::max<std::int64_t>(0, top - touched + 1);
            std::int64_t character = (top - i) / 3;
            auto part = static_cast<int>((top - i) % 3);
            std::uint8_t* pixel = rows + static_cast<std::size_t>(i) * stride + k * BytesPerPixel;
            for (; i < piece.Count; ++i, pixel += stride) {
                putBits(pixel, codes[character], part);
                if (--part < 0) {
                    part = 2;
                    --character;
                }
            }
        }
        return;
    }
    std::int64_t rowCharacter = first / 3;
    auto rowPart = static_cast<int>(first % 3);
    for (std::int64_t i = 0; i < piece.Count; ++i, rows += stride) {
        std::int64_t character = rowCharacter;
        int part = rowPart;
        std::uint8_t* pixel = rows;
        for (std::int64_t position = first - i; position < touched; position += height, pixel += BytesPerPixel) {
            putBits(pixel, codes[character], part);
            character += characterStep;
            part += partStep;
            if (part >= 3) {
                part -= 3;
                ++character;
            }
        }
        if (--rowPart < 0) {
            rowPart = 2;
            --rowCharacter;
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

void HideTextInRows(std::uint8_t* rows, std::size_t stride, const RowPiece& piece, std::int32_t height,
                    TPixelFormat format, std::string_view text) {
    if (format == TPixelFormat::pf32bit)
        hideInRows<4>(rows, stride, piece, height, text);
    else
        hideInRows<3>(rows, stride, piece, height, text);
}

std::string RevealText(const TBitmap& picture, const ReportPoint& reportPoint, const TextRead& textRead) {
    return RevealText(PixelRows::Of(picture), reportPoint, textRead);
}

std::string RevealText(const PixelRows& rows, const ReportPoint& reportPoint, const TextRead& textRead) {
    return reveal(rows, reportPoint, textRead);
}

WalkReader::WalkReader(const PixelRows& rows) : FRows(rows) {
    const ReadFunctions read = chosenReadFunctions();
    const bool wide = rows.Format == TPixelFormat::pf32bit;
    FBand = wide ? read.Band32 : read.Band24;
    FColumn = wide ? read.Column32 : read.Column24;
    FPackCharacters = read.Characters;
    const std::int64_t width = rows.Width;
    const std::int64_t height = rows.Height;
    FCharacterCount = static_cast<std::uint64_t>(width * height / 3);
    // A band of a picture only a few rows high holds few packets: wider bands, so that a long row does not pay
    // the calls around a band every 64 columns.
    FBandColumns = std::max(kBandColumns, kShortBandPackets / std::max<std::int64_t>(height, 1) / 32 * 32);
    // A band one column wide is walked straight down, so it goes in pieces of rows: a one-pixel column
    // needs no buffer of its whole height. So does each column of a tall picture two pixels wide: reading its
    // rows twice costs less than a buffer of twice its height.
    FPieceRows = std::min(height, kColumnPieceRows);
    FByColumn = width == 1 || (width == 2 && height > kColumnPieceRows);
    if (FByColumn)
        FBandColumns = 1;
    FPackets.resize(static_cast<std::size_t>((FByColumn ? FPieceRows : std::min(FBandColumns, width) * height) + 2));
}

std::int64_t WalkReader::ReadOn(char* text) {
    const std::int64_t width = FRows.Width;
    const std::int64_t height = FRows.Height;
    if (FX0 >= width)
        return -1;
    const std::int64_t bandWidth = std::min(FBandColumns, width - FX0);
    const std::int64_t bandRows = bandWidth == 1 ? FPieceRows : height;
    if (FY0 < height) {
        const std::int64_t rows = std::min(bandRows, height - FY0);
        const PixelRows piece{FRows.Row(static_cast<std::int32_t>(FY0)), FRows.Step, FRows.Width,
                              static_cast<std::int32_t>(rows), FRows.Format};
        if (FByColumn)
            FColumn({piece.Top + FX0 * FRows.BytesPerPixel(), piece.Step, 1, piece.Height, piece.Format},
                    FPackets.data() + FCarried);
        else
            FBand(piece, FX0, bandWidth, FPackets.data() + FCarried);
        const std::size_t total = FCarried + static_cast<std::size_t>(bandWidth * rows);
        const std::size_t used = FPackCharacters(FPackets.data(), total, text + FWritten);
        FWritten += used / 3;
        FCarried = total - used;
        std::memmove(FPackets.data(), FPackets.data() + used, FCarried);
        FY0 += rows;
    }
    if (FY0 < height)
        return 0;
    FX0 += bandWidth;
    FY0 = 0;
    return bandWidth;
}

void WalkPackets(const PixelRows& rows, std::uint64_t from, std::uint64_t count, std::uint8_t* into) {
    const auto height = static_cast<std::uint64_t>(rows.Height);
    if (count == 0 || height == 0)
        return;
    const ReadFunctions read = chosenReadFunctions();
    const bool wide = rows.Format == TPixelFormat::pf32bit;
    const int step = rows.BytesPerPixel();
    const std::uint64_t to = from + count;
    std::uint64_t at = from;
    // Part of a column: straight down it, as a picture of its own where the picture is one pixel wide.
    const auto partOfColumn = [&](std::uint64_t end) {
        const auto x = static_cast<std::size_t>(at / height);
        const auto y0 = static_cast<std::int32_t>(at % height), y1 = static_cast<std::int32_t>(y0 + (end - at));
        if (rows.Width == 1) {
            (wide ? read.Column32 : read.Column24)({rows.Row(y0), rows.Step, 1, y1 - y0, rows.Format}, into);
            into += y1 - y0;
        } else {
            for (std::int32_t y = y0; y < y1; ++y)
                *into++ = packetOf(rows.Row(y) + x * static_cast<std::size_t>(step));
        }
        at = end;
    };
    if (at % height != 0)
        partOfColumn(std::min(to, (at / height + 1) * height));
    while (to - at >= height) {
        const auto columns = static_cast<std::int64_t>(std::min<std::uint64_t>(kBandColumns, (to - at) / height));
        (wide ? read.Band32 : read.Band24)(rows, static_cast<std::int64_t>(at / height), columns, into);
        into += static_cast<std::uint64_t>(columns) * height;
        at += static_cast<std::uint64_t>(columns) * height;
    }
    if (at < to)
        partOfColumn(to);
}

bool UseReadWay(ReadWay way) {
    if (!readWayAvailable(way))
        return false;
    chosenReadFunctions() = readFunctions(way);
    return true;
}

} // namespace HidingCodec
