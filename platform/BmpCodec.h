// Reads and writes the program's picture files: uncompressed Windows BMP at 24 or 32 bits per pixel.
#pragma once

#include "platform/InputFile.h"
#include "platform/PixelRows.h"
#include "platform/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Refuses anything but an uncompressed 24/32-bit picture that the bytes wholly hold; every header
// claim is checked against the real size before memory is requested. Throws PixtarnError. A 32-bit picture
// has alpha (TBitmap::HasAlpha) only where the file declares it: an alpha mask in a V3, V4 or V5 header or
// after the short header with BI_ALPHABITFIELDS.
// With FourthByte::Drop a 32-bit file opens as a 24-bit picture of its blue, green and red; with KeepAlpha
// so does one whose fourth byte is not declared as alpha.
TBitmap DecodeBmp(std::span<const std::uint8_t> bytes, FourthByte fourth = FourthByte::Keep);
TBitmap LoadBmpFile(const std::string& path, FourthByte fourth = FourthByte::Keep);

// The picture's rows where they lie in the file's bytes, checked as DecodeBmp checks them, for work that
// only reads them; nothing when the file's colour masks store the channels in another order.
std::optional<PixelRows> BmpRowsInPlace(std::span<const std::uint8_t> bytes);

struct BmpDimensions {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};
// The header alone, checked against the file's size as the reader checks it; no pixel is read.
BmpDimensions BmpDimensionsOf(std::span<const std::uint8_t> bytes);
BmpDimensions ReadBmpDimensions(const std::string& path);

// Uncompressed, at the picture's own depth, bottom-up rows padded to 4 bytes, 40-byte info header; a picture
// with alpha (TBitmap::HasAlpha) gets the 108-byte V4 header with masks that name its fourth byte as alpha.
std::vector<std::uint8_t> EncodeBmp(const TBitmap& picture);
// Replaces the file only once the whole picture is written.
void SaveBmpFile(const TBitmap& picture, const std::string& path);
// The same file for a picture given a block of rows at a time: fillRows(piece, rows) puts the piece's rows
// (the file's order) into rows, TBitmap::StrideFor(width, format) bytes apart, from the bottom row up; a row
// larger than a block comes in pieces of its columns, left to right. When it throws, the target stays as it was.
void SaveBmpRows(const std::string& path, std::int32_t width, std::int32_t height, TPixelFormat format, bool alpha,
                 const std::function<void(const RowPiece& piece, std::uint8_t* rows)>& fillRows);

// A BMP file read a block of rows at a time, checked as LoadBmpFile checks it, for work that passes over the
// rows once and needs no picture: a copy into another BMP file, say.
class BmpFileRows {
public:
    explicit BmpFileRows(const std::string& path);
    BmpFileRows(const BmpFileRows&) = delete;
    BmpFileRows& operator=(const BmpFileRows&) = delete;
    ~BmpFileRows();

    std::int32_t Width() const;
    std::int32_t Height() const;
    TPixelFormat Format() const;
    // The file declares the fourth byte as alpha (an alpha mask); otherwise it is unused.
    bool HasAlpha() const;
    // The piece's rows into rows as SaveBmpRows's fillRows gives them, the channels in the program's order; the
    // padding of whole rows is as the file has it. Throws when the file got shorter.
    void ReadRows(const RowPiece& piece, std::uint8_t* rows) const;

private:
    struct Layout;
    InputFile FFile;
    std::unique_ptr<const Layout> FLayout;
};
