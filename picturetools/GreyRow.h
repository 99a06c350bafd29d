// Grey levels for one row of pixels, eight at a time on processors with SSSE3.
#pragma once

#include "picturetools/GreyLevels.h"

#include <cstddef>
#include <cstdint>

// Reads width pixels of bytesPerPixel (3 or 4) bytes, blue first; writes width grey pixels of 3 bytes. The grey
// row may start where the source row starts: every pixel is read before its place is written.
void GreyRow(const std::uint8_t* from, int bytesPerPixel, std::int32_t width, std::uint8_t* to,
             const GreyLevels& levels);

// The same one pixel at a time, as on processors without SSSE3.
void GreyRowPlain(const std::uint8_t* from, int bytesPerPixel, std::int32_t width, std::uint8_t* to,
                  const GreyLevels& levels);

// GreyRow for height rows lying fromStride and toStride bytes apart; rows too short to take eight pixels at a
// time go pixel by pixel without a call per row, which would cost a picture one pixel wide more than its pixels.
void GreyRows(const std::uint8_t* from, std::size_t fromStride, int bytesPerPixel, std::int32_t width,
              std::int32_t height, std::uint8_t* to, std::size_t toStride, const GreyLevels& levels);
