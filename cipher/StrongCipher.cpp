#include "cipher/StrongCipher.h"

#include "platform/Cp1252Reading.h"
#include "platform/TextFile.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr char kMagic[] = "PXT";
constexpr unsigned char kVersion = 1;
// Argon2id for the key, XChaCha20-Poly1305 for the text.
constexpr unsigned char kAlgorithm = 1;
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kOpsLimitAt = 5;
constexpr std::size_t kMemLimitAt = 9;
constexpr std::size_t kSaltAt = 13;
constexpr std::size_t kNonceAt = 29;
// 48 bytes make one full line of 64 Base64 characters.
constexpr std::size_t kBytesPerLine = 48;
constexpr std::size_t kCharsPerLine = 64;
constexpr std::string_view kLineBreak = "\r\n";

static_assert(crypto_pwhash_SALTBYTES == std::tuple_size_v<decltype(SealSettings::Salt)::value_type>);
static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES ==
              std::tuple_size_v<decltype(SealSettings::Nonce)::value_type>);
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == kKeyBytes);
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == StrongCipher::kTagBytes);
static_assert(kNonceAt + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == StrongCipher::kHeaderBytes);

const unsigned char* bytesOf(std::string_view text) {
    static const unsigned char nothing = 0;
    return text.empty() ? &nothing : reinterpret_cast<const unsigned char*>(text.data());
}

unsigned char* bytesOf(std::string& text) {
    return reinterpret_cast<unsigned char*>(text.data());
}

void appendUint32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t readUint32(std::string_view in, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return value;
}

template <std::size_t N>
std::array<unsigned char, N> freshOr(const std::optional<std::array<unsigned char, N>>& fixed) {
    std::array<unsigned char, N> bytes{};
    if (fixed)
        bytes = *fixed;
    else
        randombytes_buf(bytes.data(), N);
    return bytes;
}

std::string header(const SealedMessage& message) {
    std::string bytes(kMagic);
    bytes.push_back(static_cast<char>(kVersion));
    bytes.push_back(static_cast<char>(kAlgorithm));
    appendUint32(bytes, message.OpsLimit);
    appendUint32(bytes, message.MemLimitKiB);
    bytes.append(reinterpret_cast<const char*>(message.Salt.data()), message.Salt.size());
    bytes.append(reinterpret_cast<const char*>(message.Nonce.data()), message.Nonce.size());
    return bytes;
}

SecretBytes deriveKey(const SecretBytes& passphrase, const SealedMessage& message) {
    SecretBytes key(kKeyBytes);
    if (crypto_pwhash(key.data(), key.size(), reinterpret_cast<const char*>(passphrase.data()), passphrase.size(),
                      message.Salt.data(), message.OpsLimit, std::size_t{message.MemLimitKiB} * 1024,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw PixtarnError("Für die Schlüsselableitung fehlt der Speicher (" +
                           std::to_string(message.MemLimitKiB / 1024) + " MiB).");
    return key;
}

std::uint64_t armouredLength(std::uint64_t messageBytes) {
    const std::uint64_t lines = (messageBytes + kBytesPerLine - 1) / kBytesPerLine;
    const std::uint64_t base64Chars = (messageBytes + 2) / 3 * 4;
    return StrongCipher::kBeginLine.size() + lines * kLineBreak.size() + base64Chars + kLineBreak.size() +
           StrongCipher::kEndLine.size() + kLineBreak.size();
}

std::string armour(std::string_view message) {
    std::string text;
    text.reserve(armouredLength(message.size()));
    text += StrongCipher::kBeginLine;
    char line[kCharsPerLine + 1];
    for (std::size_t at = 0; at < message.size(); at += kBytesPerLine) {
        const std::size_t count = std::min(kBytesPerLine, message.size() - at);
        sodium_bin2base64(line, sizeof line, bytesOf(message.substr(at)), count, sodium_base64_VARIANT_ORIGINAL);
        text += kLineBreak;
        text += line;
    }
    text += kLineBreak;
    text += StrongCipher::kEndLine;
    // Ends as a line, so whatever a picture's leftover bytes put behind it stays off the END line.
    text += kLineBreak;
    return text;
}

// Where the line after the first BEGIN line starts; a BEGIN line is one that holds nothing else. Editors on
// Windows put a byte-order mark before the first line.
std::optional<std::size_t> bodyStart(std::string_view text) {
    for (std::size_t at = text.find(StrongCipher::kBeginLine); at != std::string_view::npos;
         at = text.find(StrongCipher::kBeginLine, at + 1)) {
        std::size_t after = at + StrongCipher::kBeginLine.size();
        if (after < text.size() && text[after] == '\r')
            ++after;
        const bool lineStart = at == 0 || text[at - 1] == '\n' ||
                               (at == kUtf8ByteOrderMark.size() && text.starts_with(kUtf8ByteOrderMark));
        if (lineStart && after == text.size())
            return after;
        if (lineStart && text[after] == '\n')
            return after + 1;
    }
    return std::nullopt;
}

// The Base64 lines between BEGIN and END put together; line breaks may be CR LF or LF. The END marker ends the
// block wherever its line goes on: a text revealed in full carries the picture's leftover bytes behind it.
std::string base64Body(std::string_view text, std::size_t at) {
    std::string body;
    while (at < text.size()) {
        const std::size_t lineEnd = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, lineEnd - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.starts_with(StrongCipher::kEndLine))
            return body;
        body += line;
        at = lineEnd + 1;
    }
    throw SealBrokenError();
}

std::string memoryText(std::uint32_t kiB) {
    if (kiB % (1024 * 1024) == 0)
        return std::to_string(kiB / (1024 * 1024)) + " GiB";
    if (kiB % 1024 == 0)
        return std::to_string(kiB / 1024) + " MiB";
    return std::to_string(kiB) + " KiB";
}

std::string decodeBase64(const std::string& body) {
    std::string bytes(body.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytesOf(bytes), bytes.size(), body.data(), body.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != body.data() + body.size())
        throw SealBrokenError();
    bytes.resize(length);
    return bytes;
}

} // namespace

