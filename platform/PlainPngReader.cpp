#include "platform/PlainPngReader.h"

#include "platform/Parallel.h"
#include "platform/PngRowFilter.h"

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 18;
constexpr std::uint64_t kSignatureBytes = 8;
constexpr std::uint32_t kLongestChunk = 0x7FFFFFFF;

std::uint32_t bigEndian(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

constexpr int kHalfLeft = 5;
// The file's byte of each of the picture's channels: the file keeps R, G, B (, A), the picture B, G, R (, A).
constexpr std::array<std::size_t, 4> kFileChannel{2, 1, 0, 3};

template <int Filter> int predicted(int left, int up, int upLeft) {
    if constexpr (Filter == 1)
        return left;
    else if constexpr (Filter == 2)
        return up;
    else if constexpr (Filter == 3)
        return (left + up) / 2;
    else if constexpr (Filter == 4)
        return PaethPredictor(left, up, upLeft);
    else if constexpr (Filter == kHalfLeft)
        return left / 2;
    else
        return 0;
}

// Pixels [from, to) of a row hold the file's filtered bytes (R, G, B (, A)); they become the picture's
// (B, G, R (, A)). The filters work channel by channel, so they are undone on the picture's order directly.
// `above` is read only by the filters that look up; the left pixels are zero at the row's start.
template <int Step, int Filter>
void unfilter(std::uint8_t* row, const std::uint8_t* above, std::size_t from, std::size_t to) {
    constexpr bool kLooksUp = Filter == 2 || Filter == 3 || Filter == 4;
    std::array<int, Step> left{}, upLeft{}, up{};
    for (std::size_t k = 0; k < Step && from > 0; ++k) {
        left[k] = row[(from - 1) * Step + k];
        if constexpr (kLooksUp)
            upLeft[k] = above[(from - 1) * Step + k];
    }
    for (std::size_t x = from; x < to; ++x) {
        std::uint8_t* pixel = row + x * Step;
        std::array<std::uint8_t, Step> filtered;
        std::memcpy(filtered.data(), pixel, Step);
        for (std::size_t k = 0; k < Step; ++k) {
            if constexpr (kLooksUp)
                up[k] = above[x * Step + k];
            const int value = (filtered[kFileChannel[k]] + predicted<Filter>(left[k], up[k], upLeft[k])) & 0xFF;
            pixel[k] = static_cast<std::uint8_t>(value);
            left[k] = value;
            upLeft[k] = up[k];
        }
    }
}

template <int Step>
void unfilterAs(int filter, std::uint8_t* row, const std::uint8_t* above, std::size_t from, std::size_t to) {
    switch (filter) {
    case 0:
        return unfilter<Step, 0>(row, above, from, to);
    case 1:
        return unfilter<Step, 1>(row, above, from, to);
    case 2:
        return unfilter<Step, 2>(row, above, from, to);
    case 3:
        return unfilter<Step, 3>(row, above, from, to);
    case 4:
        return unfilter<Step, 4>(row, above, from, to);
    default:
        return unfilter<Step, kHalfLeft>(row, above, from, to);
    }
}

// Takes the inflated bytes as they come and fills the rows; false for anything that does not fit them.
class RowFiller {
public:
    explicit RowFiller(TBitmap& picture)
        : FPicture(picture), FStep(static_cast<std::size_t>(picture.BytesPerPixel())),
          FRowBytes(static_cast<std::size_t>(picture.Width()) * FStep),
          FNarrowRows(narrowRowsFor(picture.Width(), FStep)) {}

    bool Take(const std::uint8_t* bytes, std::size_t count) {
        while (count > 0) {
            if (FY == FPicture.Height())
                return false;
            if (FNarrowRows != nullptr && !FFilterRead) {
                const std::size_t used = (this->*FNarrowRows)(bytes, count);
                if (used == kBrokenRows)
                    return false;
                bytes += used;
                count -= used;
            }
            // Whole rows go through without the bookkeeping for parts, which counts where a row is a pixel or two.
            while (!FFilterRead && count > FRowBytes && FY < FPicture.Height()) {
                if (*bytes > 4)
                    return false;
                FFilter = *bytes;
                std::uint8_t* row = FPicture.Row(FY);
                std::memcpy(row, bytes + 1, FRowBytes);
                unfilterPixels(row, FRowBytes / FStep);
                nextRow(row);
                bytes += FRowBytes + 1;
                count -= FRowBytes + 1;
            }
            if (count == 0 || FY == FPicture.Height())
                continue;
            if (FFilled == 0 && !FFilterRead) {
                if (*bytes > 4)
                    return false;
                FFilter = *bytes++;
                --count;
                FFilterRead = true;
                continue;
            }
            std::uint8_t* row = FPicture.Row(FY);
            const std::size_t part = std::min(count, FRowBytes - FFilled);
            std::memcpy(row + FFilled, bytes, part);
            bytes += part;
            count -= part;
            FFilled += part;
            unfilterPixels(row, FFilled / FStep);
            if (FFilled == FRowBytes)
                nextRow(row);
        }
        return true;
    }

    bool Full() const { return FY == FPicture.Height(); }
    std::int32_t RowsDone() const { return FY; }

private:
    static constexpr std::size_t kBrokenRows = ~std::size_t{0};

    // Whole rows of up to four pixels in a tight loop, a pixel as one 32-bit word whose bytes add without
    // carries between them: the general path's bookkeeping per row would cost more than the row's own work.
    // Above the first row the words are 0, which turns Up into None, Average into half the left, Paeth into Sub.
    // Returns the bytes used, or kBrokenRows for a filter type beyond 4.
    template <int Step, std::size_t Pixels> std::size_t takeNarrow(const std::uint8_t* bytes, std::size_t count) {
        constexpr std::size_t kFileRow = Step * Pixels + 1, kStride = (Step * Pixels + 3) / 4 * 4;
        const std::size_t rows = std::min(count / kFileRow, static_cast<std::size_t>(FPicture.Height() - FY));
        std::uint8_t* row = FPicture.Row(FY);
        std::array<std::uint32_t, Pixels> up{};
        if (FY > 0)
            for (std::size_t i = 0; i < Pixels; ++i)
                std::memcpy(&up[i], row - kStride + i * Step, Step);
        for (std::size_t r = 0; r < rows; ++r, bytes += kFileRow, row += kStride) {
            const std::uint8_t filter = bytes[0];
            if (filter > 4)
                return kBrokenRows;
            std::uint32_t left = 0, upLeft = 0;
            for (std::size_t i = 0; i < Pixels; ++i) {
                const std::uint32_t own = inPictureOrder<Step>(bytes + i * Step), above = up[i];
                if (filter == 0)
                    left = own;
                else if (filter == 1)
                    left = addBytes(own, left);
                else if (filter == 2)
                    left = addBytes(own, above);
                else if (filter == 3)
                    left = addBytes(own, (left & above) + (((left ^ above) >> 1) & 0x7F7F7F7Fu));
                else
                    left = addBytes(own, Pixels == 1 ? above : paethBytes(left, above, upLeft));
                up[i] = left;
                upLeft = above;
            }
            // A 24-bit row is padded to four bytes, which stay 0: each pixel's word ends in a byte 0.
            std::array<std::uint8_t, kStride + 4> out{};
            for (std::size_t i = 0; i < Pixels; ++i)
                std::memcpy(out.data() + i * Step, &up[i], 4);
            std::memcpy(row, out.data(), kStride);
        }
        FY += static_cast<std::int32_t>(rows);
        return rows * kFileRow;
    }

    // The Paeth guess of four bytes at once, as PaethPredictor makes it byte by byte.
    static std::uint32_t paethBytes(std::uint32_t left, std::uint32_t up, std::uint32_t upLeft) {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const auto widen = [&](std::uint32_t bytes) {
            return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), zero);
        };
        const auto absolute = [&](__m128i value) { return _mm_max_epi16(value, _mm_sub_epi16(zero, value)); };
        const __m128i a = widen(left), b = widen(up), c = widen(upLeft);
        const __m128i upSide = _mm_sub_epi16(b, c), leftSide = _mm_sub_epi16(a, c);
        const __m128i towardsLeft = absolute(upSide), towardsUp = absolute(leftSide),
                      towardsUpLeft = absolute(_mm_add_epi16(upSide, leftSide));
        const __m128i upLeftWins = _mm_cmpgt_epi16(towardsUp, towardsUpLeft);
        const __m128i notLeft =
            _mm_or_si128(_mm_cmpgt_epi16(towardsLeft, towardsUp), _mm_cmpgt_epi16(towardsLeft, towardsUpLeft));
        const __m128i upOrUpLeft = _mm_or_si128(_mm_andnot_si128(upLeftWins, b), _mm_and_si128(upLeftWins, c));
        const __m128i guess = _mm_or_si128(_mm_andnot_si128(notLeft, a), _mm_and_si128(notLeft, upOrUpLeft));
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(guess, zero)));
#else
        std::uint32_t guess = 0;
        for (int shift = 0; shift < 32; shift += 8)
            guess |= static_cast<std::uint32_t>(PaethPredictor(static_cast<int>(left >> shift & 0xFF),
                                                               static_cast<int>(up >> shift & 0xFF),
                                                               static_cast<int>(upLeft >> shift & 0xFF)))
                     << shift;
        return guess;
