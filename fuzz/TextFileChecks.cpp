#include "fuzz/FuzzChecks.h"

#include "fuzz/FuzzCheck.h"
#include "fuzz/MemoryFile.h"
#include "platform/AtomicFile.h"
#include "platform/Cp1252Reading.h"
#include "platform/PixtarnError.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

std::string withoutBreaks(std::string_view text) {
    std::string rest(text);
    std::erase_if(rest, [](char c) { return c == '\r' || c == '\n'; });
    return rest;
}

std::size_t breaksIn(std::string_view text) {
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        if (text[i] == '\r' || text[i] == '\n')
            ++breaks;
    }
    return breaks;
}

void checkNormalised(std::string_view text) {
    const std::string normal = NormaliseLineBreaks(text);
    for (std::size_t i = 0; i < normal.size(); ++i) {
        if (normal[i] == '\r')
            FUZZ_CHECK(i + 1 < normal.size() && normal[i + 1] == '\n');
        if (normal[i] == '\n')
            FUZZ_CHECK(i > 0 && normal[i - 1] == '\r');
    }
    FUZZ_CHECK(withoutBreaks(normal) == withoutBreaks(text));
    FUZZ_CHECK(breaksIn(normal) == breaksIn(text));
    FUZZ_CHECK(NormaliseLineBreaks(normal) == normal);
}

// A file in valid UTF-8 that holds more than ASCII, or carries the byte-order mark, is turned into code page 1252
// character by character, each character the code page lacks named once; any other file stays as it is.
void checkDecoded(const std::string& raw) {
    const TextFileContent content = DecodeTextFile(raw);
    const bool marked = raw.starts_with(kUtf8ByteOrderMark);
    const std::string_view body = std::string_view(raw).substr(marked ? kUtf8ByteOrderMark.size() : 0);
    std::string bytes, missing;
    bool valid = true;
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t length = WellFormedUtf8Length(body, at);
        if (length == 0) {
            valid = false;
            break;
        }
        const std::string_view character = body.substr(at, length);
        const std::optional<std::string> byte = Utf8ToCp1252(character);
        bytes += byte ? *byte : "?";
        if (!byte && missing.find(character) == std::string::npos)
            missing += character;
        at += length;
    }
    const bool beyondAscii = std::any_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) != 0; });
    FUZZ_CHECK(content.FromUtf8 == (valid && (marked || beyondAscii)));
    FUZZ_CHECK(content.Bytes == (content.FromUtf8 ? bytes : raw));
    FUZZ_CHECK(content.Missing == (content.FromUtf8 ? missing : std::string()));
}

// A folder of its own in memory when the system has one, since every save ends in fsync.
class SaveFolder {
public:
    SaveFolder() {
        std::string pattern =
            (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/pixtarn-fuzz-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        FPath = pattern;
    }
    ~SaveFolder() { std::filesystem::remove_all(FPath); }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// The first byte picks where a simulated full disk stops the save; the old content must survive a failure.
void checkSave(std::string_view text, std::uint8_t failurePoint) {
    static const SaveFolder folder;
    const std::string path = folder.Path() + "/text.txt";
    const std::string old = "alter Inhalt\r\n";
    SaveTextFile(path, old);
    const bool failing = failurePoint % 2 == 1 && failurePoint / 2 < text.size();
    if (failing)
        AtomicFile::SimulateDiskFullAfter(failurePoint / 2);
    bool refused = false;
    try {
        SaveTextFile(path, text);
    } catch (const PixtarnError&) {
        refused = true;
    }
    AtomicFile::SimulateDiskFullAfter(std::nullopt);
    FUZZ_CHECK(refused == failing);
    FUZZ_CHECK(LoadTextFile(path) == (failing ? old : std::string(text)));
    FUZZ_CHECK(std::distance(std::filesystem::directory_iterator(folder.Path()), {}) == 1);
}

} // namespace

void CheckTextFile(FuzzInput input) {
    static MemoryFile file;
    file.Fill(input);
    const std::string loaded = LoadTextFile(file.Path());
    FUZZ_CHECK(loaded == std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));

    checkNormalised(loaded);
    checkDecoded(loaded);
    if (!input.empty())
        checkSave(std::string_view(loaded).substr(1), input[0]);
}
