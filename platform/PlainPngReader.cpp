#include "platform/PlainPngReader.h"

#include "platform/PngRowFilter.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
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
          FRowBytes(static_cast<std::size_t>(picture.Width()) * FStep) {}

    bool Take(const std::uint8_t* bytes, std::size_t count) {
        while (count > 0) {
            if (FY == FPicture.Height())
                return false;
            if (FRowBytes == FStep && !FFilterRead) {
                const std::size_t used = FStep == 3 ? takeColumn<3>(bytes, count) : takeColumn<4>(bytes, count);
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

    // Whole rows of one pixel in a tight loop: with nothing to the left, Sub adds nothing, Paeth and Up add the
    // value above, Average half of it. Returns the bytes used, or kBrokenRows for a filter type beyond 4.
    template <int Step> std::size_t takeColumn(const std::uint8_t* bytes, std::size_t count) {
        const std::size_t rows = std::min(count / (Step + 1), static_cast<std::size_t>(FPicture.Height() - FY));
        const std::size_t stride = FPicture.Stride();
        std::uint8_t* row = FPicture.Row(FY);
        std::array<std::uint8_t, Step> up{};
        if (FY > 0)
            std::memcpy(up.data(), row - stride, Step);
        for (std::size_t r = 0; r < rows; ++r, bytes += Step + 1, row += stride) {
            const std::uint8_t filter = bytes[0];
            if (filter > 4)
                return kBrokenRows;
            const bool fromAbove = FY + static_cast<std::int32_t>(r) > 0;
            for (std::size_t k = 0; k < Step; ++k) {
                const int above = fromAbove ? up[k] : 0;
                const int predicted = filter == 2 || filter == 4 ? above : filter == 3 ? above / 2 : 0;
                up[k] = static_cast<std::uint8_t>(bytes[1 + kFileChannel[k]] + predicted);
            }
            std::memcpy(row, up.data(), Step);
            std::memset(row + Step, 0, stride - Step);
        }
        FY += static_cast<std::int32_t>(rows);
        return rows * (Step + 1);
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
    std::int32_t FY = 0;
    std::size_t FFilled = 0, FPixelsDone = 0;
    int FFilter = 0;
    bool FFilterRead = false;
};

class Inflater {
public:
    Inflater() { FReady = inflateInit(&FStream) == Z_OK; }
    ~Inflater() {
        if (FReady)
            inflateEnd(&FStream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // False when the data is broken, runs on past the stream's end or past the rows.
    bool Feed(const std::uint8_t* data, std::size_t size, RowFiller& rows) {
        if (!FReady || (FEnded && size > 0))
            return false;
        FStream.next_in = const_cast<Bytef*>(data);
        FStream.avail_in = static_cast<uInt>(size);
        do {
            FStream.next_out = FOutput.data();
            FStream.avail_out = static_cast<uInt>(FOutput.size());
            const int result = inflate(&FStream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                return false;
            if (!rows.Take(FOutput.data(), FOutput.size() - FStream.avail_out))
                return false;
            if (result == Z_STREAM_END) {
                FEnded = true;
                return FStream.avail_in == 0;
            }
            if (result == Z_BUF_ERROR && FStream.avail_in == 0)
                return true;
        } while (FStream.avail_in > 0 || FStream.avail_out == 0);
        return true;
    }

    bool Ended() const { return FEnded; }

private:
    z_stream FStream{};
    bool FReady = false, FEnded = false;
    std::vector<std::uint8_t> FOutput = std::vector<std::uint8_t>(kBlock);
};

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
    while (true) {
        std::array<std::uint8_t, 8> head{};
        if (bytesAt(offset, head.data(), head.size()) != head.size())
            return std::nullopt;
        const std::uint32_t length = bigEndian(head.data());
        const bool idat = std::memcmp(head.data() + 4, "IDAT", 4) == 0;
        if (length > kLongestChunk || offset + 12 + length > fileSize)
            return std::nullopt;
        if (!idat && !inData) {
            offset += 12 + std::uint64_t{length};
            continue;
        }
        if (!idat) {
            const bool end = std::memcmp(head.data() + 4, "IEND", 4) == 0 && length == 0 && offset + 12 == fileSize;
            std::array<std::uint8_t, 4> crc{};
            if (!end || bytesAt(offset + 8, crc.data(), crc.size()) != crc.size() ||
                bigEndian(crc.data()) != crc32_z(0, head.data() + 4, 4) || !inflater.Ended() || !rows.Full())
                return std::nullopt;
            return picture;
        }
        inData = true;
        uLong crc = crc32_z(0, head.data() + 4, 4);
        for (std::uint32_t done = 0; done < length;) {
            const auto part = static_cast<std::size_t>(std::min<std::uint32_t>(length - done, kBlock));
            if (bytesAt(offset + 8 + done, block.data(), part) != part)
                return std::nullopt;
            crc = crc32_z(crc, block.data(), part);
            if (!inflater.Feed(block.data(), part, rows))
                return std::nullopt;
            if (progress)
                progress(static_cast<std::uint64_t>(rows.RowsDone()), static_cast<std::uint64_t>(height));
            done += static_cast<std::uint32_t>(part);
        }
        std::array<std::uint8_t, 4> stored{};
        if (bytesAt(offset + 8 + length, stored.data(), stored.size()) != stored.size() ||
            bigEndian(stored.data()) != crc)
            return std::nullopt;
        offset += 12 + std::uint64_t{length};
    }
}
