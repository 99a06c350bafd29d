#include "platform/TBitmap.h"

#include "platform/PixtarnError.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <sys/mman.h>
#include <utility>

namespace {

// Whole pictures are backed by huge pages where the system offers them: a 36 MB picture otherwise costs some
// 9000 page faults, which take longer than most of what is done with it.
constexpr std::size_t kHugePageWorthy = std::size_t{4} << 20;
// madvise wants a start address on a page boundary, which new does not promise.
constexpr std::uintptr_t kPageSize = 4096;

// Left uninitialised: whoever asks writes every byte. Null when the memory is not there.
std::shared_ptr<std::uint8_t[]> pixelBlock(std::size_t bytes) {
    std::shared_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[bytes]);
    if (block && bytes >= kHugePageWorthy) {
        const auto start = reinterpret_cast<std::uintptr_t>(block.get());
        // The start is rounded up and the end down, so the hint covers only whole pages inside the
        // block: a start of 0x1010 gives 0x2000.
        const auto begin = (start + kPageSize - 1) & ~(kPageSize - 1);
        const auto end = (start + bytes) & ~(kPageSize - 1);
        if (end > begin)
            ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // only a hint: failure is harmless
    }
    return block;
}

template <std::size_t Padding> void zeroPadding(std::uint8_t* at, std::size_t stride, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, at += stride)
        std::memset(at, 0, Padding);
}

// Rows of one word (a picture one or two pixels wide): the padding cleared by masking the words, many at a time.
template <typename Word> void maskPadding(std::uint8_t* rows, std::size_t rowBytes, std::size_t count) {
    std::array<std::uint8_t, sizeof(Word)> keepBytes{};
    std::fill(keepBytes.begin(), keepBytes.begin() + static_cast<std::ptrdiff_t>(rowBytes), std::uint8_t{0xFF});
    Word keep;
    std::memcpy(&keep, keepBytes.data(), sizeof keep);
    for (std::size_t i = 0; i < count; ++i, rows += sizeof(Word)) {
        Word row;
        std::memcpy(&row, rows, sizeof row);
        row &= keep;
        std::memcpy(rows, &row, sizeof row);
    }
}

} // namespace

// Takes 64-bit sides so that a size too large for the 32-bit members can still be refused rather
// than cut off.
void TBitmap::CheckSize(std::int64_t width, std::int64_t height) {
    if (width < 0 || height < 0)
        throw PixtarnError("Breite und Höhe eines Bildes dürfen nicht negativ sein");
    // The sides are tested first: with both at most INT32_MAX, the product stays below 2^62 and
    // cannot overflow.
    if (width > INT32_MAX || height > INT32_MAX ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPicturePixels)
        throw PixtarnError("Das Bild ist mit " + std::to_string(width) + " × " + std::to_string(height) +
                           " Pixeln zu groß; erlaubt sind höchstens " + std::to_string(kMaxPicturePixels) + " Pixel");
}

// Rounds the row up to a multiple of four bytes: 5 pixels of 3 bytes make 15, and (15 + 3) & ~3 is
// 16.
std::size_t TBitmap::StrideFor(std::int32_t width, TPixelFormat format) {
    const auto bytesPerPixel = static_cast<std::size_t>(BytesPerPixelOf(format));
    return (static_cast<std::size_t>(width) * bytesPerPixel + 3) & ~std::size_t{3};
}

void ZeroRowPadding(std::uint8_t* rows, std::size_t stride, std::size_t rowBytes, std::size_t count) {
    static constexpr void (*kZero[])(std::uint8_t*, std::size_t, std::size_t){zeroPadding<1>, zeroPadding<2>,
                                                                              zeroPadding<3>};
    if (stride == rowBytes)
        return;
    if (stride == 4)
        maskPadding<std::uint32_t>(rows, rowBytes, count);
    else if (stride == 8)
        maskPadding<std::uint64_t>(rows, rowBytes, count);
    else
        kZero[stride - rowBytes - 1](rows + rowBytes, stride, count);
}

// Starts out white; the 0xFF fill covers the row padding too.
TBitmap::TBitmap(std::int32_t width, std::int32_t height, TPixelFormat format) {
    allocate(width, height, format);
    if (FPixels)
        std::memset(Bits(), 0xFF, ByteCount());
    // The fourth byte starts at 0, as it mostly comes in 32-bit files.
    if (FFormat == TPixelFormat::pf32bit)
        for (std::int32_t y = 0; y < FHeight; ++y)
            for (std::int32_t x = 0; x < FWidth; ++x)
                Row(y)[x * 4 + 3] = 0;
}

// For callers that overwrite everything: pixels and row padding hold indeterminate values until
// written.
TBitmap TBitmap::Uninitialised(std::int32_t width, std::int32_t height, TPixelFormat format) {
    TBitmap picture;
    picture.allocate(width, height, format);
    return picture;
}

// The members are set only after the last step that can throw, so on failure the picture keeps its
// old size and pixels. With 0 bytes the size is still recorded, but FPixels becomes null.
void TBitmap::allocate(std::int32_t width, std::int32_t height, TPixelFormat format) {
    CheckSize(width, height);
    const std::size_t stride = StrideFor(width, format);
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    std::shared_ptr<std::uint8_t[]> pixels;
    if (bytes > 0) {
        pixels = pixelBlock(bytes);
        if (!pixels)
            throw PixtarnError("Für ein Bild von " + std::to_string(width) + " × " + std::to_string(height) +
                               " Pixeln ist nicht genug Speicher frei");
    }
    FWidth = width;
    FHeight = height;
    FFormat = format;
    FStride = stride;
    FPixels = std::move(pixels);
}

