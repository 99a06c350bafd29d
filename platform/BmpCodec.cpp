#include "platform/BmpCodec.h"

#include "platform/AtomicFile.h"
#include "platform/InputFile.h"
#include "platform/PixtarnError.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kLargestInfoHeader = 124;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
// The info header with colour and alpha masks that our writer uses for pictures with alpha.
constexpr std::size_t kV4InfoHeaderSize = 108;

std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::int32_t i32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(u32(p));
}

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// Where the pixel rows are and how a 32-bit pixel's bytes map to blue, green, red and the fourth byte.
struct BmpLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool topDown = false;
    TPixelFormat format = TPixelFormat::pf24bit;
    std::uint64_t pixelOffset = 0;
    std::size_t fileStride = 0;
    std::array<int, 4> byteOf{0, 1, 2, 3}; // source byte of blue, green, red, fourth
    bool needsReorder = false;
    bool alpha = false; // the file declares its fourth byte as alpha
};

int wholeByteIndex(std::uint32_t mask) {
    for (int i = 0; i < 4; ++i)
        if (mask == (0xFFu << (8 * i)))
            return i;
    return -1;
}

BmpLayout parseHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
    if (fileSize < kFileHeaderSize + 4 || head.size() < kFileHeaderSize + 4)
        throw PixtarnError("Die Datei ist zu kurz für eine BMP-Datei");
    if (head[0] != 'B' || head[1] != 'M')
        throw PixtarnError("Die Datei ist keine BMP-Datei: Die Kennung „BM“ fehlt");
    const std::uint32_t infoSize = u32(&head[14]);
    if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
        throw PixtarnError("BMP-Dateien mit einem Infokopf von " + std::to_string(infoSize) +
                           " Byte werden nicht unterstützt");
    if (fileSize < kFileHeaderSize + infoSize || head.size() < kFileHeaderSize + infoSize)
        throw PixtarnError("Die BMP-Datei ist unvollständig: Der Infokopf fehlt");

    BmpLayout layout;
    const std::uint16_t bitCount = u16(&head[28]);
    const std::uint32_t compression = u32(&head[30]);
    if (bitCount != 24 && bitCount != 32)
        throw PixtarnError("BMP-Dateien mit " + std::to_string(bitCount) +
                           " Bit pro Pixel werden nicht unterstützt, nur 24 und 32 Bit");
    layout.format = bitCount == 32 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;

    std::uint64_t headersEnd = kFileHeaderSize + infoSize;
    // The alpha mask is a field of the V3, V4 and V5 headers. BI_ALPHABITFIELDS, which puts it after the short
    // header, is refused with the compressed kinds: hardly any program writes or reads it.
    const bool hasAlphaMask = bitCount == 32 && infoSize >= 56;
    if (compression == kBiBitfields && bitCount == 32) {
        if (infoSize == kInfoHeaderSize)
            headersEnd += 12; // the three masks follow the short header
        if (fileSize < headersEnd || head.size() < 54 + 12)
            throw PixtarnError("Die BMP-Datei ist unvollständig: Die Farbmasken fehlen");
        const int red = wholeByteIndex(u32(&head[54]));
        const int green = wholeByteIndex(u32(&head[58]));
        const int blue = wholeByteIndex(u32(&head[62]));
        if (red < 0 || green < 0 || blue < 0 || red == green || red == blue || green == blue)
            throw PixtarnError("Die Farbmasken dieser BMP-Datei werden nicht unterstützt");
        layout.byteOf = {blue, green, red, 6 - red - green - blue};
        layout.needsReorder = layout.byteOf != std::array<int, 4>{0, 1, 2, 3};
    } else if (compression != kBiRgb) {
        throw PixtarnError("Komprimierte BMP-Dateien werden nicht unterstützt");
    }
    // Without a mask naming it as alpha, the fourth byte is unused: mostly 0, which as alpha would hide the picture.
    layout.alpha = hasAlphaMask && u32(&head[66]) == (0xFFu << (8 * layout.byteOf[3]));

    const std::int32_t width = i32(&head[18]);
    const std::int32_t height = i32(&head[22]);
    if (width <= 0)
        throw PixtarnError("Die BMP-Datei ist beschädigt: Sie nennt eine Breite von " + std::to_string(width) +
                           " Pixeln");
    if (height == 0 || height == INT32_MIN)
        throw PixtarnError("Die BMP-Datei ist beschädigt: Sie nennt eine Höhe von " + std::to_string(height) +
                           " Pixeln");
    layout.width = width;
    layout.topDown = height < 0;
    layout.height = layout.topDown ? -height : height;

    layout.pixelOffset = u32(&head[10]);
    if (layout.pixelOffset < headersEnd)
        throw PixtarnError("Die BMP-Datei ist beschädigt: Die Bilddaten beginnen im Dateikopf");
    layout.fileStride = TBitmap::StrideFor(width, layout.format);
    const std::uint64_t available = fileSize > layout.pixelOffset ? fileSize - layout.pixelOffset : 0;
    if (layout.fileStride > available / static_cast<std::uint64_t>(layout.height))
        throw PixtarnError("Die BMP-Datei ist unvollständig: Die Bilddaten fehlen ganz oder zum Teil");
    TBitmap::CheckSize(width, layout.height);
    return layout;
}

