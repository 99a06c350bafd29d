// The program-wide pseudo-random generator (xoshiro256**), seeded once and drawn from one byte at a time.
#pragma once

#include <cstdint>

namespace RandomGenerator {

void Seed(std::uint64_t seed);
// Seeds from the clock, as the main window does once when it is created.
void Randomize();
// One draw, uniform over 0..255.
std::uint8_t NextByte();

} // namespace RandomGenerator
