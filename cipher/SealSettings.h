// The key derivation's work and the limits a sealed text is held to, chosen by the caller of the passphrase encryption.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

struct SealSettings {
    // Argon2id passes and memory; libsodium's "moderate" choice.
    std::uint32_t OpsLimit = 3;
    std::uint32_t MemLimitKiB = 256 * 1024;
    // Fixed instead of fresh random values, for known-answer tests only.
    std::optional<std::array<unsigned char, 16>> Salt;
    std::optional<std::array<unsigned char, 24>> Nonce;
    // The most a sealed text may ask for, checked before any key is derived: a crafted message must not tie
    // up the machine. Lower only where many texts of unknown origin are read, as in fuzzing.
    std::uint32_t MaxOpsLimit = 10;
    std::uint32_t MaxMemLimitKiB = 1024 * 1024;
};
