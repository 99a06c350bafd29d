// Pictures with low bits replaced by random bits, as steganography tools write them: spread at random or
// along the hiding walk from its start, for measuring the picture check.
#pragma once

#include "platform/TBitmap.h"

// Replaces the low bit of the given share of each channel's values, spread at random, with random bits.
TBitmap WithRandomBits(TBitmap picture, double rate, unsigned seed);

// The same for a grey picture's pixels: one random bit for all three values of a pixel, so a grey picture
// stays grey, as replacement in a picture of one grey channel leaves it.
TBitmap WithRandomGreyBits(TBitmap picture, double rate, unsigned seed);

// Random bits in all three channels of the first share of the pixels along the walk (down each column, then right);
// alike, one bit for a pixel's three values.
TBitmap WithSequentialBits(TBitmap picture, double share, unsigned seed, bool alike = false);
