// Code page 1252, the program's one-byte characters, and the Unicode characters they stand for.
#pragma once

#include <array>
#include <optional>

namespace CodePage1252 {

// The bytes 0x80 to 0x9F; the five bytes the code page leaves undefined keep their C1 control code points.
inline constexpr std::array<char16_t, 32> kHighControlRange = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178'};

constexpr char16_t CharacterOf(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHighControlRange[byte - 0x80u] : char16_t{byte};
}

// The byte CharacterOf shows as this character, the five undefined bytes' C1 codes included, so that every
// byte comes back; nothing for a character the code page lacks.
constexpr std::optional<unsigned char> ByteShownAs(char32_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<unsigned char>(character);
    for (unsigned index = 0; index < kHighControlRange.size(); ++index)
        if (kHighControlRange[index] == character)
            return static_cast<unsigned char>(0x80 + index);
    return std::nullopt;
}

// The one rule for keys and passphrases, typed in the window or given to pixtarn-cli: a character of the code
// page becomes its byte. The five undefined bytes are no characters, so their C1 codes have none.
constexpr std::optional<unsigned char> ByteOf(char32_t character) {
    if (character >= 0x80 && character <= 0x9F)
        return std::nullopt;
    return ByteShownAs(character);
}

} // namespace CodePage1252
