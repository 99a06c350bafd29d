// A plain MD5 digest, to compare decoded pixels with the corpus catalogue's checksums.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string Md5Hex(const std::vector<std::uint8_t>& data);
