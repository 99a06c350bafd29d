#include "analysis/WeightedStego.h"

#include "platform/CpuFeatures.h"

#include <algorithm>
#include <array>
#include <cmath>

#ifdef PIXTARN_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace WeightedStego {

namespace {

// The sums of a row go into 16 lanes by column, the columns a whole number of 16 do not fill into the first
// lane, and the lanes are added up in their order: the order of the vectorised loop the estimate was first
// measured with, kept so every rate stays the same to the last bit on every processor.
constexpr std::int32_t kLanes = 16;

struct LaneSums {
    float Weight[kLanes] = {}, Residual[kLanes] = {}, Pattern[kLanes] = {};
};

// +1 for an odd value (its twin lies below it), -1 for an even one.
inline float twin(std::uint8_t v) {
    return static_cast<float>(2 * (v & 1) - 1);
}

// The kernel is 1/2 at the four sides and -1/4 at the corners, for values and for low-bit directions alike.
inline float kernel(float n, float s, float w, float e, float nw, float ne, float sw, float se) {
    return 0.5f * (n + s + w + e) - 0.25f * (nw + ne + sw + se);
}

// What the value at x adds to the three sums.
inline void addValue(const WsRows& channel, const WsRows& guide, std::int32_t x, float& weight, float& residual,
                     float& pattern) {
    const std::uint8_t *above = channel.Above, *row = channel.Row, *below = channel.Below;
    const std::uint8_t *guideAbove = guide.Above, *guideRow = guide.Row, *guideBelow = guide.Below;
    const float n = above[x], s = below[x], w = row[x - 1], e = row[x + 1];
    const float nw = above[x - 1], ne = above[x + 1], sw = below[x - 1], se = below[x + 1];
    // Where the guide's value lies off its own prediction, this channel's value most likely does too.
    const float guideError = static_cast<float>(guideRow[x]) -
                             kernel(guideAbove[x], guideBelow[x], guideRow[x - 1], guideRow[x + 1], guideAbove[x - 1],
                                    guideAbove[x + 1], guideBelow[x - 1], guideBelow[x + 1]);
    const float prediction = kernel(n, s, w, e, nw, ne, sw, se) + guideError;
    // Moderated weights from the variance of all eight neighbours. Values 0, 1, 254 and 255 get none:
    // a decoder's clipping piles up the ends of the range, so there the parity is no coin toss.
    const float mean = 0.125f * (n + s + w + e + nw + ne + sw + se);
    const float squares = n * n + s * s + w * w + e * e + nw * nw + ne * ne + sw * sw + se * se;
    const float inRange = row[x] > 1 && row[x] < 254 ? 1.0f : 0.0f;
    const float weightHere = inRange / (10.0f + 0.125f * squares - mean * mean);
    const float direction = twin(row[x]);
    // Replaced bits among the values the prediction uses, the guide's included.
    const float neighbourDirections =
        kernel(twin(above[x]), twin(below[x]), twin(row[x - 1]), twin(row[x + 1]), twin(above[x - 1]),
               twin(above[x + 1]), twin(below[x - 1]), twin(below[x + 1])) +
        twin(guideRow[x]) -
        kernel(twin(guideAbove[x]), twin(guideBelow[x]), twin(guideRow[x - 1]), twin(guideRow[x + 1]),
               twin(guideAbove[x - 1]), twin(guideAbove[x + 1]), twin(guideBelow[x - 1]), twin(guideBelow[x + 1]));
    weight += weightHere;
    residual += weightHere * direction * (static_cast<float>(row[x]) - prediction);
    pattern += weightHere * direction * neighbourDirections;
}

// Columns 1 .. 16 * blocks, lane by lane.
void addBlocksOneByOne(const WsRows& channel, const WsRows& guide, std::int32_t blocks, LaneSums& lanes) {
    for (std::int32_t block = 0; block < blocks; ++block)
        for (std::int32_t lane = 0; lane < kLanes; ++lane)
            addValue(channel, guide, 1 + block * kLanes + lane, lanes.Weight[lane], lanes.Residual[lane],
                     lanes.Pattern[lane]);
}

#ifdef PIXTARN_HAVE_AVX2_PATH
// Every step before the weight's division is exact in floats: the values are whole numbers below 256, the
// kernels multiples of 1/4 below 2^11, the spread (10 + the mean of the squares - the squared mean) a multiple
// of 1/64 below 2^17. So these steps are done here in whole numbers, 16 columns to a register, scaled by 4 and
// 64, and turned into floats of exactly the same values as the one-by-one way's; the division and the three
// sums are the same float operations in the same lanes.

// Sixteen values from p on, widened to 16 bits.
__attribute__((target("avx2"), always_inline)) inline __m256i sixteenAt(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// 4 * kernel(): twice the sides less the corners.
__attribute__((target("avx2"), always_inline)) inline __m256i kernel4At(const __m256i (&v)[9]) {
    const __m256i sides = _mm256_add_epi16(_mm256_add_epi16(v[0], v[1]), _mm256_add_epi16(v[2], v[3]));
    const __m256i corners = _mm256_add_epi16(_mm256_add_epi16(v[4], v[5]), _mm256_add_epi16(v[6], v[7]));
    return _mm256_sub_epi16(_mm256_add_epi16(sides, sides), corners);
}

// The values of the eight neighbours of columns x .. x + 15 (n s w e nw ne sw se), then the values themselves.
__attribute__((target("avx2"), always_inline)) inline void valuesAt(const WsRows& rows, std::int32_t x,
                                                                    __m256i (&v)[9]) {
    const std::uint8_t* at[9] = {rows.Above + x,     rows.Below + x,     rows.Row + x - 1,
                                 rows.Row + x + 1,   rows.Above + x - 1, rows.Above + x + 1,
                                 rows.Below + x - 1, rows.Below + x + 1, rows.Row + x};
    for (int i = 0; i < 9; ++i)
        v[i] = sixteenAt(at[i]);
}

// How many of four of the values (from index from on) are odd.
__attribute__((target("avx2"), always_inline)) inline __m256i oddOf(const __m256i (&v)[9], int from) {
    const __m256i one = _mm256_set1_epi16(1);
    return _mm256_add_epi16(_mm256_add_epi16(_mm256_and_si256(v[from], one), _mm256_and_si256(v[from + 1], one)),
                            _mm256_add_epi16(_mm256_and_si256(v[from + 2], one), _mm256_and_si256(v[from + 3], one)));
}

// The 16-bit lanes of half (0: columns 0 .. 7, 1: 8 .. 15) as 32-bit ones.
__attribute__((target("avx2"), always_inline)) inline __m256i halfOf(__m256i v, int half) {
    return _mm256_cvtepi16_epi32(half == 0 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1));
}

// n^2 + s^2, w^2 + e^2, ... added up per column, in 32 bits: columns 0 .. 3 and 8 .. 11 in lo, 4 .. 7 and 12 .. 15
// in hi (the order the 16-bit unpacking leaves them in).
__attribute__((target("avx2"), always_inline)) inline void squaresAt(const __m256i (&v)[9], __m256i& lo, __m256i& hi) {
    lo = hi = _mm256_setzero_si256();
    for (int i = 0; i < 8; i += 2) {
        const __m256i low = _mm256_unpacklo_epi16(v[i], v[i + 1]), high = _mm256_unpackhi_epi16(v[i], v[i + 1]);
        lo = _mm256_add_epi32(lo, _mm256_madd_epi16(low, low));
        hi = _mm256_add_epi32(hi, _mm256_madd_epi16(high, high));
    }
}

// What one channel's columns x .. x + 15 give the estimate, its own or as another channel's guide: its values,
// 4 * their kernel, how many of the sides and of the corners are odd, its twins, 64 * the spread of its
// neighbours in the halves of the columns (0: x .. x + 7, 1: x + 8 .. x + 15), and whether its values get a weight.
struct ChannelParts {
    __m256i Value, Kernel4, OddSides, OddCorners, Twin, InRange;
    __m256i Spread64[2];
};

__attribute__((target("avx2"), always_inline)) inline ChannelParts partsAt(const WsRows& rows, std::int32_t x) {
    __m256i v[9];
    valuesAt(rows, x, v);
    ChannelParts parts;
    const __m256i one = _mm256_set1_epi16(1);
    parts.Value = v[8];
    parts.Kernel4 = kernel4At(v);
    parts.OddSides = oddOf(v, 0);
    parts.OddCorners = oddOf(v, 4);
    parts.Twin = _mm256_sub_epi16(_mm256_slli_epi16(_mm256_and_si256(v[8], one), 1), one);
    // Values 0, 1, 254 and 255 get no weight.
    parts.InRange = _mm256_and_si256(_mm256_cmpgt_epi16(v[8], one), _mm256_cmpgt_epi16(_mm256_set1_epi16(254), v[8]));
    // 64 * spread = 640 + 8 * squares - sum^2, the sum of the eight neighbours below 2^11.
    __m256i sum = v[0];
    for (int i = 1; i < 8; ++i)
        sum = _mm256_add_epi16(sum, v[i]);
    __m256i squaresLo, squaresHi;
    squaresAt(v, squaresLo, squaresHi);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sumLo = _mm256_unpacklo_epi16(sum, zero), sumHi = _mm256_unpackhi_epi16(sum, zero);
    const __m256i base = _mm256_set1_epi32(640);
    const __m256i spreadLo =
        _mm256_sub_epi32(_mm256_add_epi32(base, _mm256_slli_epi32(squaresLo, 3)), _mm256_madd_epi16(sumLo, sumLo));
    const __m256i spreadHi =
        _mm256_sub_epi32(_mm256_add_epi32(base, _mm256_slli_epi32(squaresHi, 3)), _mm256_madd_epi16(sumHi, sumHi));
    parts.Spread64[0] = _mm256_permute2x128_si256(spreadLo, spreadHi, 0x20);
    parts.Spread64[1] = _mm256_permute2x128_si256(spreadLo, spreadHi, 0x31);
    return parts;
}

// addValue for columns x .. x + 15 of a channel c guided by g, each into its own lane: columns x .. x + 7 into the
// registers of half 0, x + 8 .. x + 15 into those of half 1.
__attribute__((target("avx2"), always_inline)) inline void addPartsAvx2(const ChannelParts& c, const ChannelParts& g,
                                                                        __m256 (&weight)[2], __m256 (&residual)[2],
                                                                        __m256 (&pattern)[2]) {
    // 4 * (value - prediction) and 4 * the neighbours' directions.
    const __m256i prediction4 = _mm256_sub_epi16(_mm256_add_epi16(c.Kernel4, _mm256_slli_epi16(g.Value, 2)), g.Kernel4);
    const __m256i off4 = _mm256_sub_epi16(_mm256_slli_epi16(c.Value, 2), prediction4);
    // With twins 2 * odd - 1, 4 * kernel() of the twins is 4 * (odd sides) - 2 * (odd corners) - 4, so the channel's
    // less the guide's, plus 4 * the guide's own twin, is this.
    const __m256i directions4 = _mm256_sub_epi16(
        _mm256_add_epi16(_mm256_slli_epi16(_mm256_sub_epi16(c.OddSides, g.OddSides), 2),
                         _mm256_slli_epi16(_mm256_and_si256(g.Value, _mm256_set1_epi16(1)), 3)),
        _mm256_add_epi16(_mm256_slli_epi16(_mm256_sub_epi16(c.OddCorners, g.OddCorners), 1), _mm256_set1_epi16(4)));
    const __m256 quarter = _mm256_set1_ps(0.25f);
    for (int half = 0; half < 2; ++half) {
        const __m256 spread = _mm256_mul_ps(_mm256_cvtepi32_ps(c.Spread64[half]), _mm256_set1_ps(1.0f / 64));
        const __m256 weightHere =
            _mm256_div_ps(_mm256_and_ps(_mm256_castsi256_ps(halfOf(c.InRange, half)), _mm256_set1_ps(1.0f)), spread);
        const __m256 direction = _mm256_cvtepi32_ps(halfOf(c.Twin, half));
        const __m256 off = _mm256_mul_ps(_mm256_cvtepi32_ps(halfOf(off4, half)), quarter);
        const __m256 neighbourDirections = _mm256_mul_ps(_mm256_cvtepi32_ps(halfOf(directions4, half)), quarter);
        const __m256 weighted = _mm256_mul_ps(weightHere, direction);
        weight[half] = _mm256_add_ps(weight[half], weightHere);
        residual[half] = _mm256_add_ps(residual[half], _mm256_mul_ps(weighted, off));
        pattern[half] = _mm256_add_ps(pattern[half], _mm256_mul_ps(weighted, neighbourDirections));
    }
}

// The lanes' registers of one channel.
struct LaneRegisters {
    __m256 Weight[2], Residual[2], Pattern[2];
};

__attribute__((target("avx2"), always_inline)) inline LaneRegisters loadLanes(const LaneSums& lanes) {
    LaneRegisters registers;
    for (int half = 0; half < 2; ++half) {
        registers.Weight[half] = _mm256_loadu_ps(lanes.Weight + 8 * half);
        registers.Residual[half] = _mm256_loadu_ps(lanes.Residual + 8 * half);
        registers.Pattern[half] = _mm256_loadu_ps(lanes.Pattern + 8 * half);
    }
    return registers;
}

__attribute__((target("avx2"), always_inline)) inline void storeLanes(const LaneRegisters& registers, LaneSums& lanes) {
    for (int half = 0; half < 2; ++half) {
        _mm256_storeu_ps(lanes.Weight + 8 * half, registers.Weight[half]);
        _mm256_storeu_ps(lanes.Residual + 8 * half, registers.Residual[half]);
        _mm256_storeu_ps(lanes.Pattern + 8 * half, registers.Pattern[half]);
    }
}

__attribute__((target("avx2"))) void addBlocksAvx2(const WsRows& channel, const WsRows& guide, std::int32_t blocks,
                                                   LaneSums& lanes) {
    LaneRegisters sums = loadLanes(lanes);
    for (std::int32_t block = 0; block < blocks; ++block) {
        const std::int32_t x = 1 + block * kLanes;
        addPartsAvx2(partsAt(channel, x), partsAt(guide, x), sums.Weight, sums.Residual, sums.Pattern);
    }
    storeLanes(sums, lanes);
}

// The three channels at once, each channel's parts worked out once for itself and for the channel it guides.
__attribute__((target("avx2"))) void addBlocksOfThreeAvx2(const std::array<WsRows, 3>& channels,
                                                          const std::array<int, 3>& guides, std::int32_t blocks,
                                                          std::array<LaneSums, 3>& lanes) {
    std::array<LaneRegisters, 3> sums;
    for (std::size_t c = 0; c < 3; ++c)
        sums[c] = loadLanes(lanes[c]);
    for (std::int32_t block = 0; block < blocks; ++block) {
        const std::int32_t x = 1 + block * kLanes;
        const ChannelParts parts[3] = {partsAt(channels[0], x), partsAt(channels[1], x), partsAt(channels[2], x)};
        for (std::size_t c = 0; c < 3; ++c)
            addPartsAvx2(parts[c], parts[static_cast<std::size_t>(guides[c])], sums[c].Weight, sums[c].Residual,
                         sums[c].Pattern);
    }
    for (std::size_t c = 0; c < 3; ++c)
        storeLanes(sums[c], lanes[c]);
}
#endif

// A grey picture's row, stripe by stripe of 16 columns: the values off the ends of the range, and twice their
// residuals (each value's twin direction times twice its distance from the other two channels' mean), whole
// numbers. Each residual is a whole multiple of 1/2 and the sums stay far below 2^52, so adding a stripe's half
// sum at once gives the same sums as adding value after value.
constexpr std::int32_t kGreyColumns = 16;

template <typename StripeSums>
void addGreyStripe(const std::uint8_t* row, const std::uint8_t* other, const std::uint8_t* second, std::int32_t from,
                   std::int32_t to, StripeSums& stripe, double& weight) {
    int values = 0, twice = 0;
    for (std::int32_t x = from; x < to; ++x) {
        const int v = row[x];
        const int inRange = v > 1 && v < 254 ? 1 : 0;
        values += inRange;
        twice += inRange * (2 * (v & 1) - 1) * (2 * v - other[x] - second[x]);
    }
    stripe.Weight += values;
    weight += values;
    stripe.Residual += 0.5 * twice;
}

// Stripes first .. end - 1, whole ones of the columns 1 .. width - 2 the row's values have.
template <typename StripeSums>
void addGreyStripes(const std::uint8_t* row, const std::uint8_t* other, const std::uint8_t* second, std::int32_t width,
                    std::int32_t first, std::int32_t end, StripeSums* stripes, double& weight) {
    for (std::int32_t s = first; s < end; ++s)
        addGreyStripe(row, other, second, std::max(1, s * kGreyColumns), std::min(width - 1, (s + 1) * kGreyColumns),
                      stripes[s], weight);
}

#ifdef PIXTARN_HAVE_AVX2_PATH
// The stripes that lie wholly inside, a stripe to a register in 16-bit lanes; the first (from column 1) and the
// last (to the column before the last) one by one.
template <typename StripeSums>
__attribute__((target("avx2"))) void addGreyStripesAvx2(const std::uint8_t* row, const std::uint8_t* other,
                                                        const std::uint8_t* second, std::int32_t width,
                                                        std::int32_t stripes, StripeSums* sums, double& weight) {
    const std::int32_t inside = std::max(1, (width - 1) / kGreyColumns);
    addGreyStripes(row, other, second, width, 0, std::min(1, stripes), sums, weight);
    const __m256i one = _mm256_set1_epi16(1), top = _mm256_set1_epi16(254);
    for (std::int32_t s = 1; s < inside; ++s) {
        const std::int32_t x = kGreyColumns * s;
        const __m256i v = sixteenAt(row + x);
        const __m256i inRange = _mm256_and_si256(_mm256_cmpgt_epi16(v, one), _mm256_cmpgt_epi16(top, v));
        const __m256i apart =
            _mm256_sub_epi16(_mm256_add_epi16(v, v), _mm256_add_epi16(sixteenAt(other + x), sixteenAt(second + x)));
        // An odd value keeps its distance, an even one turns it round: (apart ^ -even) + even.
        const __m256i even = _mm256_andnot_si256(v, one);
        const __m256i turned =
            _mm256_add_epi16(_mm256_xor_si256(apart, _mm256_sub_epi16(_mm256_setzero_si256(), even)), even);
        const __m256i pairs = _mm256_madd_epi16(_mm256_and_si256(turned, inRange), one);
        const __m128i fours = _mm_add_epi32(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1));
        const __m128i twos = _mm_add_epi32(fours, _mm_shuffle_epi32(fours, 0x4E));
        const int twice = _mm_cvtsi128_si32(_mm_add_epi32(twos, _mm_shuffle_epi32(twos, 0xB1)));
        const int values = __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(inRange))) / 2;
        sums[s].Weight += values;
        weight += values;
        sums[s].Residual += 0.5 * twice;
    }
    addGreyStripes(row, other, second, width, std::max(1, inside), stripes, sums, weight);
}
#endif

