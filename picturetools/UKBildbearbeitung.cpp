#include "picturetools/UKBildbearbeitung.h"

#include "picturetools/ColumnsToRows.h"
#include "picturetools/GreyRow.h"
#include "platform/PixtarnError.h"
#include "platform/RandomGenerator.h"

#include <algorithm>
#include <array>
#include <cstdlib>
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

// Copies of what is made first grow to about this size of one copy, small enough to stay in the cache.
constexpr std::size_t kCopyBlockBytes = std::size_t{64} << 10;

// Units 1 to count - 1 (rows of a picture, pixels of a run) made copies of unit 0: the units made so far are
// copied on at once, so a picture one pixel wide pays no call per row.
void repeatFirst(std::uint8_t* units, std::size_t unitBytes, std::size_t count) {
    const std::size_t unitsPerCopy = std::max<std::size_t>(1, kCopyBlockBytes / unitBytes);
    for (std::size_t made = 1; made < count;) {
        const std::size_t copied = std::min({made, count - made, unitsPerCopy});
        std::memcpy(units + made * unitBytes, units, copied * unitBytes);
        made += copied;
    }
}

// A gradient far wider than its steps of level is long runs of one colour; from runs this long on, each run is
// found by halving and filled in growing copies instead of pixel by pixel.
constexpr std::int64_t kLongRun = 64;

struct GradientEnds {
    std::array<std::int64_t, 3> From; // blue, green, red
    std::array<std::int64_t, 3> To;
    std::int64_t Width;

    std::array<std::uint8_t, 3> At(std::int64_t f) const {
        std::array<std::uint8_t, 3> colour{};
        for (std::size_t c = 0; c < 3; ++c)
            colour[c] = GradientChannel(From[c], To[c], f, Width).Level();
        return colour;
    }
    std::int64_t ShortestRun() const {
        std::int64_t steepest = 1;
        for (std::size_t c = 0; c < 3; ++c)
            steepest = std::max(steepest, std::abs(To[c] - From[c]));
        return Width / steepest;
    }
};

// Columns first .. last - 1 of a row, f counted from left, into pixels from column first on. Each channel's level
// only grows or only falls, so the columns of one colour from a column on are an unbroken stretch.
void paintRuns(std::uint8_t* pixels, const GradientEnds& ends, std::int64_t first, std::int64_t last,
               std::int64_t left) {
    for (std::int64_t x = first; x < last;) {
        const std::array<std::uint8_t, 3> colour = ends.At(x - left);
        std::int64_t end = x;
        for (std::int64_t beyond = last; end + 1 < beyond;) {
            const std::int64_t middle = end + (beyond - end) / 2;
            (ends.At(middle - left) == colour ? end : beyond) = middle;
        }
        std::uint8_t* run = pixels + static_cast<std::size_t>(x - first) * 3;
        std::memcpy(run, colour.data(), 3);
        repeatFirst(run, 3, static_cast<std::size_t>(end - x + 1));
        x = end + 1;
    }
}

void paintGradient(std::uint8_t* pixels, const GradientEnds& ends, std::int64_t first, std::int64_t last,
                   std::int64_t left) {
    if (ends.ShortestRun() >= kLongRun) {
        paintRuns(pixels, ends, first, last, left);
        return;
    }
    GradientChannel blue(ends.From[0], ends.To[0], first - left, ends.Width);
    GradientChannel green(ends.From[1], ends.To[1], first - left, ends.Width);
    GradientChannel red(ends.From[2], ends.To[2], first - left, ends.Width);
    for (std::int64_t x = first; x < last; ++x, pixels += 3) {
        pixels[0] = blue.Level();
        pixels[1] = green.Level();
        pixels[2] = red.Level();
        blue.Next();
        green.Next();
        red.Next();
    }
}

GradientEnds endsOf(TColor from, TColor to, std::int64_t width) {
    const TColor start = ColorToRGB(from);
    const TColor end = ColorToRGB(to);
    return {{GetBValue(start), GetGValue(start), GetRValue(start)},
            {GetBValue(end), GetGValue(end), GetRValue(end)},
            width};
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
    const std::int64_t width = std::int64_t{rect.Right} - rect.Left;
    if (width == 0)
        throw EInvalidOp();
    if (firstColumn >= rect.Right || firstRow >= rect.Bottom)
        return picture;

    std::uint8_t* row = picture.Row(firstRow);
    paintGradient(row + static_cast<std::size_t>(firstColumn) * 3, endsOf(from, to, width), firstColumn, rect.Right,
                  rect.Left);
    const std::size_t rowBytes = static_cast<std::size_t>(rect.Right) * 3;
    std::memset(row + rowBytes, 0, picture.Stride() - rowBytes);
    repeatFirst(row, picture.Stride(), static_cast<std::size_t>(rect.Bottom - firstRow));
    return picture;
}

void KBildbearbeitung::PaintGradientColumns(TColor from, TColor to, std::int32_t width, std::int32_t x0,
                                            std::int32_t columns, std::uint8_t* pixels) {
    if (width <= 0)
        throw EInvalidOp();
    paintGradient(pixels, endsOf(from, to, width), x0, std::int64_t{x0} + columns, 0);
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