#endif
    }

    using NarrowRows = std::size_t (RowFiller::*)(const std::uint8_t*, std::size_t);
    static NarrowRows narrowRowsFor(std::int32_t width, std::size_t step) {
        static constexpr std::array<NarrowRows, 4> kThree{&RowFiller::takeNarrow<3, 1>, &RowFiller::takeNarrow<3, 2>,
                                                          &RowFiller::takeNarrow<3, 3>, &RowFiller::takeNarrow<3, 4>};
        static constexpr std::array<NarrowRows, 4> kFour{&RowFiller::takeNarrow<4, 1>, &RowFiller::takeNarrow<4, 2>,
                                                         &RowFiller::takeNarrow<4, 3>, &RowFiller::takeNarrow<4, 4>};
        if (width < 1 || width > 4)
            return nullptr;
        return (step == 3 ? kThree : kFour)[static_cast<std::size_t>(width - 1)];
    }

    // The pixel behind a filter byte as the picture keeps it (B, G, R (, A)), a 24-bit one with a byte 0 behind.
    template <int Step> static std::uint32_t inPictureOrder(const std::uint8_t* filterByte) {
        std::uint32_t word = 0;
        if constexpr (Step == 3) {
            // Filter, R, G, B read backwards is B, G, R, filter.
            std::memcpy(&word, filterByte, 4);
            return __builtin_bswap32(word) & 0x00FFFFFFu;
        } else {
            std::memcpy(&word, filterByte + 1, 4);
            return (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
        }
    }

    // Four byte sums modulo 256 at once.
    static std::uint32_t addBytes(std::uint32_t a, std::uint32_t b) {
        return ((a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((a ^ b) & 0x80808080u);
    }

    // Pixels up to `pixels` of the current row now hold the file's bytes.
    void unfilterPixels(std::uint8_t* row, std::size_t pixels) {
        // Above the first row all is zero: Up reads as None, Paeth as Sub, Average as half the left.
        constexpr std::array<int, 5> kOnFirstRow{0, 1, 0, kHalfLeft, 1};
        const std::uint8_t* above = FY > 0 ? FPicture.Row(FY - 1) : nullptr;
        const int filter = FY > 0 ? FFilter : kOnFirstRow[static_cast<std::size_t>(FFilter)];
        (FStep == 3 ? unfilterAs<3> : unfilterAs<4>)(filter, row, above, FPixelsDone, pixels);
        FPixelsDone = pixels;
    }

    void nextRow(std::uint8_t* row) {
        std::memset(row + FRowBytes, 0, FPicture.Stride() - FRowBytes);
        ++FY;
        FFilled = FPixelsDone = 0;
        FFilterRead = false;
    }

    TBitmap& FPicture;
    const std::size_t FStep, FRowBytes;
    const NarrowRows FNarrowRows;
    std::int32_t FY = 0;
    std::size_t FFilled = 0, FPixelsDone = 0;
    int FFilter = 0;
    bool FFilterRead = false;
};

// The deflate data's frame in a zlib stream: two header bytes before it, the Adler-32 of what it holds behind it.
class ZlibFrame {
public:
    // Takes what is still missing of the header from the front; false for a header zlib would refuse, or one
    // that asks for a preset dictionary, which a PNG never has.
    bool TakeHeader(const std::uint8_t*& data, std::size_t& size) {
        while (FHeaderBytes < FHeader.size() && size > 0) {
            FHeader[FHeaderBytes++] = *data++;
            --size;
        }
        if (!HeaderDone())
            return true;
        constexpr unsigned kDeflate = 8, kLargestWindow = 7, kPresetDictionary = 0x20;
        return (FHeader[0] & 0x0F) == kDeflate && (FHeader[0] >> 4) <= kLargestWindow &&
               (FHeader[1] & kPresetDictionary) == 0 && (FHeader[0] * 256u + FHeader[1]) % 31 == 0;
    }
    bool HeaderDone() const { return FHeaderBytes == FHeader.size(); }

    void Add(const std::uint8_t* data, std::size_t size) {
        if (size > 0)
            FAdler = static_cast<std::uint32_t>(adler32_z(FAdler, data, size));
    }
    void Add(std::uint32_t adler, std::size_t size) {
        FAdler = static_cast<std::uint32_t>(adler32_combine64(FAdler, adler, static_cast<z_off64_t>(size)));
    }

    // Bytes behind the deflate data; false once there are more than the check sum's four.
    bool TakeTrailer(const std::uint8_t* data, std::size_t size) {
        if (size > FTrailer.size() - FTrailerBytes)
            return false;
        if (size == 0) // a chunk may end where the deflate data does, with no byte and no pointer behind it
            return true;
        std::memcpy(FTrailer.data() + FTrailerBytes, data, size);
        FTrailerBytes += size;
        return true;
    }
    bool CheckSumRight() const { return FTrailerBytes == FTrailer.size() && bigEndian(FTrailer.data()) == FAdler; }

private:
    std::array<std::uint8_t, 2> FHeader{};
    std::array<std::uint8_t, 4> FTrailer{};
    std::size_t FHeaderBytes = 0, FTrailerBytes = 0;
    std::uint32_t FAdler = 1;
};

// An inflater of bare deflate data: the zlib frame around it is read apart.
struct RawInflate {
    RawInflate() { Ready = inflateInit2(&Stream, -MAX_WBITS) == Z_OK; }
    ~RawInflate() {
        if (Ready)
            inflateEnd(&Stream);
    }
    RawInflate(const RawInflate&) = delete;
    RawInflate& operator=(const RawInflate&) = delete;

    // At a block's start on a byte boundary, with the stream not ended: the next bytes begin a block.
    bool AtByteBoundary() const { return (Stream.data_type & (128 | 64 | 7)) == 128; }

    z_stream Stream{};
    bool Ready = false;
};

// The stream in order across the IDAT chunks, with zlib's window over all of it.
class Inflater {
public:
    // False when the data is broken, runs on past the stream's end or past the rows.
    bool Feed(const std::uint8_t* data, std::size_t size, RowFiller& rows) {
        if (!FInflate.Ready)
            return false;
        if (FEnded)
            return FFrame.TakeTrailer(data, size);
        if (!FFrame.TakeHeader(data, size))
            return false;
        if (size == 0)
            return true;
        z_stream& stream = FInflate.Stream;
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(size);
        do {
            stream.next_out = FOutput.data();
            stream.avail_out = static_cast<uInt>(FOutput.size());
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                return false;
            const std::size_t produced = FOutput.size() - stream.avail_out;
            FFrame.Add(FOutput.data(), produced);
            if (!rows.Take(FOutput.data(), produced))
                return false;
            if (result == Z_STREAM_END) {
                FEnded = true;
                return FFrame.TakeTrailer(stream.next_in, stream.avail_in);
            }
            if (result == Z_BUF_ERROR && stream.avail_in == 0)
                return true;
        } while (stream.avail_in > 0 || stream.avail_out == 0);
        return true;
    }

    // A chunk inflated apart from the stream, from a block boundary on: its output joins the window, so
    // what follows may refer to it. False when the rows do not take it.
    bool Join(const std::vector<std::uint8_t>& output, std::uint32_t adler, bool ended,
              const std::vector<std::uint8_t>& trailer, RowFiller& rows) {
        FFrame.Add(adler, output.size());
        if (!rows.Take(output.data(), output.size()))
            return false;
        if (ended) {
            FEnded = true;
            return FFrame.TakeTrailer(trailer.data(), trailer.size());
        }
        const std::size_t window = std::min<std::size_t>(output.size(), std::size_t{1} << MAX_WBITS);
        return window == 0 || inflateSetDictionary(&FInflate.Stream, output.data() + output.size() - window,
                                                   static_cast<uInt>(window)) == Z_OK;
    }

    // The next chunk may be inflated apart: the stream stands at a block's start on a byte boundary.
    bool AtByteBoundary() const { return !FEnded && FFrame.HeaderDone() && FInflate.AtByteBoundary(); }
    bool Complete() const { return FEnded && FFrame.CheckSumRight(); }

private:
    RawInflate FInflate;
    ZlibFrame FFrame;
    bool FEnded = false;
    std::vector<std::uint8_t> FOutput = std::vector<std::uint8_t>(kBlock);
};

// Where one IDAT chunk's data lies in the file.
struct DataChunk {
    std::uint64_t Offset = 0; // of the chunk's length field
    std::uint32_t Length = 0;
};

// One IDAT chunk inflated on its own, as if a block began at its first byte and nothing before it were needed.
// Writers that pack in independent pieces end each piece on a byte boundary, one chunk each: then the guess
// holds the chunk's true output, which the stream joins once it stands at that boundary.
struct ChunkGuess {
    DataChunk Chunk;
    bool Read = false; // all the chunk's bytes arrived
    bool CrcRight = false;
    bool Inflated = false; // no broken data, no reference before the chunk, no more than kMostGuessedOutput
    bool Ended = false;    // the deflate data ends in this chunk; Trailer holds the bytes behind it
    std::vector<std::uint8_t> Input, Output, Trailer;
    std::uint32_t Adler = 1;
};

// Chunks that large come from writers that do not pack in pieces; they are left to the stream.
constexpr std::uint32_t kMostGuessedChunk = std::uint32_t{1} << 21;
constexpr std::size_t kMostGuessedOutput = std::size_t{4} << 20;
constexpr unsigned kMostGuessingThreads = 4;

void guess(ChunkGuess& guess, RawInflate& inflater, const FileBytesAt& bytesAt) {
    const std::size_t length = guess.Chunk.Length;
    guess.Input.resize(length + 8);
    // The chunk's type and data, then its check sum.
    if (bytesAt(guess.Chunk.Offset + 4, guess.Input.data(), length + 8) != length + 8)
        return;
    guess.Read = true;
    guess.CrcRight = crc32_z(0, guess.Input.data(), length + 4) == bigEndian(guess.Input.data() + length + 4);
    if (!guess.CrcRight || inflateReset(&inflater.Stream) != Z_OK)
        return;
    z_stream& stream = inflater.Stream;
    stream.next_in = guess.Input.data() + 4;
    stream.avail_in = static_cast<uInt>(length);
    guess.Output.resize(std::min<std::size_t>(kMostGuessedOutput, std::size_t{length} * 2 + 4096));
    std::size_t produced = 0;
    int result = Z_OK;
    while (true) {
        stream.next_out = guess.Output.data() + produced;
        stream.avail_out = static_cast<uInt>(guess.Output.size() - produced);
        result = inflate(&stream, Z_NO_FLUSH);
        produced = guess.Output.size() - stream.avail_out;
        if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR) || stream.avail_in == 0)
            break;
        if (guess.Output.size() == kMostGuessedOutput)
            return;
        guess.Output.resize(std::min(kMostGuessedOutput, guess.Output.size() * 2));
    }
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        return;
    guess.Output.resize(produced);
    guess.Ended = result == Z_STREAM_END;
    guess.Trailer.assign(stream.next_in, stream.next_in + stream.avail_in);
    // Without its end the chunk must stop at a boundary too, or the guess of the next is of no use.
    guess.Inflated = guess.Ended || inflater.AtByteBoundary();
    guess.Adler = static_cast<std::uint32_t>(adler32_z(1, guess.Output.data(), guess.Output.size()));
}