// The columns past the whole blocks into the first lane, then the lanes added up in their order.
WsRowSums rowSumsOf(const WsRows& channel, const WsRows& guide, std::int32_t values, std::int32_t blocks,
                    LaneSums& lanes) {
    for (std::int32_t x = 1 + blocks * kLanes; x <= values; ++x)
        addValue(channel, guide, x, lanes.Weight[0], lanes.Residual[0], lanes.Pattern[0]);
    WsRowSums sums;
    for (std::int32_t lane = 0; lane < kLanes; ++lane) {
        sums.Weight += lanes.Weight[lane];
        sums.Residual += lanes.Residual[lane];
        sums.Pattern += lanes.Pattern[lane];
    }
    return sums;
}

// The sums of a row of n channels, channel c guided by rows[guides[c]] (the rows after the n channels are
// guides only): all n at once in AVX2 registers where the processor has them.
template <std::size_t N>
std::array<WsRowSums, N> sumRows(const std::array<WsRows, N == 1 ? 2 : N>& rows, const std::array<int, N>& guides,
                                 std::int32_t width, WsWay way) {
    std::array<LaneSums, N> lanes;
    const std::int32_t values = std::max(0, width - 2), blocks = values / kLanes;
    const auto guideOf = [&](std::size_t c) { return rows[static_cast<std::size_t>(guides[c])]; };
    bool vectorised = false;
#ifdef PIXTARN_HAVE_AVX2_PATH
    if (way == WsWay::Avx2 && RunningCpu().Avx2) {
        if constexpr (N == 1)
            addBlocksAvx2(rows[0], guideOf(0), blocks, lanes[0]);
        else
            addBlocksOfThreeAvx2(rows, guides, blocks, lanes);
        vectorised = true;
    }
#else
    (void)way;
#endif
    for (std::size_t c = 0; c < N && !vectorised; ++c)
        addBlocksOneByOne(rows[c], guideOf(c), blocks, lanes[c]);
    std::array<WsRowSums, N> sums;
    for (std::size_t c = 0; c < N; ++c)
        sums[c] = rowSumsOf(rows[c], guideOf(c), values, blocks, lanes[c]);
    return sums;
}

} // namespace