TBitmap::TBitmap(const TBitmap& other)
    : FWidth(other.FWidth), FHeight(other.FHeight), FFormat(other.FFormat), FStride(other.FStride),
      FAlpha(other.FAlpha), FPixels(other.FPixels) {}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this != &other) {
        TBitmap copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Needs a picture that has pixel memory, as memcpy reads from FPixels. Other owners keep the old
// block, and if memory runs out this picture still shares it.
void TBitmap::detach() {
    std::shared_ptr<std::uint8_t[]> own = pixelBlock(ByteCount());
    if (!own)
        throw PixtarnError("Für eine Kopie des Bildes ist nicht genug Speicher frei");
    std::memcpy(own.get(), FPixels.get(), ByteCount());
    FPixels = std::move(own);
}

TBitmap::TBitmap(TBitmap&& other) noexcept {
    *this = std::move(other);
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
    FWidth = std::exchange(other.FWidth, 0);
    FHeight = std::exchange(other.FHeight, 0);
    FFormat = std::exchange(other.FFormat, TPixelFormat::pf24bit);
    FStride = std::exchange(other.FStride, 0);
    FAlpha = std::exchange(other.FAlpha, false);
    FPixels = std::move(other.FPixels);
    return *this;
}

TColor TBitmap::Pixel(std::int32_t x, std::int32_t y) const {
    const std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * BytesPerPixel();
    return RGB(p[2], p[1], p[0]);
}

void TBitmap::SetPixel(std::int32_t x, std::int32_t y, TColor colour) {
    std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * BytesPerPixel();
    p[0] = GetBValue(colour);
    p[1] = GetGValue(colour);
    p[2] = GetRValue(colour);
}

void TBitmap::FillRect(const TRect& rect, TColor colour) {
    const TColor plain = ColorToRGB(colour);
    // Right and Bottom are exclusive. On a picture 10 wide, a rectangle from -3 to 4 is clipped to
    // columns 0 to 3; one wholly outside ends with left >= right or top >= bottom and draws
    // nothing.
    const std::int32_t left = std::max(rect.Left, 0);
    const std::int32_t top = std::max(rect.Top, 0);
    const std::int32_t right = std::min(rect.Right, FWidth);
    const std::int32_t bottom = std::min(rect.Bottom, FHeight);
    if (left >= right || top >= bottom)
        return;
    const int bpp = BytesPerPixel();
    std::uint8_t* first = Row(top) + static_cast<std::size_t>(left) * bpp;
    for (std::int32_t x = left; x < right; ++x) {
        std::uint8_t* p = first + static_cast<std::size_t>(x - left) * bpp;
        p[0] = GetBValue(plain);
        p[1] = GetGValue(plain);
        p[2] = GetRValue(plain);
    }
    const std::size_t span = static_cast<std::size_t>(right - left) * bpp;
    for (std::int32_t y = top + 1; y < bottom; ++y)
        std::memcpy(Row(y) + static_cast<std::size_t>(left) * bpp, first, span);
}

void TBitmap::ConvertTo24Bit() {
    if (FFormat == TPixelFormat::pf24bit)
        return;
    TBitmap converted;
    converted.allocate(FWidth, FHeight, TPixelFormat::pf24bit);
    // Steps four bytes in the source for three in the target, which drops the fourth byte.
    for (std::int32_t y = 0; FWidth > 0 && y < FHeight; ++y) {
        const std::uint8_t* from = std::as_const(*this).Row(y); // reading must not unshare the pixels
        std::uint8_t* to = converted.Row(y);
        for (std::int32_t x = 0; x < FWidth; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
        // allocate does not clear the padding, so it is zeroed here: at width 5 the stride is 16
        // and one byte remains after the 15 of colour.
        std::memset(converted.Row(y) + static_cast<std::size_t>(FWidth) * 3, 0,
                    converted.FStride - static_cast<std::size_t>(FWidth) * 3);
    }
    *this = std::move(converted);
}

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
    if (width == FWidth && height == FHeight)
        return;
    TBitmap resized(width, height, FFormat);
    resized.FAlpha = FAlpha;
    const std::int32_t keptRows = std::min(height, FHeight);
    const std::size_t keptBytes = static_cast<std::size_t>(std::min(width, FWidth)) * BytesPerPixel();
    // A picture without columns has no pixel memory, and memcpy must not see a null pointer.
    for (std::int32_t y = 0; keptBytes > 0 && y < keptRows; ++y)
        std::memcpy(resized.Row(y), std::as_const(*this).Row(y), keptBytes);
    *this = std::move(resized);
}

bool TBitmap::SamePixels(const TBitmap& other) const {
    if (FWidth != other.FWidth || FHeight != other.FHeight || FFormat != other.FFormat)
        return false;
    // Copies that still share a block need no comparison; two pictures without pixel memory also
    // match here, both pointers being null.
    if (FPixels == other.FPixels)
        return true;
    // Padding is left out because it may hold anything: a 24-bit row of 5 pixels compares 15 of
    // its 16 bytes. The fourth byte of 32-bit pixels does count.
    const std::size_t rowBytes = static_cast<std::size_t>(FWidth) * BytesPerPixel();
    for (std::int32_t y = 0; rowBytes > 0 && y < FHeight; ++y)
        if (std::memcmp(Row(y), other.Row(y), rowBytes) != 0)
            return false;
    return true;
}
