#include "fuzz/FuzzChecks.h"

#include "cipher/StrongCipher.h"
#include "fuzz/FuzzCheck.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// The passphrase the seeds are sealed with, so that the fuzzer reaches the decryption too.
constexpr std::string_view kPassphrase = "Fuzz-Passphrase";

// Far below the program's own limits, so no input costs more than a fraction of a millisecond; a seed
// asking for more still goes through the limit check before any key is derived.
SealSettings lowLimits() {
    SealSettings settings;
    settings.MaxOpsLimit = 2;
    settings.MaxMemLimitKiB = 64;
    return settings;
}

// The least work Argon2id takes: one pass over 8 KiB.
constexpr std::uint32_t kLeastOpsLimit = 1;
constexpr std::uint32_t kLeastMemLimitKiB = 8;

std::uint32_t uint32At(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

} // namespace

void CheckSealedText(FuzzInput input) {
    const std::string text(reinterpret_cast<const char*>(input.data()), input.size());
    const SealSettings limits = lowLimits();
    SealedMessage message;
    try {
        message = StrongCipher::ReadSealedText(text, limits);
    } catch (const NoSealedTextError&) {
        FUZZ_CHECK(!StrongCipher::HoldsSealedText(text));
        return;
    } catch (const SealLimitsError&) {
        return;
    } catch (const SealBrokenError&) {
        return;
    }
    // What is read is a whole message of this format, its fields as they stand in its header, within the limits.
    const std::string_view bytes = message.Bytes;
    FUZZ_CHECK(StrongCipher::HoldsSealedText(text));
    FUZZ_CHECK(bytes.size() >= StrongCipher::kHeaderBytes + StrongCipher::kTagBytes);
    FUZZ_CHECK(bytes.starts_with(std::string_view("PXT\x01\x01", 5)));
    FUZZ_CHECK(message.OpsLimit == uint32At(bytes, 5) && message.MemLimitKiB == uint32At(bytes, 9));
    FUZZ_CHECK(message.OpsLimit >= kLeastOpsLimit && message.OpsLimit <= limits.MaxOpsLimit);
    FUZZ_CHECK(message.MemLimitKiB >= kLeastMemLimitKiB && message.MemLimitKiB <= limits.MaxMemLimitKiB);
    FUZZ_CHECK(std::memcmp(message.Salt.data(), bytes.data() + 13, message.Salt.size()) == 0);
    FUZZ_CHECK(std::memcmp(message.Nonce.data(), bytes.data() + 29, message.Nonce.size()) == 0);

    const SecretBytes passphrase(kPassphrase);
    std::string plaintext;
    try {
        plaintext = StrongCipher::Unseal(text, passphrase, limits);
    } catch (const SealBrokenError&) {
        return;
    }
    // Only the one message that was sealed decrypts: sealing its plaintext again with the same parameters
    // gives that message byte for byte.
    SealSettings same = limits;
    same.OpsLimit = message.OpsLimit;
    same.MemLimitKiB = message.MemLimitKiB;
    same.Salt = message.Salt;
    same.Nonce = message.Nonce;
    FUZZ_CHECK(plaintext.size() == bytes.size() - StrongCipher::kHeaderBytes - StrongCipher::kTagBytes);
    FUZZ_CHECK(StrongCipher::ReadSealedText(StrongCipher::Seal(plaintext, passphrase, same), limits).Bytes == bytes);
}
