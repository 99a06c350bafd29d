#include "analysis/RsAnalysis.h"

#include "analysis/RateEstimate.h"

#include <cstdlib>

namespace {

// Regular minus singular groups under the flip masks, for the picture and for its low bits inverted.
struct RegularMinusSingular {
    std::int64_t positive = 0, negative = 0, positiveInverted = 0, negativeInverted = 0;
};

inline int flipPositive(int v) {
    return v ^ 1;
}
inline int flipNegative(int v) {
    return ((v + 1) ^ 1) - 1;
}
inline int roughness(int a, int b, int c, int d) {
    return std::abs(b - a) + std::abs(c - b) + std::abs(d - c);
}
inline int sign(int v) {
    return (v > 0) - (v < 0);
}

// Groups of four neighbours in a row with the mask 0 1 1 0.
RegularMinusSingular countGroups(const TChannelPlane& plane) {
    RegularMinusSingular result;
    for (std::int32_t y = 0; y < plane.Height; ++y) {
        const std::uint8_t* row = plane.Row(y);
        int positive = 0, negative = 0, positiveInverted = 0, negativeInverted = 0;
        for (std::int32_t x = 0; x + 3 < plane.Width; x += 4) {
            const int a = row[x], b = row[x + 1], c = row[x + 2], d = row[x + 3];
            const int plain = roughness(a, b, c, d);
            positive += sign(roughness(a, flipPositive(b), flipPositive(c), d) - plain);
            negative += sign(roughness(a, flipNegative(b), flipNegative(c), d) - plain);
            // The same group with every low bit inverted first.
            const int ia = a ^ 1, ib = b ^ 1, ic = c ^ 1, id = d ^ 1;
            const int inverted = roughness(ia, ib, ic, id);
            positiveInverted += sign(roughness(ia, b, c, id) - inverted);
            negativeInverted += sign(roughness(ia, flipNegative(ib), flipNegative(ic), id) - inverted);
        }
        result.positive += positive;
        result.negative += negative;
        result.positiveInverted += positiveInverted;
        result.negativeInverted += negativeInverted;
    }
    return result;
}

} // namespace

namespace RsAnalysis {

double EstimateRate(const TChannelPlane& plane) {
    const RegularMinusSingular counts = countGroups(plane);
    const auto d0 = static_cast<double>(counts.positive);
    const auto d1 = static_cast<double>(counts.positiveInverted);
    const auto n0 = static_cast<double>(counts.negative);
    const auto n1 = static_cast<double>(counts.negativeInverted);
    const double z = RateEstimate::SmallerRoot(2 * (d1 + d0), n0 - n1 - d1 - 3 * d0, d0 - n0);
    return std::abs(z - 0.5) < 1e-12 ? 1.0 : z / (z - 0.5);
}

} // namespace RsAnalysis
