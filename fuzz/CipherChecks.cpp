#include "fuzz/FuzzChecks.h"

#include "cipher/UKTxtVerschluesseln.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The fold by ranges of v: c + k when encrypting (0 to 510), c - k when decrypting (-255 to 255).
std::uint8_t fold(int v) {
    int code = v;
    if (v < -223)
        code = v + 479;
    else if (v < 0)
        code = v + 223;
    else if (v < 32)
        code = 255 - v;
    else if (v >= 479)
        code = v - 479;
    else if (v >= 256)
        code = v - 223;
    return static_cast<std::uint8_t>(code);
}

bool lineBreakAt(const std::string& text, std::size_t i) {
    return text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
}

// One step per character or CR LF pair, one key character per step; sign is +1 to encrypt, -1 to decrypt.
std::string walkOneByOne(const std::string& text, const std::string& key, int sign) {
    if (key.empty())
        return text;
    std::string result;
    std::size_t p = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto k = static_cast<std::uint8_t>(key[p]);
        if (lineBreakAt(text, i)) {
            result += "\r\n";
            ++i;
        } else {
            result += static_cast<char>(fold(static_cast<std::uint8_t>(text[i]) + sign * k));
        }
        p = (p + 1) % key.size();
    }
    return result;
}

// Key characters as typed (32 and above) and text characters 32 to 222 with whole line breaks only:
// such a text must come back exactly.
std::string tamed(const std::string& text, std::uint8_t low, std::uint8_t span) {
    std::string result = text;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (lineBreakAt(result, i))
            ++i;
        else
            result[i] = static_cast<char>(low + static_cast<std::uint8_t>(result[i]) % span);
    }
    return result;
}

} // namespace

void CheckCipher(FuzzInput input) {
    const std::uint8_t* data = input.data();
    const std::size_t size = input.size();
    if (size < 2)
        return;
    const std::size_t keyLength = std::min<std::size_t>(data[0], size - 2);
    const std::size_t repeats = 1 + data[1] % 8; // long texts cross the cipher's internal block borders
    const std::string key(reinterpret_cast<const char*>(data + 2), keyLength);
    std::string text;
    for (std::size_t r = 0; r < repeats; ++r)
        text.append(reinterpret_cast<const char*>(data + 2 + keyLength), size - 2 - keyLength);

    std::string encrypted = text;
    KTxtVerschluesseln::EncryptText(encrypted, key);
    FUZZ_CHECK(encrypted.size() == text.size());
    FUZZ_CHECK(encrypted == walkOneByOne(text, key, +1));
    std::string decrypted = encrypted;
    KTxtVerschluesseln::DecryptText(decrypted, key);
    FUZZ_CHECK(decrypted.size() == text.size());
    FUZZ_CHECK(decrypted == walkOneByOne(encrypted, key, -1));

    const std::string typedKey = tamed(key, 32, 224);
    if (typedKey.empty() || typedKey.find_first_of("\r\n") != std::string::npos)
        return;
    const std::string plain = tamed(text, 32, 191);
    std::string back = plain;
    KTxtVerschluesseln::EncryptText(back, typedKey);
    KTxtVerschluesseln::DecryptText(back, typedKey);
    FUZZ_CHECK(back == plain);
}