// Inflates the IDAT chunks after the first on other cores, each on its own, while the rows take the ones
// before in order; the reader takes a guess only where the stream stands at a boundary before it.
class ChunkGuesser {
public:
    ChunkGuesser(const FileBytesAt& bytesAt, unsigned threads) : FBytesAt(bytesAt), FSlots(threads + 3) {
        for (unsigned i = 0; i < threads; ++i)
            FHelpers.emplace_back([this] { work(); });
    }
    ~ChunkGuesser() {
        {
            const std::lock_guard lock(FMutex);
            FStop = true;
        }
        FChanged.notify_all();
        FHelpers.clear();
    }
    ChunkGuesser(const ChunkGuesser&) = delete;
    ChunkGuesser& operator=(const ChunkGuesser&) = delete;

    bool HasRoom() const {
        const std::lock_guard lock(FMutex);
        // The slot taken last is in use until the next is taken.
        return FQueued - FTaken + 1 < FSlots.size();
    }
    // Chunks go in in the file's order, each ordinal once.
    void Add(std::uint64_t ordinal, const DataChunk& chunk) {
        {
            const std::lock_guard lock(FMutex);
            Slot& slot = FSlots[FQueued++ % FSlots.size()];
            slot.Ordinal = ordinal;
            slot.Guess.Chunk = chunk;
            slot.State = SlotState::Waiting;
        }
        FChanged.notify_one();
    }
    // The guess for that chunk, once done; null where none was made or none had begun, so the stream is quicker.
    // While another thread still guesses it, this one guesses a chunk behind it. What it points to stays until
    // the next call.
    const ChunkGuess* Take(std::uint64_t ordinal) {
        std::unique_lock lock(FMutex);
        // Guesses of chunks already gone are of no use any more; they are skipped once done.
        while (FTaken < FQueued && FSlots[FTaken % FSlots.size()].Ordinal < ordinal)
            waitDone(lock, FSlots[FTaken++ % FSlots.size()]);
        if (FTaken == FQueued || FSlots[FTaken % FSlots.size()].Ordinal != ordinal)
            return nullptr;
        Slot& slot = FSlots[FTaken++ % FSlots.size()];
        return waitDone(lock, slot) ? &slot.Guess : nullptr;
    }

private:
    enum class SlotState { Waiting, Running, Done, Taken };
    struct Slot {
        std::uint64_t Ordinal = 0;
        SlotState State = SlotState::Taken;
        ChunkGuess Guess;
    };

