// The program-wide pseudo-random generator (xoshiro256**), seeded once and drawn from one byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace RandomGenerator {

void Seed(std::uint64_t seed);
// Seeds from the clock, as the main window does once when it is created.
void Randomize();
// One draw, uniform over 0..255.
std::uint8_t NextByte();
// The same draws as count calls of NextByte, in the same order, for whole pictures at a time.
void NextBytes(std::uint8_t* bytes, std::size_t count);

// How large draws are made: one word after another, or in lanes side by side. The widest the processor offers
// is used; tests try each. False, and nothing changed, where the processor lacks the way.
enum class DrawWay { OneByOne, Avx2Lanes, Avx512Lanes };
bool UseDrawWay(DrawWay way);

} // namespace RandomGenerator
