#include "platform/TextFile.h"

#include "platform/AtomicFile.h"
#include "platform/InputFile.h"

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
    const auto bytes = ReadWholeFile(path, kMaxTextFileBytes);
    return std::string(bytes.begin(), bytes.end());
}

void SaveTextFile(const std::string& path, std::string_view text) {
    AtomicFile file(path);
    file.Write(text.data(), text.size());
    file.Commit();
}
