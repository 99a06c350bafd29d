// Reads an 8-bit RGB or RGBA PNG without interlace straight into the picture; anything unusual is left to libspng.
#pragma once

#include "platform/FileProgress.h"
#include "platform/TBitmap.h"

#include <cstdint>
#include <functional>
#include <optional>

// Copies up to `size` bytes of the file from `offset` on; returns how many there were.
using FileBytesAt = std::function<std::size_t(std::uint64_t offset, std::uint8_t* into, std::size_t size)>;

// For a file whose header and chunks before the image data libspng has accepted. The image data is inflated in
// large blocks and the rows are unfiltered in place, in the picture's byte order, so a picture one pixel wide
// or one row high costs what a square does. Nothing when the file holds anything but IDAT chunks with right
// check sums, one zlib stream that fills the rows exactly, and IEND at the file's end: libspng then decides.
std::optional<TBitmap> ReadPlainPngRows(std::int32_t width, std::int32_t height, TPixelFormat format,
                                        std::uint64_t fileSize, const FileBytesAt& bytesAt,
                                        const FileProgress& progress = {});
