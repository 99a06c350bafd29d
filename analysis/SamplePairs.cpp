#include "analysis/SamplePairs.h"

#include "analysis/RateEstimate.h"

#include <array>
#include <cstdint>

namespace {

// Trace set m = (v >> 1) - (u >> 1) runs from -127 to 127; inside it the pair's two low bits.
constexpr int kTraceSets = 255;
using PairCounts = std::array<std::uint64_t, kTraceSets * 4>;

inline int pairIndex(unsigned u, unsigned v) {
    return ((static_cast<int>(v >> 1) - static_cast<int>(u >> 1) + 127) << 2) |
           static_cast<int>((u & 1) << 1 | (v & 1));
}

// Neighbours to the right and below, each pair counted in both orders.
PairCounts countPairs(const TChannelPlane& plane) {
    std::array<std::array<std::uint32_t, kTraceSets * 4>, 2> partial{};
    PairCounts counts{};
    auto flush = [&] {
        for (auto& table : partial)
            for (std::size_t i = 0; i < table.size(); ++i) {
                counts[i] += table[i];
                table[i] = 0;
            }
    };
    for (std::int32_t y = 0; y < plane.Height; ++y) {
        const std::uint8_t* row = plane.Row(y);
        for (std::int32_t x = 0; x + 1 < plane.Width; ++x)
            ++partial[0][static_cast<std::size_t>(pairIndex(row[x], row[x + 1]))];
        if (y + 1 < plane.Height) {
            const std::uint8_t* below = plane.Row(y + 1);
            for (std::int32_t x = 0; x < plane.Width; ++x)
                ++partial[1][static_cast<std::size_t>(pairIndex(row[x], below[x]))];
        }
        if ((y & 1023) == 1023) // a table entry holds at most 2^32 - 1 counts
            flush();
    }
    flush();
    PairCounts both{};
    for (int m = -127; m <= 127; ++m)
        for (int bits = 0; bits < 4; ++bits) {
            const int swapped = (bits >> 1) | ((bits & 1) << 1);
            both[static_cast<std::size_t>((m + 127) * 4 + bits)] =
                counts[static_cast<std::size_t>((m + 127) * 4 + bits)] +
                counts[static_cast<std::size_t>((127 - m) * 4 + swapped)];
        }
    return both;
}

} // namespace

namespace SamplePairs {

double EstimateRate(const TChannelPlane& plane) {
    const PairCounts counts = countPairs(plane);
    auto n = [&](int m, int bits) {
        return static_cast<double>(counts[static_cast<std::size_t>((m + 127) * 4 + bits)]);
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
    const double a = equal + rising + falling;
    const double b = -equal - 2 * rising;
    const double c = rising;
    return 2 * RateEstimate::SmallerRoot(a, b, c);
}

} // namespace SamplePairs
