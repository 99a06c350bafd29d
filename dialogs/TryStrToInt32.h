// Converts a whole text to a 32-bit integer by the size dialog's rules, or refuses it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Leading blanks, an optional sign, then decimal digits or hexadecimal digits behind "$", "x" or "0x";
// hexadecimal is read as a 32-bit pattern. Anything else, also a trailing blank, gives nothing.
std::optional<std::int32_t> TryStrToInt32(std::string_view text);
