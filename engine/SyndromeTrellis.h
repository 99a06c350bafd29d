// Syndrome-trellis code: chooses which low bits of a cover sequence to flip so that the sequence's syndrome
// under a banded parity-check matrix equals a message, at close to the least total flipping cost.
#pragma once

#include <cstddef>
#include <cstdint>

namespace SyndromeTrellis {

// Rows of the small submatrix; the trellis has 2^kHeight states.
constexpr int kHeight = 7;
constexpr int kStates = 1 << kHeight;
// Message bits coded as one independent trellis: bounds the path memory to 1 MiB.
constexpr std::size_t kChunkBits = 1024;

// Message bit i is the parity of block i and the kHeight - 1 blocks before it within its chunk. Block i holds
// cover elements [BlockStart(i), BlockStart(i + 1)); element k of a block enters rows i.. by column k.
std::size_t BlockStart(std::size_t block, std::size_t elements, std::size_t messageBits);
// Columns a submatrix needs for this many elements and message bits: the widest block.
std::size_t Width(std::size_t elements, std::size_t messageBits);

// Sets bits[j] (0 or 1, the elements' low bits on entry) so that Extract gives message; flipping element j costs
// flipCost[j]; in a block wider than 64 elements only its 64 cheapest may flip. messageBits must be at least 1 and at
// most elements; columns holds Width(...) entries, each with its lowest bit set.
void Embed(std::uint8_t* bits, const float* flipCost, std::size_t elements, const std::uint8_t* message,
           std::size_t messageBits, const std::uint8_t* columns);
// The message the low bits carry.
void Extract(const std::uint8_t* bits, std::size_t elements, std::uint8_t* message, std::size_t messageBits,
             const std::uint8_t* columns);

// How the trellis is walked: state by state, or eight states a step in AVX2 registers. Both give the same
// bits. False, and nothing changed, where the processor lacks the way.
enum class Way { Plain, Avx2 };
bool UseWay(Way way);

} // namespace SyndromeTrellis
