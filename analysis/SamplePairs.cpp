#include "analysis/SamplePairs.h"

#include "analysis/RateEstimate.h"

#include <limits>

namespace {

inline std::size_t pairIndex(unsigned u, unsigned v) {
    return static_cast<std::size_t>(((static_cast<int>(v >> 1) - static_cast<int>(u >> 1) + 127) << 2) |
                                    static_cast<int>((u & 1) << 1 | (v & 1)));
}

} // namespace

namespace SamplePairs {

void PairCounter::AddRow(const std::uint8_t* row, const std::uint8_t* rowAbove, std::int32_t width) {
    // A table entry holds at most 2^32 - 1 counts.
    if (FPartialPairs + 2 * static_cast<std::uint64_t>(width) > std::numeric_limits<std::uint32_t>::max())
        flush();
    for (std::int32_t x = 0; x + 1 < width; ++x)
        ++FPartial[pairIndex(row[x], row[x + 1])];
    if (rowAbove)
        for (std::int32_t x = 0; x < width; ++x)
            ++FPartial[pairIndex(rowAbove[x], row[x])];
    FPartialPairs += 2 * static_cast<std::uint64_t>(width);
}

void PairCounter::flush() {
    for (std::size_t i = 0; i < kBins; ++i)
        FCounts[i] += FPartial[i];
    FPartial.fill(0);
    FPartialPairs = 0;
}

double PairCounter::EstimateRate() {
    flush();
    // Each pair counted in both orders: the pair (u, v) also stands as (v, u) in trace set -m.
    auto n = [&](int m, int bits) {
        const int swapped = (bits >> 1) | ((bits & 1) << 1);
        return static_cast<double>(FCounts[static_cast<std::size_t>((m + 127) * 4 + bits)] +
                                   FCounts[static_cast<std::size_t>((127 - m) * 4 + swapped)]);
    };
    // Cover pairs with difference 2m+1 start at an even value (pattern 01 of trace set m) as often as at
    // an odd one (pattern 10 of trace set m+1); undoing the flips that embedding caused restores that balance.
    // Summed over all trace sets the equation degenerates; from trace set 0 upwards it keeps its weight.
    double equal = 0, rising = 0, falling = 0;
    for (int m = 0; m < 127; ++m) {
        equal += n(m, 0) + n(m, 3) - n(m + 1, 0) - n(m + 1, 3);
        rising += n(m, 1) - n(m + 1, 2);
        falling += n(m, 2) - n(m + 1, 1);
    }
    return 2 * RateEstimate::SmallerRoot(equal + rising + falling, -equal - 2 * rising, rising);
}

} // namespace SamplePairs
