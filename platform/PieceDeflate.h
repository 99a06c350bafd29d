// Compresses a byte stream into one zlib stream, in independent pieces on all processor cores.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

// Fills `into` with the stream's bytes from `offset` on; called on several threads at once for different ranges.
using StreamBytes = std::function<void(std::uint64_t offset, std::span<std::uint8_t> into)>;
// Takes the compressed stream in order, on the calling thread; `streamDone` counts the stream's bytes behind it.
using CompressedBytes = std::function<void(std::span<const std::uint8_t> compressed, std::uint64_t streamDone)>;

// Matches looks back for any repeat (zlib level 4, filtered); RunsOnly for repeats of the last byte, four times
// faster where longer repeats are rare, as in rows a few pixels wide, whose filter bytes break every match.
enum class DeflateSearch { Matches, RunsOnly };

// Each piece starts with the 32 KiB before it as its dictionary and ends on a byte boundary, so the pieces
// are compressed side by side and their output joins into a stream any zlib reader takes. An exception
// thrown by `take` or `bytes` stops the work and comes out of this call.
void DeflateInPieces(std::uint64_t size, const StreamBytes& bytes, const CompressedBytes& take,
                     DeflateSearch search = DeflateSearch::Matches);
