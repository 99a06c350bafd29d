#include "picturetools/UKBildbearbeitung.h"

#include "picturetools/ColumnsToRows.h"
#include "picturetools/GreyRow.h"
#include "platform/PixtarnError.h"
#include "platform/RandomGenerator.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Pictures made without white filling get their row padding zeroed, so no stale memory travels on.
void zeroPadding(TBitmap& picture) {
    const std::size_t rowBytes = static_cast<std::size_t>(picture.Width()) * 3;
    if (picture.Stride() == rowBytes)
        return;
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        std::memset(picture.Row(y) + rowBytes, 0, picture.Stride() - rowBytes);
}

// a + f (b - a) / width to the nearest integer, an exact half to the even one; 0 <= f < width.
std::uint8_t gradientChannel(std::int64_t a, std::int64_t b, std::int64_t f, std::int64_t width) {
    const std::int64_t numerator = a * (width - f) + b * f;
    std::int64_t level = numerator / width;
    const std::int64_t twiceRest = 2 * (numerator % width);
    if (twiceRest > width || (twiceRest == width && level % 2 == 1))
        ++level;
    return static_cast<std::uint8_t>(level);
}

// Random bytes are drawn a block at a time, whole columns (or, for very tall pictures, parts of one).
constexpr std::size_t kRandomBlockBytes = std::size_t{640} << 10;
// 64 columns are 192 bytes of each row, whole cache lines: a line filled in two blocks went out to memory and
// came back in between.
constexpr std::size_t kCacheLineColumns = 64;

} // namespace

TBitmap KBildbearbeitung::MakeGradient(TColor from, TColor to, const TRect& rect) {
    const std::int32_t firstColumn = std::max(rect.Left, 0);
    const std::int32_t firstRow = std::max(rect.Top, 0);
    const bool paintsEverything = firstColumn == 0 && firstRow == 0;
    TBitmap picture = paintsEverything ? TBitmap::Uninitialised(rect.Right, rect.Bottom, TPixelFormat::pf24bit)
                                       : TBitmap(rect.Right, rect.Bottom);
    const TColor start = ColorToRGB(from);
    const TColor end = ColorToRGB(to);
    const std::int64_t width = std::int64_t{rect.Right} - rect.Left;
    if (width == 0)
        throw EInvalidOp();
    if (firstColumn >= rect.Right || firstRow >= rect.Bottom)
        return picture;

    std::uint8_t* row = picture.Row(firstRow);
    for (std::int32_t x = firstColumn; x < rect.Right; ++x) {
        const std::int64_t f = std::int64_t{x} - rect.Left;
        std::uint8_t* pixel = row + static_cast<std::size_t>(x) * 3;
        pixel[0] = gradientChannel(GetBValue(start), GetBValue(end), f, width);
        pixel[1] = gradientChannel(GetGValue(start), GetGValue(end), f, width);
        pixel[2] = gradientChannel(GetRValue(start), GetRValue(end), f, width);
    }
    const std::size_t rowBytes = static_cast<std::size_t>(rect.Right) * 3;
    std::memset(row + rowBytes, 0, picture.Stride() - rowBytes);
    for (std::int32_t y = firstRow + 1; y < rect.Bottom; ++y)
        std::memcpy(picture.Row(y), row, picture.Stride());
    return picture;
}

TBitmap KBildbearbeitung::MakeRandomPicture(std::int32_t width, std::int32_t height) {
    TBitmap picture = TBitmap::Uninitialised(width, height, TPixelFormat::pf24bit);
    if (picture.Empty())
        return picture;
    const std::size_t columnBytes = static_cast<std::size_t>(height) * 3;
    const auto rowsPerBlock = static_cast<std::int32_t>(std::min(columnBytes, kRandomBlockBytes) / 3);
    std::size_t fittingColumns = kRandomBlockBytes / columnBytes;
    if (fittingColumns >= kCacheLineColumns)
        fittingColumns -= fittingColumns % kCacheLineColumns;
    const std::int32_t columnsPerBlock =
        rowsPerBlock < height ? 1 : static_cast<std::int32_t>(std::min<std::size_t>(fittingColumns, width));
    // ColumnsToRows reads up to 4 bytes past the last column.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(columnsPerBlock) * rowsPerBlock * 3 + 4);
    std::uint8_t* const pixels = picture.Bits();

    for (std::int32_t x0 = 0; x0 < width; x0 += columnsPerBlock) {
        const std::int32_t columns = std::min(columnsPerBlock, width - x0);
        for (std::int32_t y0 = 0; y0 < height; y0 += rowsPerBlock) {
            const std::int32_t rows = std::min(rowsPerBlock, height - y0);
            const std::size_t drawnColumnBytes = static_cast<std::size_t>(rows) * 3;
            RandomGenerator::NextBytes(block.data(), drawnColumnBytes * columns);
            // The draws run down each column, in the picture's own byte order blue, green, red.
            ColumnsToRows(block.data(), drawnColumnBytes, columns, rows,
                          pixels + static_cast<std::size_t>(y0) * picture.Stride() + static_cast<std::size_t>(x0) * 3,
                          picture.Stride());
        }
    }
    zeroPadding(picture);
    return picture;
}

TBitmap KBildbearbeitung::MakeGreyScale(const TBitmap& source) {
    TBitmap grey = TBitmap::Uninitialised(source.Width(), source.Height(), TPixelFormat::pf24bit);
    const GreyLevels& levels = GreyLevels::Table();
    for (std::int32_t y = 0; y < source.Height(); ++y)
        GreyRow(source.Row(y), source.BytesPerPixel(), source.Width(), grey.Row(y), levels);
    zeroPadding(grey);
    return grey;
}

TBitmap KBildbearbeitung::MakeGreyScale(TBitmap&& source) {
    if (source.PixelFormat() != TPixelFormat::pf24bit)
        return MakeGreyScale(static_cast<const TBitmap&>(source));
    TBitmap grey = std::move(source);
    const GreyLevels& levels = GreyLevels::Table();
    for (std::int32_t y = 0; y < grey.Height(); ++y)
        GreyRow(grey.Row(y), 3, grey.Width(), grey.Row(y), levels);
    zeroPadding(grey);
    return grey;
}