    // Waits for the slot's guess, guessing chunks behind it meanwhile; false for a guess not yet begun, which
    // then never is.
    bool waitDone(std::unique_lock<std::mutex>& lock, Slot& slot) {
        const bool begun = slot.State != SlotState::Waiting;
        while (begun && slot.State != SlotState::Done) {
            if (Slot* waiting = nextWaiting())
                run(lock, *waiting, FOwnInflater);
            else
                FChanged.wait(lock);
        }
        slot.State = SlotState::Taken;
        return begun;
    }

    Slot* nextWaiting() {
        for (std::uint64_t i = FTaken; i < FQueued; ++i)
            if (FSlots[i % FSlots.size()].State == SlotState::Waiting)
                return &FSlots[i % FSlots.size()];
        return nullptr;
    }

    void run(std::unique_lock<std::mutex>& lock, Slot& slot, RawInflate& inflater) {
        slot.State = SlotState::Running;
        ChunkGuess& made = slot.Guess;
        made.Read = made.CrcRight = made.Inflated = made.Ended = false;
        made.Output.clear();
        made.Trailer.clear();
        lock.unlock();
        try {
            if (inflater.Ready)
                guess(made, inflater, FBytesAt);
        } catch (...) {
            // The stream reads the chunk itself and meets the same fault.
            made.Read = false;
        }
        lock.lock();
        slot.State = SlotState::Done;
        FChanged.notify_all();
    }

