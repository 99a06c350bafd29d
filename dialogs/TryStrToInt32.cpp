/*
 * Strips blanks and one sign, then lets the prefix decide between the hexadecimal and the decimal
 * parser. Both return an unsigned 32-bit value or nothing, and the sign is applied last in
 * unsigned arithmetic, which wraps instead of overflowing.
 */
#include "dialogs/TryStrToInt32.h"

namespace {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Eight hexadecimal digits fill the pattern; leading zeros may make the text longer.
std::optional<std::uint32_t> parseHexPattern(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    std::uint32_t pattern = 0;
    for (char c : digits) {
        const int value = hexDigitValue(c);
        // A pattern above 0x0FFFFFFF already uses its top four bits, and the next shift would lose
        // them. "$FFFFFFFF" passes and yields -1, while "$100000000" is refused at its ninth
        // digit.
        if (value < 0 || pattern > 0x0FFFFFFFu)
            return std::nullopt;
        pattern = (pattern << 4) | static_cast<std::uint32_t>(value);
    }
    return pattern;
}

// The magnitude may reach 2^31 so that the most negative number can be written.
std::optional<std::uint32_t> parseDecimalMagnitude(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        if (magnitude > 0x80000000u)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(magnitude);
}

// A prefix with nothing behind it returns an empty view, which parseHexPattern refuses; no value
// here means the text is decimal.
std::optional<std::string_view> hexDigitsBehindPrefix(std::string_view text) {
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
        return text.substr(1);
    if (text.starts_with("0x") || text.starts_with("0X"))
        return text.substr(2);
    return std::nullopt;
}

} // namespace

std::optional<std::int32_t> TryStrToInt32(std::string_view text) {
    // Only the space character is skipped; a tab makes the text invalid.
    while (text.starts_with(' '))
        text.remove_prefix(1);
    bool negative = false;
    // The sign stands before the prefix: "-$10" gives -16, "$-10" is refused.
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (const auto hexDigits = hexDigitsBehindPrefix(text)) {
        const auto pattern = parseHexPattern(*hexDigits);
        if (!pattern)
            return std::nullopt;
        // Negating the pattern wraps modulo 2^32, so "-$80000000" stays the most negative number.
        return static_cast<std::int32_t>(negative ? 0u - *pattern : *pattern);
    }
    const auto magnitude = parseDecimalMagnitude(text);
    // 2147483648 is accepted only behind a minus sign, where it gives the lowest 32-bit number.
    if (!magnitude || (!negative && *magnitude > 0x7FFFFFFFu))
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? 0u - *magnitude : *magnitude);
}