using BlockReader = std::function<void(std::uint64_t offset, std::uint8_t* into, std::size_t size)>;

// Rows are saved through a block of about this size.
constexpr std::size_t kSaveBlockBytes = std::size_t{1} << 18;

// Rows are read in blocks of about this size straight into the picture: few reads whatever the shape,
// and each block is still in the cache when its rows are put in order.
constexpr std::size_t kReadBlockBytes = std::size_t{1} << 20;

// Narrow rows are swapped as fixed-size values: a general copy per row of a picture one pixel wide
// costs more than reading it.
template <std::size_t Stride> void reverseNarrowRows(std::uint8_t* block, std::size_t rows) {
    for (std::size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        std::array<std::uint8_t, Stride> upper;
        std::memcpy(upper.data(), block + top * Stride, Stride);
        std::memcpy(block + top * Stride, block + bottom * Stride, Stride);
        std::memcpy(block + bottom * Stride, upper.data(), Stride);
    }
}

// Rows up to this long are narrow.
constexpr std::size_t kNarrowStride = 16;

void reverseRows(std::uint8_t* block, std::size_t rows, std::size_t stride) {
    static constexpr std::array<void (*)(std::uint8_t*, std::size_t), kNarrowStride / 4> narrow{
        reverseNarrowRows<4>, reverseNarrowRows<8>, reverseNarrowRows<12>, reverseNarrowRows<16>};
    if (stride <= kNarrowStride) {
        narrow[stride / 4 - 1](block, rows);
        return;
    }
    // Rows change places through a small buffer, so a row of millions of pixels needs no copy of its size.
    std::array<std::uint8_t, std::size_t{1} << 14> spare;
    for (std::size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        for (std::size_t at = 0; at < stride; at += spare.size()) {
            const std::size_t part = std::min(spare.size(), stride - at);
            std::memcpy(spare.data(), block + top * stride + at, part);
            std::memcpy(block + top * stride + at, block + bottom * stride + at, part);
            std::memcpy(block + bottom * stride + at, spare.data(), part);
        }
    }
}

void reorderChannels(const BmpLayout& layout, std::uint8_t* block, std::size_t bytes) {
    for (std::uint8_t* p = block; p < block + bytes; p += 4) {
        const std::array<std::uint8_t, 4> source{p[0], p[1], p[2], p[3]};
        for (std::size_t i = 0; i < 4; ++i)
            p[i] = source[static_cast<std::size_t>(layout.byteOf[i])];
    }
}

// Blue, green, red of each four-byte pixel in the file's order. Four-byte moves are cheaper than three-byte
// ones: each surplus byte lands on the next pixel's place, which is written right after.
void keepColours(const std::uint8_t* from, std::int32_t width, std::uint8_t* to) {
    for (std::int32_t x = 0; x + 1 < width; ++x, from += 4, to += 3)
        std::memcpy(to, from, 4);
    std::memcpy(to, from, 3);
}

void reorderColours(const BmpLayout& layout, const std::uint8_t* from, std::int32_t width, std::uint8_t* to) {
    const auto blue = static_cast<std::size_t>(layout.byteOf[0]);
    const auto green = static_cast<std::size_t>(layout.byteOf[1]);
    const auto red = static_cast<std::size_t>(layout.byteOf[2]);
    for (std::int32_t x = 0; x < width; ++x, from += 4, to += 3) {
        to[0] = from[blue];
        to[1] = from[green];
        to[2] = from[red];
    }
}

// Blocks of file rows pass through a small buffer into a 24-bit picture, so the four-byte pixels are never
// held whole: the picture is all the memory the reading needs.
constexpr std::size_t kColourBlockBytes = std::size_t{1} << 18;