    void work() {
        RawInflate inflater;
        std::unique_lock lock(FMutex);
        while (true) {
            Slot* next = nullptr;
            FChanged.wait(lock, [&] { return FStop || (next = nextWaiting()) != nullptr; });
            if (FStop)
                return;
            run(lock, *next, inflater);
        }
    }

    const FileBytesAt& FBytesAt;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<Slot> FSlots;
    std::uint64_t FQueued = 0, FTaken = 0;
    bool FStop = false;
    RawInflate FOwnInflater; // for the taking thread's guesses
    std::vector<std::jthread> FHelpers;
};

using ChunkType = std::array<std::uint8_t, 4>;

bool isType(const ChunkType& type, const char* name) {
    return std::memcmp(type.data(), name, type.size()) == 0;
}

// The chunk whose length field is at offset, and its type; none where it runs past the file.
std::optional<DataChunk> chunkAt(std::uint64_t offset, std::uint64_t fileSize, const FileBytesAt& bytesAt,
                                 ChunkType& type) {
    std::array<std::uint8_t, 8> head{};
    if (bytesAt(offset, head.data(), head.size()) != head.size())
        return std::nullopt;
    const std::uint32_t length = bigEndian(head.data());
    std::memcpy(type.data(), head.data() + 4, type.size());
    if (length > kLongestChunk || offset + 12 + length > fileSize)
        return std::nullopt;
    return DataChunk{offset, length};
}

} // namespace

