// A read-only view of pixel rows lying evenly apart in memory, top row first however they are stored.
#pragma once

#include "platform/TBitmap.h"

#include <cstddef>
#include <cstdint>

struct PixelRows {
    const std::uint8_t* Top = nullptr;
    // From one row to the one below it; negative for a bottom-up file's rows.
    std::ptrdiff_t Step = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TPixelFormat Format = TPixelFormat::pf24bit;

    const std::uint8_t* Row(std::int32_t y) const { return Top + static_cast<std::ptrdiff_t>(y) * Step; }
    int BytesPerPixel() const { return BytesPerPixelOf(Format); }

    static PixelRows Of(const TBitmap& picture) {
        return {picture.Row(0), static_cast<std::ptrdiff_t>(picture.Stride()), picture.Width(), picture.Height(),
                picture.PixelFormat()};
    }
};

// Part of a picture's rows as a writer that goes a block at a time asks for it: rows Y, Y - 1, ..., Y - Count + 1
// (a bottom-up file's order) whole, or where a single row is larger than a block, Columns pixels of row Y alone
// from column X on.
struct RowPiece {
    std::int32_t Y = 0;
    std::int32_t Count = 1;
    std::int32_t X = 0;
    std::int32_t Columns = 0;
};