NoSealedTextError::NoSealedTextError()
    : PixtarnError("Der Text enthält keinen sicher verschlüsselten Block (eine Zeile „" +
                   std::string(StrongCipher::kBeginLine) + "“ fehlt).") {}

void StrongCipher::CheckLimits(std::uint32_t opsLimit, std::uint32_t memLimitKiB, const SealSettings& settings) {
    if (opsLimit > settings.MaxOpsLimit || memLimitKiB > settings.MaxMemLimitKiB)
        throw SealLimitsError("Der verschlüsselte Text verlangt eine zu aufwendige Schlüsselableitung (" +
                              std::to_string(opsLimit) + " Durchgänge über " + std::to_string(memLimitKiB) +
                              " KiB Speicher); angenommen werden höchstens " + std::to_string(settings.MaxOpsLimit) +
                              " Durchgänge über " + memoryText(settings.MaxMemLimitKiB) + ".");
    if (opsLimit < crypto_pwhash_argon2id_OPSLIMIT_MIN ||
        std::uint64_t{memLimitKiB} * 1024 < crypto_pwhash_argon2id_MEMLIMIT_MIN)
        throw SealBrokenError();
}

std::uint64_t StrongCipher::SealedLength(std::uint64_t plaintextBytes) {
    constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();
    if (plaintextBytes > saturated / 2)
        return saturated;
    return armouredLength(kHeaderBytes + plaintextBytes + kTagBytes);
}

std::string StrongCipher::Seal(std::string_view plaintext, const SecretBytes& passphrase,
                               const SealSettings& settings) {
    if (passphrase.empty())
        throw PixtarnError("Die Passphrase darf nicht leer sein.");
    if (SealedLength(plaintext.size()) > kMaxTextFileBytes)
        throw PixtarnError("Der Text ist zu lang für die sichere Verschlüsselung: verschlüsselt wäre er länger als " +
                           std::to_string(kMaxTextFileBytes >> 20) + " MiB.");
    CheckLimits(settings.OpsLimit, settings.MemLimitKiB, settings);
    StartSodium();
    SealedMessage message;
    message.OpsLimit = settings.OpsLimit;
    message.MemLimitKiB = settings.MemLimitKiB;
    message.Salt = freshOr(settings.Salt);
    message.Nonce = freshOr(settings.Nonce);
    message.Bytes = header(message);
    const SecretBytes key = deriveKey(passphrase, message);
    message.Bytes.resize(kHeaderBytes + plaintext.size() + kTagBytes);
    crypto_aead_xchacha20poly1305_ietf_encrypt(bytesOf(message.Bytes) + kHeaderBytes, nullptr, bytesOf(plaintext),
                                               plaintext.size(), bytesOf(message.Bytes), kHeaderBytes, nullptr,
                                               message.Nonce.data(), key.data());
    return armour(message.Bytes);
}

bool StrongCipher::HoldsSealedText(std::string_view text) {
    return bodyStart(text).has_value();
}

SealedMessage StrongCipher::ReadSealedText(std::string_view text, const SealSettings& settings) {
    const std::optional<std::size_t> start = bodyStart(text);
    if (!start)
        throw NoSealedTextError();
    SealedMessage message;
    message.Bytes = decodeBase64(base64Body(text, *start));
    const std::string_view bytes = message.Bytes;
    if (bytes.size() < kHeaderBytes + kTagBytes || !bytes.starts_with(kMagic) ||
        static_cast<unsigned char>(bytes[3]) != kVersion || static_cast<unsigned char>(bytes[4]) != kAlgorithm)
        throw SealBrokenError();
    message.OpsLimit = readUint32(bytes, kOpsLimitAt);
    message.MemLimitKiB = readUint32(bytes, kMemLimitAt);
    CheckLimits(message.OpsLimit, message.MemLimitKiB, settings);
    std::memcpy(message.Salt.data(), message.Bytes.data() + kSaltAt, message.Salt.size());
    std::memcpy(message.Nonce.data(), message.Bytes.data() + kNonceAt, message.Nonce.size());
    return message;
}

std::string StrongCipher::Unseal(std::string_view text, const SecretBytes& passphrase, const SealSettings& settings) {
    StartSodium();
    SealedMessage message = ReadSealedText(text, settings);
    const SecretBytes key = deriveKey(passphrase, message);
    std::string plaintext(message.Bytes.size() - kHeaderBytes - kTagBytes, '\0');
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(bytesOf(plaintext), nullptr, nullptr,
                                                   bytesOf(message.Bytes) + kHeaderBytes,
                                                   message.Bytes.size() - kHeaderBytes, bytesOf(message.Bytes),
                                                   kHeaderBytes, message.Nonce.data(), key.data()) != 0)
        throw WrongPassphraseError();
    return plaintext;
}