TBitmap decodeColours(const BmpLayout& layout, const BlockReader& read) {
    TBitmap picture = TBitmap::Uninitialised(layout.width, layout.height, TPixelFormat::pf24bit);
    const auto height = static_cast<std::size_t>(layout.height);
    const std::size_t rowBytes = static_cast<std::size_t>(layout.width) * 3;
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, kColourBlockBytes / layout.fileStride);
    std::vector<std::uint8_t> block(std::min(rowsPerBlock, height) * layout.fileStride);
    for (std::size_t first = 0; first < height; first += rowsPerBlock) {
        const std::size_t rows = std::min(rowsPerBlock, height - first);
        read(layout.pixelOffset + first * layout.fileStride, block.data(), rows * layout.fileStride);
        for (std::size_t r = 0; r < rows; ++r) {
            const std::size_t fileRow = first + r;
            std::uint8_t* to = picture.Row(static_cast<std::int32_t>(layout.topDown ? fileRow : height - 1 - fileRow));
            const std::uint8_t* from = block.data() + r * layout.fileStride;
            if (layout.needsReorder)
                reorderColours(layout, from, layout.width, to);
            else
                keepColours(from, layout.width, to);
            std::memset(to + rowBytes, 0, picture.Stride() - rowBytes);
        }
    }
    return picture;
}

TBitmap decode(const BmpLayout& layout, const BlockReader& read, FourthByte fourth) {
    if (layout.format == TPixelFormat::pf32bit &&
        (fourth == FourthByte::Drop || (fourth == FourthByte::KeepAlpha && !layout.alpha)))
        return decodeColours(layout, read);
    TBitmap picture = TBitmap::Uninitialised(layout.width, layout.height, layout.format);
    picture.SetHasAlpha(layout.alpha);
    // The picture's rows are padded exactly as the file's, so a block of file rows lands in one piece.
    const std::size_t stride = picture.Stride();
    const auto height = static_cast<std::size_t>(layout.height);
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, kReadBlockBytes / stride);
    for (std::size_t first = 0; first < height; first += rowsPerBlock) {
        const std::size_t rows = std::min(rowsPerBlock, height - first);
        // A bottom-up file's rows first .. first + rows - 1 are the picture's rows counted from the bottom.
        const std::size_t top = layout.topDown ? first : height - first - rows;
        std::uint8_t* block = picture.Row(static_cast<std::int32_t>(top));
        read(layout.pixelOffset + first * stride, block, rows * stride);
        if (!layout.topDown)
            reverseRows(block, rows, stride);
        if (layout.needsReorder)
            reorderChannels(layout, block, rows * stride);
    }
    return picture;
}

// The short info header as it always was; a picture with alpha gets the V4 header, whose masks name the fourth
// byte as alpha, so reading the file back keeps it.
std::vector<std::uint8_t> headerFor(std::int32_t width, std::int32_t height, TPixelFormat format, bool alpha) {
    if (width <= 0 || height <= 0)
        throw PixtarnError("Ein leeres Bild kann nicht als BMP-Datei gespeichert werden");
    alpha = alpha && format == TPixelFormat::pf32bit;
    const std::size_t pixelBytes = TBitmap::StrideFor(width, format) * static_cast<std::size_t>(height);
    const std::size_t infoSize = alpha ? kV4InfoHeaderSize : kInfoHeaderSize;
    const std::size_t headersSize = kFileHeaderSize + infoSize;
    std::vector<std::uint8_t> header(headersSize);
    header[0] = 'B';
    header[1] = 'M';
    put32(&header[2], static_cast<std::uint32_t>(headersSize + pixelBytes));
    put32(&header[10], static_cast<std::uint32_t>(headersSize));
    put32(&header[14], static_cast<std::uint32_t>(infoSize));
    put32(&header[18], static_cast<std::uint32_t>(width));
    put32(&header[22], static_cast<std::uint32_t>(height));
    put16(&header[26], 1);
    put16(&header[28], static_cast<std::uint32_t>(format));
    put32(&header[34], static_cast<std::uint32_t>(pixelBytes));
    put32(&header[38], 3780); // 96 dots per inch
    put32(&header[42], 3780);
    if (alpha) {
        put32(&header[30], kBiBitfields);
        put32(&header[54], 0x00FF0000); // red, green, blue, alpha: the bytes in the program's order
        put32(&header[58], 0x0000FF00);
        put32(&header[62], 0x000000FF);
        put32(&header[66], 0xFF000000);
        put32(&header[70], 0x73524742); // colour space "sRGB"
    }
    return header;
}

