// Plain text files: bytes in code page 1252, one per character, line breaks CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Larger texts would make the text pane unusable; such files are refused before anything is read.
constexpr std::uint64_t kMaxTextFileBytes = std::uint64_t{256} << 20;

// A CR LF pair stays; a CR or an LF standing alone becomes CR LF (so LF CR gives two breaks).
std::string NormaliseLineBreaks(std::string_view text);

// The file's bytes exactly as they are; throws PixtarnError for unreadable or too large files.
std::string LoadTextFile(const std::string& path);
// A text file's content in code page 1252. A file that is valid UTF-8 and holds characters beyond ASCII, or
// starts with a UTF-8 byte-order mark, is decoded (the mark dropped), each character the code page lacks
// becoming "?" and named in Missing (in UTF-8, each once); any other file is taken byte for byte.
struct TextFileContent {
    std::string Bytes;
    bool FromUtf8 = false;
    std::string Missing;
};
TextFileContent DecodeTextFile(std::string raw);

// Replaces the file only once the whole text is written.
void SaveTextFile(const std::string& path, std::string_view text);
