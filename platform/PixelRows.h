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
