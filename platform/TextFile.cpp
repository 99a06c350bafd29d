#include "platform/TextFile.h"

#include "platform/AtomicFile.h"
#include "platform/Cp1252Reading.h"
#include "platform/InputFile.h"

#include <algorithm>
#include <utility>

std::string NormaliseLineBreaks(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            result += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            result += "\r\n";
        } else {
            result += c;
        }
    }
    return result;
}

std::string LoadTextFile(const std::string& path) {
    return ReadWholeTextFile(path, kMaxTextFileBytes);
}

TextFileContent DecodeTextFile(std::string raw) {
    const bool marked = raw.starts_with(kUtf8ByteOrderMark);
    const bool beyondAscii = std::any_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) != 0; });
    if (beyondAscii || marked) {
        Cp1252Reading reading = ReadUtf8AsCp1252(std::string_view(raw).substr(marked ? kUtf8ByteOrderMark.size() : 0));
        if (reading.ValidUtf8)
            return {std::move(reading.Bytes), true, std::move(reading.Missing)};
    }
    return {std::move(raw), false, {}};
}

void SaveTextFile(const std::string& path, std::string_view text) {
    AtomicFile file(path);
    file.Write(text.data(), text.size());
    file.Commit();
}
