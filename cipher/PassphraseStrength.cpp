#include "cipher/PassphraseStrength.h"

PassphraseStrength RatePassphrase(std::size_t length, int kinds) {
    // A long sentence of plain words is strong without mixed kinds; a short one needs them.
    if (length < kWeakPassphraseBelow || (kinds <= 1 && length < 16))
        return PassphraseStrength::Weak;
    if (length >= 24 || (length >= 14 && kinds >= 3))
        return PassphraseStrength::Strong;
    return PassphraseStrength::Medium;
}
