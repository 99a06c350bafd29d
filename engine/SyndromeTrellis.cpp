#include "engine/SyndromeTrellis.h"

#include "platform/CpuFeatures.h"
#include "platform/Parallel.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

#ifdef PIXTARN_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace SyndromeTrellis {
namespace {

constexpr std::size_t kPathBytes = kStates / 8;
constexpr float kUnreachable = std::numeric_limits<float>::infinity();

// One cover element through the trellis: the cheapest way into each state, and per state whether the element's
// low bit ends as 1 on that way (the way then came from the state with the column flipped).
using StepFunction = void (*)(const float* from, float* to, unsigned bit, float cost, unsigned column,
                              std::uint8_t* path);

void plainStep(const float* from, float* to, unsigned bit, float cost, unsigned column, std::uint8_t* path) {
    std::fill(path, path + kPathBytes, std::uint8_t{0});
    for (unsigned state = 0; state < kStates; ++state) {
        const float keep = bit ? from[state ^ column] : from[state];
        const float flip = (bit ? from[state] : from[state ^ column]) + cost;
        const bool flipped = flip < keep;
        to[state] = flipped ? flip : keep;
        if ((bit ^ static_cast<unsigned>(flipped)) != 0)
            path[state / 8] = static_cast<std::uint8_t>(path[state / 8] | (1u << (state % 8)));
    }
}

#ifdef PIXTARN_HAVE_AVX2_PATH
// Eight states a register: the column's high bits pick the partner register, its low three bits the lanes.
template <unsigned Bit>
__attribute__((target("avx2"))) void avx2StepFor(const float* from, float* to, float cost, unsigned column,
                                                 std::uint8_t* path) {
    const __m256i lanes =
        _mm256_xor_si256(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(static_cast<int>(column & 7)));
    const unsigned partner = column >> 3;
    const __m256 costs = _mm256_set1_ps(cost);
    for (unsigned r = 0; r < kStates / 8; ++r) {
        const __m256 same = _mm256_load_ps(from + 8 * r);
        const __m256 across = _mm256_permutevar8x32_ps(_mm256_load_ps(from + 8 * (r ^ partner)), lanes);
        const __m256 keep = Bit ? across : same;
        const __m256 flip = _mm256_add_ps(Bit ? same : across, costs);
        const __m256 flipped = _mm256_cmp_ps(flip, keep, _CMP_LT_OQ);
        _mm256_store_ps(to + 8 * r, _mm256_blendv_ps(keep, flip, flipped));
        path[r] = static_cast<std::uint8_t>(_mm256_movemask_ps(flipped) ^ (Bit ? 0xFF : 0));
    }
}

void avx2Step(const float* from, float* to, unsigned bit, float cost, unsigned column, std::uint8_t* path) {
    if (bit)
        avx2StepFor<1>(from, to, cost, column, path);
    else
        avx2StepFor<0>(from, to, cost, column, path);
}
#endif

StepFunction& chosenStep() {
#ifdef PIXTARN_HAVE_AVX2_PATH
    static StepFunction step = RunningCpu().Avx2 ? avx2Step : plainStep;
#else
    static StepFunction step = plainStep;
#endif
    return step;
}

// The end of a block settles its row: only ways whose lowest state bit is the message bit go on, shifted down.
void settleRow(float* costs, unsigned messageBit) {
    for (unsigned state = 0; state < kStates / 2; ++state)
        costs[state] = costs[2 * state + messageBit];
    std::fill(costs + kStates / 2, costs + kStates, kUnreachable);
}

// Blocks wider than this are walked through their cheapest elements only; the others keep their bits and shift
// the states by their fixed share of the syndrome. A payload far smaller than the picture then costs little work
// and memory, and the flips the trellis leaves out are ones it would hardly pick.
constexpr std::size_t kBlockSteps = 64;

// The elements of a block the trellis walks through, in the order of the cover, and the share of the others.
unsigned chooseSteps(const std::uint8_t* bits, const float* flipCost, const std::uint8_t* columns,
                     std::size_t blockStart, std::size_t blockEnd, std::vector<std::uint32_t>& steps,
                     std::vector<std::uint32_t>& scratch) {
    const std::size_t first = steps.size();
    if (blockEnd - blockStart <= kBlockSteps) {
        for (std::size_t j = blockStart; j < blockEnd; ++j)
            steps.push_back(static_cast<std::uint32_t>(j));
        return 0;
    }
    scratch.resize(blockEnd - blockStart);
    unsigned fixed = 0;
    for (std::size_t j = blockStart; j < blockEnd; ++j) {
        scratch[j - blockStart] = static_cast<std::uint32_t>(j);
        if (bits[j])
            fixed ^= columns[j - blockStart];
    }
    const auto cheaper = [flipCost](std::uint32_t a, std::uint32_t b) {
        return flipCost[a] < flipCost[b] || (flipCost[a] == flipCost[b] && a < b);
    };
    const auto chosenEnd = scratch.begin() + static_cast<std::ptrdiff_t>(kBlockSteps);
    std::nth_element(scratch.begin(), chosenEnd, scratch.end(), cheaper);
    std::sort(scratch.begin(), chosenEnd);
    steps.insert(steps.end(), scratch.begin(), chosenEnd);
    for (std::size_t i = first; i < steps.size(); ++i)
        if (bits[steps[i]])
            fixed ^= columns[steps[i] - blockStart];
    return fixed;
}

void embedChunk(std::uint8_t* bits, const float* flipCost, std::size_t elements, const std::uint8_t* message,
                std::size_t messageBits, const std::uint8_t* columns, std::size_t firstBlock, std::size_t endBlock,
                std::vector<std::uint8_t>& path) {
    const StepFunction step = chosenStep();
    std::vector<std::uint32_t> steps;
    std::vector<std::uint32_t> scratch;
    std::vector<std::size_t> firstStep(endBlock - firstBlock + 1);
    std::vector<unsigned> fixed(endBlock - firstBlock);
    // Two rows of state costs, traded by pointer: swapping the arrays themselves copied them at every step.
    alignas(32) std::array<float, kStates> rowA{};
    alignas(32) std::array<float, kStates> rowB{};
    float* from = rowA.data();
    float* to = rowB.data();
    std::fill(from, from + kStates, kUnreachable);
    from[0] = 0;
    for (std::size_t block = firstBlock; block < endBlock; ++block) {
        const std::size_t b = block - firstBlock;
        const std::size_t blockStart = BlockStart(block, elements, messageBits);
        firstStep[b] = steps.size();
        fixed[b] = chooseSteps(bits, flipCost, columns, blockStart, BlockStart(block + 1, elements, messageBits), steps,
                               scratch);
        if (fixed[b] != 0) {
            for (unsigned state = 0; state < kStates; ++state)
                to[state] = from[state ^ fixed[b]];
            std::swap(from, to);
        }
        path.resize(steps.size() * kPathBytes);
        for (std::size_t i = firstStep[b]; i < steps.size(); ++i) {
            const std::size_t j = steps[i];
            step(from, to, bits[j], flipCost[j], columns[j - blockStart], path.data() + i * kPathBytes);
            std::swap(from, to);
        }
        settleRow(from, message[block]);
    }
    firstStep.back() = steps.size();
    unsigned state = static_cast<unsigned>(std::min_element(from, from + kStates) - from);
    for (std::size_t block = endBlock; block-- > firstBlock;) {
        const std::size_t b = block - firstBlock;
        state = (state << 1) | message[block];
        const std::size_t blockStart = BlockStart(block, elements, messageBits);
        for (std::size_t i = firstStep[b + 1]; i-- > firstStep[b];) {
            const std::uint8_t* statePath = path.data() + i * kPathBytes;
            const unsigned bit = (statePath[state / 8] >> (state % 8)) & 1u;
            bits[steps[i]] = static_cast<std::uint8_t>(bit);
            if (bit)
                state ^= columns[steps[i] - blockStart];
        }
        state ^= fixed[b];
    }
}

} // namespace

