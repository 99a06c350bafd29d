// Turns UTF-8 (what a terminal sends and current editors write) into the program's one-byte characters
// (code page 1252).
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

struct Cp1252Reading {
    bool ValidUtf8 = false;
    // The text in code page 1252 when it is valid UTF-8, each character the code page lacks as "?".
    std::string Bytes;
    std::string Missing; // the characters (in UTF-8, each once) that code page 1252 lacks
};
Cp1252Reading ReadUtf8AsCp1252(std::string_view utf8);

// How many bytes the well-formed UTF-8 character at position takes; 0 where the bytes there are none
// (malformed, overlong, a surrogate, beyond U+10FFFF).
std::size_t WellFormedUtf8Length(std::string_view text, std::size_t position);

// nullopt when the bytes are no valid UTF-8 or name a character that code page 1252 lacks.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);
