#include "dialogs/CodePage1252Validator.h"

#include "platform/CodePage1252.h"

#include <algorithm>

namespace {

bool hasByte(QChar character) {
    return CodePage1252::ByteOf(character.unicode()).has_value();
}

} // namespace

QValidator::State CodePage1252Validator::validate(QString& input, int& /*position*/) const {
    return std::all_of(input.begin(), input.end(), hasByte) ? Acceptable : Invalid;
}

std::optional<std::string> KeyBytes(QStringView typed) {
    if (!std::all_of(typed.begin(), typed.end(), hasByte))
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(typed.size()), '\0');
    std::transform(typed.begin(), typed.end(), bytes.begin(),
                   [](QChar character) { return static_cast<char>(*CodePage1252::ByteOf(character.unicode())); });
    return bytes;
}