std::optional<TBitmap> ReadPlainPngRows(std::int32_t width, std::int32_t height, TPixelFormat format,
                                        std::uint64_t fileSize, const FileBytesAt& bytesAt,
                                        const FileProgress& progress) {
    TBitmap picture = TBitmap::Uninitialised(width, height, format);
    RowFiller rows(picture);
    Inflater inflater;
    std::vector<std::uint8_t> block(kBlock);
    std::uint64_t offset = kSignatureBytes;
    bool inData = false;
    // The chunks after the one the rows are at are looked up ahead and guessed at on other cores, as long as
    // the stream keeps standing at a boundary between chunks.
    std::optional<ChunkGuesser> guesser;
    // Pictures read side by side share the cores.
    const unsigned threads = std::clamp(CoresForThisThread(), 1u, kMostGuessingThreads + 1) - 1;
    bool guessing = threads > 0;
    std::uint64_t ordinal = 0, aheadOrdinal = 1, aheadOffset = 0;
    const auto lookAhead = [&] {
        while (guessing && guesser->HasRoom()) {
            ChunkType type{};
            const std::optional<DataChunk> chunk = chunkAt(aheadOffset, fileSize, bytesAt, type);
            if (!chunk || !isType(type, "IDAT")) {
                guessing = false;
                return;
            }
            if (chunk->Length > 0 && chunk->Length <= kMostGuessedChunk)
                guesser->Add(aheadOrdinal, *chunk);
            ++aheadOrdinal;
            aheadOffset += 12 + std::uint64_t{chunk->Length};
        }
    };
    while (true) {
        ChunkType type{};
        const std::optional<DataChunk> chunk = chunkAt(offset, fileSize, bytesAt, type);
        if (!chunk)
            return std::nullopt;
        const std::uint32_t length = chunk->Length;
        const bool idat = isType(type, "IDAT");
        if (!idat && !inData) {
            offset += 12 + std::uint64_t{length};
            continue;
        }
        if (!idat) {
            std::array<std::uint8_t, 4> crc{};
            if (length != 0 || offset + 12 != fileSize || !isType(type, "IEND") ||
                bytesAt(offset + 8, crc.data(), crc.size()) != crc.size() ||
                bigEndian(crc.data()) != crc32_z(0, type.data(), type.size()) || !inflater.Complete() || !rows.Full())
                return std::nullopt;
            return picture;
        }
        inData = true;
        const ChunkGuess* guessed = guesser && ordinal > 0 ? guesser->Take(ordinal) : nullptr;
        ++ordinal;
        if (guesser)
            lookAhead();
        if (guessed != nullptr && guessed->Read && !guessed->CrcRight)
            return std::nullopt;
        if (guessed != nullptr && guessed->Read && guessed->Inflated && inflater.AtByteBoundary()) {
            if (!inflater.Join(guessed->Output, guessed->Adler, guessed->Ended, guessed->Trailer, rows))
                return std::nullopt;
            if (progress)
                progress(static_cast<std::uint64_t>(rows.RowsDone()), static_cast<std::uint64_t>(height));
        } else {
            uLong crc = crc32_z(0, type.data(), type.size());
            for (std::uint32_t done = 0; done < length;) {
                const auto part = static_cast<std::size_t>(std::min<std::uint32_t>(length - done, kBlock));
                if (bytesAt(offset + 8 + done, block.data(), part) != part)
                    return std::nullopt;
                crc = crc32_z(crc, block.data(), part);
                if (!inflater.Feed(block.data(), part, rows))
                    return std::nullopt;
                done += static_cast<std::uint32_t>(part);
                if (progress)
                    progress(static_cast<std::uint64_t>(rows.RowsDone()), static_cast<std::uint64_t>(height));
            }
            std::array<std::uint8_t, 4> stored{};
            if (bytesAt(offset + 8 + length, stored.data(), stored.size()) != stored.size() ||
                bigEndian(stored.data()) != crc)
                return std::nullopt;
            // A stream that does not stop at a boundary here was not packed in pieces: no more guesses.
            if (length > 0 && !inflater.AtByteBoundary())
                guessing = false;
        }
        // Past the first chunk, where the stream stands at a boundary, the chunks behind are worth guessing.
        if (ordinal == 1 && guessing && inflater.AtByteBoundary() && std::uint64_t{length} * 2 < fileSize) {
            guesser.emplace(bytesAt, threads);
            aheadOffset = offset + 12 + std::uint64_t{length};
            lookAhead();
        }
        offset += 12 + std::uint64_t{length};
    }
}