WsRowSums WsSums::SumRow(const WsRows& channel, const WsRows& guide, std::int32_t width, WsWay way) {
    return sumRows<1>({channel, guide}, {1}, width, way)[0];
}

std::array<WsRowSums, 3> WsSums::SumRows(const std::array<WsRows, 3>& channels, const std::array<int, 3>& guides,
                                         std::int32_t width, WsWay way) {
    return sumRows<3>(channels, guides, width, way);
}

void WsSums::AddGrey(const WsSums& other) {
    FGrey = FGrey || other.FGrey;
    FWeight += other.FWeight;
    if (FStripes.size() < other.FStripes.size())
        FStripes.resize(other.FStripes.size());
    for (std::size_t s = 0; s < other.FStripes.size(); ++s) {
        FStripes[s].Weight += other.FStripes[s].Weight;
        FStripes[s].Residual += other.FStripes[s].Residual;
    }
}

void WsSums::AddGreyRow(const WsRows& channel, const std::uint8_t* otherRow, const std::uint8_t* secondOtherRow,
                        std::int32_t width, WsWay way) {
    static_assert(kGreyStripe == kGreyColumns);
    FGrey = true;
    const auto stripes = static_cast<std::size_t>((width + kGreyStripe - 1) / kGreyStripe);
    if (FStripes.size() < stripes)
        FStripes.resize(stripes);
    // Stripes that reach a value: columns 1 .. width - 2.
    const std::int32_t reached = width > 2 ? (width - 2) / kGreyStripe + 1 : 0;
#ifdef PIXTARN_HAVE_AVX2_PATH
    if (way == WsWay::Avx2 && RunningCpu().Avx2) {
        addGreyStripesAvx2(channel.Row, otherRow, secondOtherRow, width, reached, FStripes.data(), FWeight);
        return;
    }
#endif
    addGreyStripes(channel.Row, otherRow, secondOtherRow, width, 0, reached, FStripes.data(), FWeight);
}

double WsSums::EstimateRate() const {
    if (FWeight <= 0)
        return 0;
    if (FGrey) {
        // Each channel's low bit is changed with half the rate p; the other two channels' changes move the
        // prediction too, so the plain estimate is 2p - p^2 rather than p. Solved for p in each stripe of
        // columns, as a text written along the walk (down each column) has a rate of its own there.
        double weight = 0, rate = 0;
        for (const Stripe& stripe : FStripes) {
            if (stripe.Weight <= 0)
                continue;
            const double plain = std::min(1.0, 2 * stripe.Residual / stripe.Weight);
            weight += stripe.Weight;
            rate += stripe.Weight * (plain >= 0 ? 1 - std::sqrt(1 - plain) : plain / 2);
        }
        return weight > 0 ? rate / weight : 0;
    }
    const double plain = 2 * FResidual / FWeight;
    // The prediction uses changed neighbours too, which adds about rate * pattern to the plain estimate.
    // The exact term divides by (1 - rate) and, measured on photos, only amplifies noise near full embedding.
    const double pattern = FPattern / FWeight;
    return plain / (1 + pattern);
}

} // namespace WeightedStego