std::size_t BlockStart(std::size_t block, std::size_t elements, std::size_t messageBits) {
    // Pictures hold fewer than 2^30 colour values, so the product stays below 2^60.
    return static_cast<std::size_t>(std::uint64_t{block} * elements / messageBits);
}

std::size_t Width(std::size_t elements, std::size_t messageBits) {
    return (elements + messageBits - 1) / messageBits;
}

void Embed(std::uint8_t* bits, const float* flipCost, std::size_t elements, const std::uint8_t* message,
           std::size_t messageBits, const std::uint8_t* columns) {
    // The chunks are independent trellises, coded side by side.
    const std::size_t chunks = (messageBits + kChunkBits - 1) / kChunkBits;
    ForEachRange(chunks, 1, [&](std::size_t firstChunk, std::size_t endChunk) {
        std::vector<std::uint8_t> path;
        for (std::size_t chunk = firstChunk; chunk < endChunk; ++chunk)
            embedChunk(bits, flipCost, elements, message, messageBits, columns, chunk * kChunkBits,
                       std::min(messageBits, (chunk + 1) * kChunkBits), path);
    });
}

void Extract(const std::uint8_t* bits, std::size_t elements, std::uint8_t* message, std::size_t messageBits,
             const std::uint8_t* columns) {
    // The syndrome is linear: ranges of blocks are read side by side, each from the state 0, and the state a
    // range ends with is its share of the next blocks of its chunk, added afterwards.
    constexpr std::size_t kCarried = kHeight - 1;
    const std::size_t grain = std::max<std::size_t>(16, messageBits / 256);
    const std::size_t ranges = (messageBits + grain - 1) / grain;
    std::vector<unsigned> carries(ranges);
    ForEachRange(ranges, 1, [&](std::size_t firstRange, std::size_t endRange) {
        for (std::size_t range = firstRange; range < endRange; ++range) {
            unsigned state = 0;
            for (std::size_t block = range * grain; block < std::min(messageBits, (range + 1) * grain); ++block) {
                if (block % kChunkBits == 0)
                    state = 0;
                const std::size_t blockStart = BlockStart(block, elements, messageBits);
                const std::size_t blockEnd = BlockStart(block + 1, elements, messageBits);
                for (std::size_t j = blockStart; j < blockEnd; ++j)
                    if (bits[j] & 1u)
                        state ^= columns[j - blockStart];
                message[block] = static_cast<std::uint8_t>(state & 1u);
                state >>= 1;
            }
            carries[range] = state;
        }
    });
    for (std::size_t range = 0; range + 1 < ranges; ++range) {
        const std::size_t next = (range + 1) * grain;
        const std::size_t chunkEnd = std::min(messageBits, (next - 1) / kChunkBits * kChunkBits + kChunkBits);
        for (std::size_t k = 0; k < kCarried && next + k < chunkEnd; ++k)
            message[next + k] = static_cast<std::uint8_t>(message[next + k] ^ ((carries[range] >> k) & 1u));
    }
}

bool UseWay(Way way) {
#ifdef PIXTARN_HAVE_AVX2_PATH
    if (way == Way::Avx2) {
        if (!RunningCpu().Avx2)
            return false;
        chosenStep() = avx2Step;
        return true;
    }
#else
    if (way == Way::Avx2)
        return false;
#endif
    chosenStep() = plainStep;
    return true;
}

} // namespace SyndromeTrellis
