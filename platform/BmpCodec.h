// Reads and writes the program's picture files: uncompressed Windows BMP at 24 or 32 bits per pixel.
#pragma once

#include "platform/PixelRows.h"
#include "platform/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Refuses anything but an uncompressed 24/32-bit picture that the bytes wholly hold; every header
// claim is checked against the real size before memory is requested. Throws PixtarnError.
// With FourthByte::Drop a 32-bit file opens as a 24-bit picture of its blue, green and red.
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

// Uncompressed, at the picture's own depth, 40-byte info header, bottom-up rows padded to 4 bytes.
std::vector<std::uint8_t> EncodeBmp(const TBitmap& picture);
// Replaces the file only once the whole picture is written.
void SaveBmpFile(const TBitmap& picture, const std::string& path);
// The same file for a picture given a row at a time: fillRow(y, row) puts the width x bytes per pixel of row y
// into row, bottom row first. beforeCommit runs once every row is written; when it throws, the target stays as
// it was.
void SaveBmpRows(const std::string& path, std::int32_t width, std::int32_t height, TPixelFormat format,
                 const std::function<void(std::int32_t, std::uint8_t*)>& fillRow,
                 const std::function<void()>& beforeCommit = {});
