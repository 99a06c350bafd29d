#include "analysis/RsAnalysis.h"

#include "analysis/RateEstimate.h"
#include "platform/CpuFeatures.h"

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>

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

// Regular minus singular groups of one row.
struct GroupSums {
    int Positive = 0, Negative = 0, PositiveInverted = 0, NegativeInverted = 0;
};

// A group's four values read as one word and taken apart by shifts: whole words one after another, which the
// compiler vectorises, where four byte loads a group apart it does not.
__attribute__((always_inline)) inline void countGroups(const std::uint8_t* row, std::int32_t groups, GroupSums& sums) {
    int positive = 0, negative = 0, positiveInverted = 0, negativeInverted = 0;
#pragma omp simd reduction(+ : positive, negative, positiveInverted, negativeInverted)
    for (std::int32_t g = 0; g < groups; ++g) {
        std::uint32_t word;
        std::memcpy(&word, row + 4 * static_cast<std::ptrdiff_t>(g), sizeof word);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap32(word);
        const int a = static_cast<int>(word & 255), b = static_cast<int>(word >> 8 & 255);
        const int c = static_cast<int>(word >> 16 & 255), d = static_cast<int>(word >> 24);
        const int plain = roughness(a, b, c, d);
        positive += sign(roughness(a, b ^ 1, c ^ 1, d) - plain);
        negative += sign(roughness(a, flipNegative(b), flipNegative(c), d) - plain);
        // The same group with every low bit inverted first.
        const int ia = a ^ 1, ib = b ^ 1, ic = c ^ 1, id = d ^ 1;
        const int inverted = roughness(ia, ib, ic, id);
        positiveInverted += sign(roughness(ia, b, c, id) - inverted);
        negativeInverted += sign(roughness(ia, flipNegative(ib), flipNegative(ic), id) - inverted);
    }
    sums.Positive += positive;
    sums.Negative += negative;
    sums.PositiveInverted += positiveInverted;
    sums.NegativeInverted += negativeInverted;
}

#ifdef PIXTARN_HAVE_AVX2_PATH
// The same loop eight groups to a register; whole numbers, so the counts are the same either way.
__attribute__((target("avx2"))) void countGroupsAvx2(const std::uint8_t* row, std::int32_t groups, GroupSums& sums) {
    countGroups(row, groups, sums);
}
#endif

} // namespace

namespace RsAnalysis {

void GroupCounter::AddRow(const std::uint8_t* row, std::int32_t width) {
    GroupSums sums;
#ifdef PIXTARN_HAVE_AVX2_PATH
    if (RunningCpu().Avx2)
        countGroupsAvx2(row, width / 4, sums);
    else
#endif
        countGroups(row, width / 4, sums);
    FPositive += sums.Positive;
    FNegative += sums.Negative;
    FPositiveInverted += sums.PositiveInverted;
    FNegativeInverted += sums.NegativeInverted;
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
