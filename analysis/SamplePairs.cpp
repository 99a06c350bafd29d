#include "analysis/SamplePairs.h"

#include "analysis/RateEstimate.h"
#include "platform/CpuFeatures.h"

#include <algorithm>

#ifdef PIXTARN_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

// The estimate is linear in the counts of the trace sets, so what each pair adds to its three sums follows from
// the pair alone. With a = min(u, v) and b = max(u, v), a pair (u, v) adds
//   to Equal:   2 when u == v; -1 when (a, b) is (0, 254) or (1, 255);
//   to Rising:  the sign of v - u times lowV - lowU (0 where the low bits agree); -1 when (a, b) is (0, 255);
//   to Falling: minus that product; 2 when u and v differ in the low bit alone; -1 when (a, b) is (1, 254).
// These are the sums over the trace sets m = 0 .. 126 of n(m, 00) + n(m, 11) - n(m+1, 00) - n(m+1, 11),
// n(m, 01) - n(m+1, 10) and n(m, 10) - n(m+1, 01), each pair counted in both orders, taken apart pair by pair.
namespace {

struct PairCounts {
    std::int64_t Same = 0;        // u == v
    std::int64_t OtherLow = 0;    // low bits differ
    std::int64_t OddAbove = 0;    // low bits differ and the larger value is v exactly when v is odd
    std::int64_t LowBitApart = 0; // u ^ v == 1
    std::int64_t EqualEnds = 0;   // (a, b) is (0, 254) or (1, 255)
    std::int64_t RisingEnds = 0;  // (a, b) is (0, 255)
    std::int64_t FallingEnds = 0; // (a, b) is (1, 254)
};

void countOneByOne(const std::uint8_t* first, const std::uint8_t* second, std::size_t count, PairCounts& counts) {
    for (std::size_t i = 0; i < count; ++i) {
        const int u = first[i], v = second[i], a = std::min(u, v), b = std::max(u, v);
        counts.Same += u == v ? 1 : 0;
        const bool otherLow = ((u ^ v) & 1) != 0;
        counts.OtherLow += otherLow ? 1 : 0;
        counts.OddAbove += otherLow && (v > u) == ((v & 1) != 0) ? 1 : 0;
        counts.LowBitApart += (u ^ v) == 1 ? 1 : 0;
        counts.EqualEnds += (a == 0 && b == 254) || (a == 1 && b == 255) ? 1 : 0;
        counts.RisingEnds += a == 0 && b == 255 ? 1 : 0;
        counts.FallingEnds += a == 1 && b == 254 ? 1 : 0;
    }
}

#ifdef PIXTARN_HAVE_AVX2_PATH
// 32 pairs per step into byte counters, which are emptied into the totals before they could overflow.
__attribute__((target("avx2"))) std::size_t countAvx2(const std::uint8_t* first, const std::uint8_t* second,
                                                      std::size_t count, PairCounts& counts) {
    constexpr int kCounters = 7;
    std::int64_t* totals[kCounters] = {&counts.Same,      &counts.OtherLow,   &counts.OddAbove,   &counts.LowBitApart,
                                       &counts.EqualEnds, &counts.RisingEnds, &counts.FallingEnds};
    const __m256i one = _mm256_set1_epi8(1), zero = _mm256_setzero_si256();
    const __m256i ff = _mm256_set1_epi8(static_cast<char>(0xff)), fe = _mm256_set1_epi8(static_cast<char>(0xfe));
    std::size_t done = 0;
    while (done + 32 <= count) {
        __m256i counters[kCounters];
        for (__m256i& counter : counters)
            counter = zero;
        for (int step = 0; step < 255 && done + 32 <= count; ++step, done += 32) {
            const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + done));
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + done));
            const __m256i a = _mm256_min_epu8(u, v), b = _mm256_max_epu8(u, v), apart = _mm256_xor_si256(u, v);
            const __m256i same = _mm256_cmpeq_epi8(u, v);
            const __m256i otherLow = _mm256_cmpeq_epi8(_mm256_and_si256(apart, one), one);
            // v is the larger where v == max and the values differ; v odd where its low bit is set.
            const __m256i vLarger = _mm256_andnot_si256(same, _mm256_cmpeq_epi8(v, b));
            const __m256i vOdd = _mm256_cmpeq_epi8(_mm256_and_si256(v, one), one);
            const __m256i oddAbove = _mm256_andnot_si256(_mm256_xor_si256(vLarger, vOdd), otherLow);
            const __m256i lowBitApart = _mm256_cmpeq_epi8(apart, one);
            const __m256i aZero = _mm256_cmpeq_epi8(a, zero), aOne = _mm256_cmpeq_epi8(a, one);
            const __m256i bFe = _mm256_cmpeq_epi8(b, fe), bFf = _mm256_cmpeq_epi8(b, ff);
            const __m256i equalEnds = _mm256_or_si256(_mm256_and_si256(aZero, bFe), _mm256_and_si256(aOne, bFf));
            const __m256i masks[kCounters] = {same,
                                              otherLow,
                                              oddAbove,
                                              lowBitApart,
                                              equalEnds,
                                              _mm256_and_si256(aZero, bFf),
                                              _mm256_and_si256(aOne, bFe)};
            for (int c = 0; c < kCounters; ++c)
                counters[c] = _mm256_sub_epi8(counters[c], masks[c]);
        }
        for (int c = 0; c < kCounters; ++c) {
            const __m256i sums = _mm256_sad_epu8(counters[c], zero);
            *totals[c] += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                          _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3);
        }
    }
    return done;
}
#endif

// Whole numbers, so either way gives the same counts.
void countPairs(const std::uint8_t* first, const std::uint8_t* second, std::size_t count, PairCounts& counts,
                SamplePairs::PairWay way) {
    std::size_t done = 0;
#ifdef PIXTARN_HAVE_AVX2_PATH
    if (way == SamplePairs::PairWay::Avx2 && RunningCpu().Avx2)
        done = countAvx2(first, second, count, counts);
#else
    (void)way;
#endif
    countOneByOne(first + done, second + done, count - done, counts);
}

} // namespace

namespace SamplePairs {

void PairCounter::AddRow(const std::uint8_t* row, const std::uint8_t* rowAbove, std::int32_t width, PairWay way) {
    if (width > 1)
        AddPairs(row, row + 1, static_cast<std::size_t>(width - 1), way);
    if (rowAbove && width > 0)
        AddPairs(rowAbove, row, static_cast<std::size_t>(width), way);
}

void PairCounter::AddPairs(const std::uint8_t* first, const std::uint8_t* second, std::size_t count, PairWay way) {
    PairCounts counts;
    countPairs(first, second, count, counts, way);
    const std::int64_t sign = 2 * counts.OddAbove - counts.OtherLow;
    FEqual += 2 * counts.Same - counts.EqualEnds;
    FRising += sign - counts.RisingEnds;
    FFalling += -sign + 2 * counts.LowBitApart - counts.FallingEnds;
}

void PairCounter::Add(const PairCounter& other) {
    FEqual += other.FEqual;
    FRising += other.FRising;
    FFalling += other.FFalling;
}

double PairCounter::EstimateRate() const {
    // Whole numbers far below 2^53: exactly the sums of the trace sets' counts.
    const auto equal = static_cast<double>(FEqual), rising = static_cast<double>(FRising),
               falling = static_cast<double>(FFalling);
    return 2 * RateEstimate::SmallerRoot(equal + rising + falling, -equal - 2 * rising, rising);
}

} // namespace SamplePairs
