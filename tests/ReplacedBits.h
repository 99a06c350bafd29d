// Pictures with low bits replaced by random bits, as steganography tools write them: spread at random or
// along the hiding walk from its start, for measuring the picture check.
#pragma once

#include "platform/TBitmap.h"

// Replaces the low bit of the given share of each channel's values, spread at random, with random bits.
TBitmap WithRandomBits(TBitmap picture, double rate, unsigned seed);

// Random bits in all three channels of the first share of the pixels along the walk (down each column, then right).
TBitmap WithSequentialBits(TBitmap picture, double share, unsigned seed);