std::vector<std::uint8_t> headerFor(const TBitmap& picture) {
    return headerFor(picture.Width(), picture.Height(), picture.PixelFormat(), picture.HasAlpha());
}

// Row bytes with the padding zeroed, so saved files do not carry stale memory.
void paddedRow(const TBitmap& picture, std::int32_t y, std::uint8_t* into) {
    const std::size_t rowBytes = static_cast<std::size_t>(picture.Width()) * picture.BytesPerPixel();
    std::memcpy(into, picture.Row(y), rowBytes);
    std::memset(into + rowBytes, 0, picture.Stride() - rowBytes);
}

BmpLayout layoutInBytes(std::span<const std::uint8_t> bytes) {
    return parseHeader(bytes.first(std::min(bytes.size(), kFileHeaderSize + kLargestInfoHeader)), bytes.size());
}

BmpLayout layoutInFile(const InputFile& file) {
    std::array<std::uint8_t, kFileHeaderSize + kLargestInfoHeader> head{};
    const std::size_t got = file.ReadAt(0, head.data(), head.size());
    return parseHeader(std::span<const std::uint8_t>(head.data(), got), file.Size());
}

} // namespace

TBitmap DecodeBmp(std::span<const std::uint8_t> bytes, FourthByte fourth) {
    const BmpLayout layout = layoutInBytes(bytes);
    return decode(
        layout,
        [&](std::uint64_t offset, std::uint8_t* into, std::size_t size) {
            std::memcpy(into, bytes.data() + offset, size);
        },
        fourth);
}

TBitmap LoadBmpFile(const std::string& path, FourthByte fourth) {
    InputFile file(path);
    const BmpLayout layout = layoutInFile(file);
    return decode(
        layout,
        [&](std::uint64_t offset, std::uint8_t* into, std::size_t size) { file.ReadExactly(offset, into, size); },
        fourth);
}

std::optional<PixelRows> BmpRowsInPlace(std::span<const std::uint8_t> bytes) {
    const BmpLayout layout = layoutInBytes(bytes);
    if (layout.needsReorder)
        return std::nullopt;
    const auto stride = static_cast<std::ptrdiff_t>(layout.fileStride);
    const std::uint8_t* first = bytes.data() + layout.pixelOffset;
    PixelRows rows{first, stride, layout.width, layout.height, layout.format};
    if (!layout.topDown) {
        rows.Top = first + static_cast<std::ptrdiff_t>(layout.height - 1) * stride;
        rows.Step = -stride;
    }
    return rows;
}

BmpDimensions BmpDimensionsOf(std::span<const std::uint8_t> bytes) {
    const BmpLayout layout = layoutInBytes(bytes);
    return {layout.width, layout.height};
}

BmpDimensions ReadBmpDimensions(const std::string& path) {
    const BmpLayout layout = layoutInFile(InputFile(path));
    return {layout.width, layout.height};
}

std::vector<std::uint8_t> EncodeBmp(const TBitmap& picture) {
    const auto header = headerFor(picture);
    std::vector<std::uint8_t> bytes(header.size() + picture.ByteCount());
    std::memcpy(bytes.data(), header.data(), header.size());
    std::uint8_t* out = bytes.data() + header.size();
    for (std::int32_t y = picture.Height() - 1; y >= 0; --y, out += picture.Stride())
        paddedRow(picture, y, out);
    return bytes;
}

void SaveBmpFile(const TBitmap& picture, const std::string& path) {
    const std::size_t stride = picture.Stride();
    const auto bytesPerPixel = static_cast<std::size_t>(picture.BytesPerPixel());
    SaveBmpRows(path, picture.Width(), picture.Height(), picture.PixelFormat(), picture.HasAlpha(),
                [&](const RowPiece& piece, std::uint8_t* into) {
                    const auto count = static_cast<std::size_t>(piece.Count);
                    if (stride <= kNarrowStride) {
                        // The picture's rows are padded as the file's: narrow ones go in one copy, then turned.
                        std::memcpy(into, picture.Row(piece.Y - piece.Count + 1), count * stride);
                        reverseRows(into, count, stride);
                        return;
                    }
                    const std::size_t bytes = static_cast<std::size_t>(piece.Columns) * bytesPerPixel;
                    const std::size_t from = static_cast<std::size_t>(piece.X) * bytesPerPixel;
                    for (std::size_t i = 0; i < count; ++i, into += stride)
                        std::memcpy(into, picture.Row(piece.Y - static_cast<std::int32_t>(i)) + from, bytes);
                });
}

