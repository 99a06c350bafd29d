// The program's raster picture: width x height pixels at 24 or 32 bits, rows stored top-down.
// Copies share their pixels until one of them is written to, so handing a picture on costs nothing.
#pragma once

#include "platform/TColor.h"
#include "platform/TRect.h"

#include <cstddef>
#include <cstdint>
#include <memory>

enum class TPixelFormat { pf24bit = 24, pf32bit = 32 };

constexpr int BytesPerPixelOf(TPixelFormat format) {
    return format == TPixelFormat::pf32bit ? 4 : 3;
}

// What a reader keeps of a 32-bit file: every byte, or for work that never reads the fourth byte only blue,
// green and red, in a 24-bit picture a quarter smaller; or the fourth byte only where the file declares it as
// alpha, for work whose result would leave an unused one out anyway (a PNG written).
enum class FourthByte { Keep, Drop, KeepAlpha };

// Largest picture the program takes on: far beyond real photographs, small enough to stay in memory.
constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 28;

class TBitmap {
public:
    TBitmap() = default;
    // New pixels are white. Throws PixtarnError for negative sizes and for pictures too large to hold.
    TBitmap(std::int32_t width, std::int32_t height, TPixelFormat format = TPixelFormat::pf24bit);
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    TBitmap(TBitmap&& other) noexcept;
    TBitmap& operator=(TBitmap&& other) noexcept;
    ~TBitmap() = default;

    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    TPixelFormat PixelFormat() const { return FFormat; }
    int BytesPerPixel() const { return BytesPerPixelOf(FFormat); }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    // Whether a 32-bit picture's fourth byte is its opacity, as the file it came from declared: a PNG with
    // alpha, a BMP with an alpha mask. Otherwise the byte is unused (mostly 0) and kept only for the file.
    bool HasAlpha() const { return FAlpha && FFormat == TPixelFormat::pf32bit; }
    void SetHasAlpha(bool alpha) { FAlpha = alpha; }
    // Bytes from one row to the next; rows are padded to 4 bytes like the BMP format's.
    std::size_t Stride() const { return FStride; }

    // Pixel bytes are blue, green, red (and a fourth byte at 32 bits).
    std::uint8_t* Row(std::int32_t y) { return Bits() + static_cast<std::size_t>(y) * FStride; }
    const std::uint8_t* Row(std::int32_t y) const { return FPixels.get() + static_cast<std::size_t>(y) * FStride; }
    std::uint8_t* Bits() {
        if (FPixels.use_count() > 1)
            detach();
        return FPixels.get();
    }
    const std::uint8_t* Bits() const { return FPixels.get(); }
    std::size_t ByteCount() const { return FStride * static_cast<std::size_t>(FHeight); }

    TColor Pixel(std::int32_t x, std::int32_t y) const;
    void SetPixel(std::int32_t x, std::int32_t y, TColor colour);

    // Fills the part of the rectangle that lies inside the picture; system colours are resolved.
    void FillRect(const TRect& rect, TColor colour);
    // Keeps every pixel's colour and drops the fourth byte.
    void ConvertTo24Bit();
    // Keeps the top-left pixels at their coordinates; new area is white.
    void SetSize(std::int32_t width, std::int32_t height);
    void SetWidth(std::int32_t width) { SetSize(width, FHeight); }
    void SetHeight(std::int32_t height) { SetSize(FWidth, height); }

    bool SamePixels(const TBitmap& other) const;

    // Pixels left undefined, for code that writes every byte at once.
    static TBitmap Uninitialised(std::int32_t width, std::int32_t height, TPixelFormat format);
    // Checks a requested size against the limits; throws PixtarnError with the user's message.
    static void CheckSize(std::int64_t width, std::int64_t height);
    static std::size_t StrideFor(std::int32_t width, TPixelFormat format);

private:
    void allocate(std::int32_t width, std::int32_t height, TPixelFormat format);
    void detach();

    std::int32_t FWidth = 0;
    std::int32_t FHeight = 0;
    TPixelFormat FFormat = TPixelFormat::pf24bit;
    std::size_t FStride = 0;
    bool FAlpha = false;
    std::shared_ptr<std::uint8_t[]> FPixels;
};

// Zeroes the padding after rowBytes in each of count rows stride bytes apart (rows padded to 4 bytes, so 0 to 3
// bytes each): stores of a known size, as a call per row costs a picture one pixel wide more than its pixels.
void ZeroRowPadding(std::uint8_t* rows, std::size_t stride, std::size_t rowBytes, std::size_t count);
