#include "analysis/RsAnalysis.h"

#include "analysis/RateEstimate.h"

#include <cstdlib>

namespace {

inline int flipNegative(int v) {
    return ((v + 1) ^ 1) - 1;
}
inline int roughness(int a, int b, int c, int d) {
    return std::abs(b - a) + std::abs(c - b) + std::abs(d - c);
}
inline int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

namespace RsAnalysis {

void GroupCounter::AddRow(const std::uint8_t* row, std::int32_t width) {
    int positive = 0, negative = 0, positiveInverted = 0, negativeInverted = 0;
    for (std::int32_t x = 0; x + 3 < width; x += 4) {
        const int a = row[x], b = row[x + 1], c = row[x + 2], d = row[x + 3];
        const int plain = roughness(a, b, c, d);
        positive += sign(roughness(a, b ^ 1, c ^ 1, d) - plain);
        negative += sign(roughness(a, flipNegative(b), flipNegative(c), d) - plain);
        // The same group with every low bit inverted first.
        const int ia = a ^ 1, ib = b ^ 1, ic = c ^ 1, id = d ^ 1;
        const int inverted = roughness(ia, ib, ic, id);
        positiveInverted += sign(roughness(ia, b, c, id) - inverted);
        negativeInverted += sign(roughness(ia, flipNegative(ib), flipNegative(ic), id) - inverted);
    }
    FPositive += positive;
    FNegative += negative;
    FPositiveInverted += positiveInverted;
    FNegativeInverted += negativeInverted;
}

void GroupCounter::Add(const GroupCounter& other) {
    FPositive += other.FPositive;
    FNegative += other.FNegative;
    FPositiveInverted += other.FPositiveInverted;
    FNegativeInverted += other.FNegativeInverted;
}

double GroupCounter::EstimateRate() const {
    const auto d0 = static_cast<double>(FPositive);
    const auto d1 = static_cast<double>(FPositiveInverted);
    const auto n0 = static_cast<double>(FNegative);
    const auto n1 = static_cast<double>(FNegativeInverted);
    const double z = RateEstimate::SmallerRoot(2 * (d1 + d0), n0 - n1 - d1 - 3 * d0, d0 - n0);
    return std::abs(z - 0.5) < 1e-12 ? 1.0 : z / (z - 0.5);
}

} // namespace RsAnalysis
