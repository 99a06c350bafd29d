// ReadUtf8AsCp1252: decodes UTF-8 strictly and maps each character to its code page 1252 byte.
#include "platform/Cp1252Reading.h"

#include "platform/CodePage1252.h"

#include <array>
#include <cstdint>
#include <unordered_set>
#include <utility>

namespace {

// The lead byte of a multi-byte form: its marker bits, how many bytes follow, the least code point it may carry.
struct LeadForm {
    std::uint8_t Mask;
    std::uint8_t Marker;
    int Followers;
    char32_t Smallest;
};
constexpr std::array<LeadForm, 3> kLeadForms{{{0xE0, 0xC0, 1, 0x80}, {0xF0, 0xE0, 2, 0x800}, {0xF8, 0xF0, 3, 0x10000}}};

// Decodes one character at position, advancing it; nullopt for malformed, overlong or surrogate forms.
std::optional<char32_t> decodeOne(std::string_view text, std::size_t& position) {
    const auto lead = static_cast<std::uint8_t>(text[position++]);
    if (lead < 0x80)
        return lead;
    const LeadForm* form = nullptr;
    for (const LeadForm& candidate : kLeadForms)
        if ((lead & candidate.Mask) == candidate.Marker)
            form = &candidate;
    if (!form)
        return std::nullopt;
    char32_t codePoint = lead & static_cast<std::uint8_t>(~form->Mask);
    const int followers = form->Followers;
    for (int i = 0; i < followers; ++i, ++position) {
        if (position >= text.size() || (static_cast<std::uint8_t>(text[position]) & 0xC0) != 0x80)
            return std::nullopt;
        codePoint = (codePoint << 6) | (static_cast<std::uint8_t>(text[position]) & 0x3Fu);
    }
    if (codePoint < form->Smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return std::nullopt;
    return codePoint;
}

} // namespace

Cp1252Reading ReadUtf8AsCp1252(std::string_view utf8) {
    Cp1252Reading reading;
    reading.Bytes.reserve(utf8.size());
    // A text in another script lacks thousands of distinct characters; searching the list for each would take
    // minutes for a few megabytes.
    std::unordered_set<char32_t> missing;
    std::size_t position = 0;
    while (position < utf8.size()) {
        const std::size_t start = position;
        const auto codePoint = decodeOne(utf8, position);
        if (!codePoint) {
            reading.Bytes.clear();
            reading.Missing.clear();
            return reading;
        }
        if (const auto byte = CodePage1252::ByteOf(*codePoint)) {
            reading.Bytes += static_cast<char>(*byte);
            continue;
        }
        reading.Bytes += '?';
        if (missing.insert(*codePoint).second)
            reading.Missing += utf8.substr(start, position - start);
    }
    reading.ValidUtf8 = true;
    return reading;
}

std::size_t WellFormedUtf8Length(std::string_view text, std::size_t position) {
    std::size_t end = position;
    return decodeOne(text, end) ? end - position : 0;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8) {
    Cp1252Reading reading = ReadUtf8AsCp1252(utf8);
    if (!reading.ValidUtf8 || !reading.Missing.empty())
        return std::nullopt;
    return std::move(reading.Bytes);
}
