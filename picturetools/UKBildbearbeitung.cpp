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
    ZeroRowPadding(picture.Bits(), picture.Stride(), static_cast<std::size_t>(picture.Width()) * 3,
                   static_cast<std::size_t>(picture.Height()));
}

// a + f (b - a) / width to the nearest integer, an exact half to the even one, for f = first, first + 1, ...
// (0 <= f < width): quotient and rest go along with f instead of a division per pixel.
class GradientChannel {
public:
    GradientChannel(std::int64_t a, std::int64_t b, std::int64_t first, std::int64_t width)
        : FWidth(width), FStepLevel((b - a) / width), FStepRest((b - a) % width) {
        const std::int64_t numerator = a * (width - first) + b * first;
        FLevel = numerator / width;
        FRest = numerator % width;
        if (FStepRest < 0) {
            FStepRest += width;
            --FStepLevel;
        }
    }

    std::uint8_t Level() const {
        const std::int64_t twiceRest = 2 * FRest;
        const bool up = twiceRest > FWidth || (twiceRest == FWidth && FLevel % 2 == 1);
        return static_cast<std::uint8_t>(FLevel + (up ? 1 : 0));
    }

    void Next() {
        FLevel += FStepLevel;
        FRest += FStepRest;
        if (FRest >= FWidth) {
            FRest -= FWidth;
            ++FLevel;
        }
    }

private:
    std::int64_t FWidth;
    std::int64_t FStepLevel;
    std::int64_t FStepRest;
    std::int64_t FLevel = 0;
    std::int64_t FRest = 0;
};

// Rows copied from the first one grow to about this size of one copy, small enough to stay in the cache.
constexpr std::size_t kCopyBlockBytes = std::size_t{64} << 10;

// Rows 1 to count - 1 made copies of row 0: the rows made so far are copied on at once, so a picture one
// pixel wide pays no call per row.
void repeatFirstRow(std::uint8_t* rows, std::size_t stride, std::size_t count) {
    const std::size_t rowsPerCopy = std::max<std::size_t>(1, kCopyBlockBytes / stride);
    for (std::size_t made = 1; made < count;) {
        const std::size_t copied = std::min({made, count - made, rowsPerCopy});
        std::memcpy(rows + made * stride, rows, copied * stride);
        made += copied;
    }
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
    const std::int64_t first = std::int64_t{firstColumn} - rect.Left;
    GradientChannel blue(GetBValue(start), GetBValue(end), first, width);
    GradientChannel green(GetGValue(start), GetGValue(end), first, width);
    GradientChannel red(GetRValue(start), GetRValue(end), first, width);
    for (std::int32_t x = firstColumn; x < rect.Right; ++x) {
        std::uint8_t* pixel = row + static_cast<std::size_t>(x) * 3;
        pixel[0] = blue.Level();
        pixel[1] = green.Level();
        pixel[2] = red.Level();
        blue.Next();
        green.Next();
        red.Next();
    }
    const std::size_t rowBytes = static_cast<std::size_t>(rect.Right) * 3;
    std::memset(row + rowBytes, 0, picture.Stride() - rowBytes);
    repeatFirstRow(row, picture.Stride(), static_cast<std::size_t>(rect.Bottom - firstRow));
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
    GreyRows(source.Bits(), source.Stride(), source.BytesPerPixel(), source.Width(), source.Height(), grey.Bits(),
             grey.Stride(), GreyLevels::Table());
    zeroPadding(grey);
    return grey;
}

TBitmap KBildbearbeitung::MakeGreyScale(TBitmap&& source) {
    if (source.PixelFormat() != TPixelFormat::pf24bit)
        return MakeGreyScale(static_cast<const TBitmap&>(source));
    TBitmap grey = std::move(source);
    GreyRows(grey.Bits(), grey.Stride(), 3, grey.Width(), grey.Height(), grey.Bits(), grey.Stride(),
             GreyLevels::Table());
    zeroPadding(grey);
    return grey;
}
