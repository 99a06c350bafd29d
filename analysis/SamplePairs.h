// Sample Pairs Analysis: the share of a channel's values whose lowest bit was replaced, from the
// trace sets of neighbouring value pairs (Dumitrescu, Wu, Wang 2003).
#pragma once

#include <array>
#include <cstdint>

namespace SamplePairs {

// Fed one channel's rows in order; neighbours to the right and below make the pairs.
class PairCounter {
public:
    void AddRow(const std::uint8_t* row, const std::uint8_t* rowAbove, std::int32_t width);
    // Unclamped; values a little outside 0..1 mean "none" or "all".
    double EstimateRate();

private:
    static constexpr std::size_t kBins = 255 * 4; // trace set -127..127, then the pair's two low bits
    void flush();

    std::array<std::uint32_t, kBins> FPartial{};
    std::array<std::uint64_t, kBins> FCounts{};
    std::uint64_t FPartialPairs = 0;
};

} // namespace SamplePairs