void SaveBmpRows(const std::string& path, std::int32_t width, std::int32_t height, TPixelFormat format, bool alpha,
                 const std::function<void(const RowPiece&, std::uint8_t*)>& fillRows) {
    const auto header = headerFor(width, height, format, alpha);
    const std::size_t stride = TBitmap::StrideFor(width, format);
    const auto bytesPerPixel = static_cast<std::size_t>(BytesPerPixelOf(format));
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
    AtomicFile file(path);
    file.Write(header.data(), header.size());
    // Blocks small enough to stay in the processor's cache from filling to writing; each costs two system calls
    // at most, so the shape hardly matters. A row larger than a block goes in pieces of one, so a picture one row
    // high needs no copy of itself. The padding is zeroed, so saved files do not carry stale memory.
    const auto rowsPerBlock = static_cast<std::int32_t>(
        std::clamp<std::size_t>(kSaveBlockBytes / stride, 1, static_cast<std::size_t>(height)));
    const bool inPieces = stride > kSaveBlockBytes;
    const auto columnsPerPiece = static_cast<std::int32_t>(kSaveBlockBytes / bytesPerPixel);
    std::vector<std::uint8_t> block(inPieces ? kSaveBlockBytes + 3 : static_cast<std::size_t>(rowsPerBlock) * stride);
    for (std::int32_t y = height - 1; y >= 0; y -= rowsPerBlock) {
        const std::int32_t rows = std::min(rowsPerBlock, y + 1);
        if (!inPieces) {
            fillRows(RowPiece{y, rows, 0, width}, block.data());
            ZeroRowPadding(block.data(), stride, rowBytes, static_cast<std::size_t>(rows));
            file.Write(block.data(), static_cast<std::size_t>(rows) * stride);
            continue;
        }
        for (std::int32_t x = 0; x < width; x += columnsPerPiece) {
            const std::int32_t columns = std::min(columnsPerPiece, width - x);
            fillRows(RowPiece{y, 1, x, columns}, block.data());
            std::size_t bytes = static_cast<std::size_t>(columns) * bytesPerPixel;
            if (x + columns == width) {
                std::memset(block.data() + bytes, 0, stride - rowBytes);
                bytes += stride - rowBytes;
            }
            file.Write(block.data(), bytes);
        }
    }
    file.Commit();
}

struct BmpFileRows::Layout : BmpLayout {};

BmpFileRows::BmpFileRows(const std::string& path)
    : FFile(path), FLayout(std::make_unique<Layout>(Layout{layoutInFile(FFile)})) {}

BmpFileRows::~BmpFileRows() = default;

std::int32_t BmpFileRows::Width() const {
    return FLayout->width;
}

std::int32_t BmpFileRows::Height() const {
    return FLayout->height;
}

TPixelFormat BmpFileRows::Format() const {
    return FLayout->format;
}

bool BmpFileRows::HasAlpha() const {
    return FLayout->alpha;
}

void BmpFileRows::ReadRows(const RowPiece& piece, std::uint8_t* into) const {
    const auto stride = FLayout->fileStride;
    const auto rows = static_cast<std::size_t>(piece.Count);
    // Rows y down to y - count + 1 lie together in the file, in this order when it is stored bottom-up.
    const auto firstInFile =
        static_cast<std::uint64_t>(FLayout->topDown ? piece.Y - piece.Count + 1 : FLayout->height - 1 - piece.Y);
    const std::uint64_t start = FLayout->pixelOffset + firstInFile * stride;
    if (piece.X > 0 || piece.Columns < FLayout->width) {
        const auto bytesPerPixel = static_cast<std::size_t>(BytesPerPixelOf(FLayout->format));
        const std::size_t bytes = static_cast<std::size_t>(piece.Columns) * bytesPerPixel;
        FFile.ReadExactly(start + static_cast<std::uint64_t>(piece.X) * bytesPerPixel, into, bytes);
        if (FLayout->needsReorder)
            reorderChannels(*FLayout, into, bytes);
        return;
    }
    FFile.ReadExactly(start, into, rows * stride);
    if (FLayout->topDown)
        reverseRows(into, rows, stride);
    if (FLayout->needsReorder)
        reorderChannels(*FLayout, into, rows * stride);
}
