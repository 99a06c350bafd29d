// Sample Pairs Analysis: the share of a channel's values whose lowest bit was replaced, from the
// trace sets of neighbouring value pairs (Dumitrescu, Wu, Wang 2003).
#pragma once

#include <cstdint>

namespace SamplePairs {

// How a row's pairs are counted; both give the same counts. Tests compare them.
enum class PairWay { OneByOne, Avx2 };

// Fed one channel's rows in order; neighbours to the right and below make the pairs.
class PairCounter {
public:
    void AddRow(const std::uint8_t* row, const std::uint8_t* rowAbove, std::int32_t width, PairWay way = PairWay::Avx2);
    // The pairs (first[i], second[i]) for i < count, first the upper or left value.
    void AddPairs(const std::uint8_t* first, const std::uint8_t* second, std::size_t count,
                  PairWay way = PairWay::Avx2);
    // Another counter's rows, as if fed to this one: the sums are whole numbers, so the order does not matter.
    void Add(const PairCounter& other);
    // Unclamped; values a little outside 0..1 mean "none" or "all".
    double EstimateRate() const;

private:
    // The estimate's three equations, each summed over the trace sets from 0 upwards, pair by pair.
    std::int64_t FEqual = 0, FRising = 0, FFalling = 0;
};

} // namespace SamplePairs
