#include "cli/SecretReading.h"

#include "cli/CliErrors.h"
#include "platform/Cp1252Reading.h"

#include <string_view>
#include <utility>

namespace {

// Editors on Windows start a UTF-8 file with a byte-order mark; like the final line break, it is no part of
// the key.
void dropByteOrderMark(std::string& key) {
    if (key.starts_with(kUtf8ByteOrderMark))
        key.erase(0, kUtf8ByteOrderMark.size());
}

void dropFinalLineBreak(std::string& key) {
    if (key.ends_with("\r\n"))
        key.resize(key.size() - 2);
    else if (key.ends_with('\n'))
        key.pop_back();
}

// The window takes a key as code page 1252 characters: UTF-8 (from a terminal or an editor) is turned
// into them; anything else already is code page 1252.
std::string keyInCp1252(std::string& raw) {
    Cp1252Reading reading = ReadUtf8AsCp1252(raw);
    const WipeOnExit readingWiped(reading.Bytes);
    if (!reading.ValidUtf8)
        return raw;
    if (!reading.Missing.empty())
        throw PixtarnError("Der Schlüssel enthält Zeichen, die es in Windows-1252 nicht gibt: " + reading.Missing);
    return reading.Bytes;
}

// How the command line asks for a key or a passphrase, and what it says when it cannot.
struct SecretPrompt {
    std::string_view Prompt;
    std::string_view Repeat;
    std::string_view Mismatch;
    std::string_view NoTerminal;
    std::string_view Empty;
};

constexpr SecretPrompt kKeyPrompt{"Schlüssel: ",
                                  {},
                                  {},
                                  "Ohne Terminal kann der Schlüssel nicht abgefragt werden; bitte --key-file angeben",
                                  "Der Schlüssel ist leer"};
constexpr SecretPrompt kPassphrasePrompt{
    "Passphrase: ", "Passphrase wiederholen: ", "Die beiden Eingaben der Passphrase stimmen nicht überein",
    "Ohne Terminal kann die Passphrase nicht abgefragt werden; bitte --key-file angeben", "Die Passphrase ist leer"};

std::string askSecret(const SecretSource& source, const SecretPrompt& asking, std::string_view prompt) {
    auto typed = source.Console.AskSecret(prompt);
    if (!typed)
        throw UsageError(std::string(asking.NoTerminal));
    return std::move(*typed);
}

std::string readSecret(const SecretSource& source, const SecretPrompt& asking, bool askTwice) {
    std::string raw;
    const WipeOnExit rawWiped(raw);
    if (source.KeyFile) {
        raw = source.Files.ReadSecret(*source.KeyFile);
        dropByteOrderMark(raw);
        dropFinalLineBreak(raw);
    } else {
        raw = askSecret(source, asking, asking.Prompt);
        if (askTwice) {
            std::string again = askSecret(source, asking, asking.Repeat);
            const WipeOnExit againWiped(again);
            if (again != raw)
                throw PixtarnError(std::string(asking.Mismatch));
        }
    }
    std::string secret = keyInCp1252(raw);
    if (secret.empty())
        throw PixtarnError(std::string(asking.Empty));
    return secret;
}

} // namespace

std::string ReadKey(const SecretSource& source) {
    return readSecret(source, kKeyPrompt, false);
}

SecretBytes ReadPassphrase(const SecretSource& source, bool askTwice) {
    std::string bytes = readSecret(source, kPassphrasePrompt, askTwice);
    const WipeOnExit bytesWiped(bytes);
    return SecretBytes(bytes);
}
