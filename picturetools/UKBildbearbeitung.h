// Makers of new 24-bit pictures: horizontal gradient, random colours, greyscale copy.
#pragma once

#include "platform/TBitmap.h"
#include "platform/TColor.h"
#include "platform/TRect.h"

#include <cstdint>

// Negative sizes and pictures too large to hold are refused with a PixtarnError before anything is drawn.
class KBildbearbeitung {
public:
    // Right x Bottom pixels; columns Left..Right-1 of rows Top..Bottom-1 run from one colour towards the
    // other. Throws EInvalidOp when Right equals Left.
    static TBitmap MakeGradient(TColor from, TColor to, const TRect& rect);
    // Columns x0 .. x0 + columns - 1 of the rows MakeGradient paints for TRect{0, 0, width, height}, 3 bytes a
    // pixel, into pixels: for a writer that takes the picture a piece of its rows at a time.
    static void PaintGradientColumns(TColor from, TColor to, std::int32_t width, std::int32_t x0, std::int32_t columns,
                                     std::uint8_t* pixels);
    // Draws blue, green, red for each pixel, column by column, from the program-wide generator.
    static TBitmap MakeRandomPicture(std::int32_t width, std::int32_t height);
    static TBitmap MakeGreyScale(const TBitmap& source);
    // For callers that no longer need the source: a 24-bit picture is greyed in its own pixels, no copy made.
    static TBitmap MakeGreyScale(TBitmap&& source);
};
