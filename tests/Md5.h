// A plain MD5 digest, to compare decoded pixels with the corpus catalogue's checksums.
#pragma once

#include "platform/TBitmap.h"

#include <cstdint>
#include <string>
#include <vector>

std::string Md5Hex(const std::vector<std::uint8_t>& data);
// MD5 of the picture's R, G, B bytes row by row from the top, as the corpus catalogues take their checksums.
std::string RgbMd5Hex(const TBitmap& picture);
