// The least key derivation Argon2id accepts, for tests and benchmarks that seal without measuring the derivation.
#pragma once

#include "cipher/SealSettings.h"

// One pass over 8 KiB: the program's own settings take a good part of a second for each derivation.
inline SealSettings CheapSealSettings() {
    SealSettings settings;
    settings.OpsLimit = 1;
    settings.MemLimitKiB = 8;
    return settings;
}
