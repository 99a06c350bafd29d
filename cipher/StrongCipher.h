// Passphrase encryption beside the text cipher: an Argon2id key, XChaCha20-Poly1305, the result armoured as text.
#pragma once

#include "cipher/SealSettings.h"
#include "cipher/SecretBytes.h"
#include "platform/PixtarnError.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A sealed block that is no well-formed message: cut short, its Base64 or its header changed.
class SealBrokenError : public PixtarnError {
public:
    SealBrokenError()
        : PixtarnError("Der verschlüsselte Block ist beschädigt oder unvollständig und kann nicht entschlüsselt "
                       "werden.") {}

protected:
    using PixtarnError::PixtarnError;
};

// A well-formed block whose tag does not match: the passphrase is wrong, or the encrypted bytes were changed.
class WrongPassphraseError : public SealBrokenError {
public:
    WrongPassphraseError()
        : SealBrokenError("Der Text konnte nicht entschlüsselt werden: falsche Passphrase oder veränderter Text.") {}
};

// The sealed text asks for a key derivation beyond our limits; refused before any work is done.
class SealLimitsError : public PixtarnError {
public:
    using PixtarnError::PixtarnError;
};

// The text holds no "-----BEGIN PIXTARN-----" line.
class NoSealedTextError : public PixtarnError {
public:
    NoSealedTextError();
};

// The fields of a sealed message as read from its armour, before any key is derived.
struct SealedMessage {
    std::uint32_t OpsLimit = 0;
    std::uint32_t MemLimitKiB = 0;
    std::array<unsigned char, 16> Salt{};
    std::array<unsigned char, 24> Nonce{};
    // The whole binary message: the header (the associated data) followed by the ciphertext and its tag.
    std::string Bytes;
};

class StrongCipher {
public:
    static constexpr std::string_view kBeginLine = "-----BEGIN PIXTARN-----";
    static constexpr std::string_view kEndLine = "-----END PIXTARN-----";
    static constexpr std::size_t kHeaderBytes = 53;
    static constexpr std::size_t kTagBytes = 16;
    // At most ten passes over at most 1 GiB.
    static constexpr std::uint32_t kMaxOpsLimit = SealSettings{}.MaxOpsLimit;
    static constexpr std::uint32_t kMaxMemLimitKiB = SealSettings{}.MaxMemLimitKiB;

    // The armoured text for plaintext; throws PixtarnError for an empty passphrase or a text too long to
    // be read back as a text file.
    static std::string Seal(std::string_view plaintext, const SecretBytes& passphrase,
                            const SealSettings& settings = {});
    // The plaintext of the first armoured block in text. Throws NoSealedTextError, SealLimitsError or
    // SealBrokenError (WrongPassphraseError when only the tag fails). Of the settings only the largest passes and
    // memory count.
    static std::string Unseal(std::string_view text, const SecretBytes& passphrase, const SealSettings& settings = {});

    static bool HoldsSealedText(std::string_view text);
    // The first armoured block's fields, checked up to the key derivation (limits included).
    static SealedMessage ReadSealedText(std::string_view text, const SealSettings& settings = {});
    // Throws SealLimitsError above the settings' largest and SealBrokenError below what Argon2id accepts.
    static void CheckLimits(std::uint32_t opsLimit, std::uint32_t memLimitKiB, const SealSettings& settings = {});
    // Length of the armoured text for a plaintext of that many bytes.
    static std::uint64_t SealedLength(std::uint64_t plaintextBytes);
};
