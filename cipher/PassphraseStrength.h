// How hard a passphrase is to guess, judged only from its length and the kinds of characters in it.
#pragma once

#include <cstddef>

enum class PassphraseStrength { Weak, Medium, Strong };

// Shorter passphrases are weak and earn a warning; they are never refused.
inline constexpr std::size_t kWeakPassphraseBelow = 10;

// kinds: how many of lower-case letters, upper-case letters, digits and other characters occur (0 to 4).
PassphraseStrength RatePassphrase(std::size_t length, int kinds);
