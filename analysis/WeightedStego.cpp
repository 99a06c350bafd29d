#include "analysis/WeightedStego.h"

#include "platform/CpuFeatures.h"

#include <algorithm>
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
// The same operations as kernel(), in the same order, eight columns at once.
__attribute__((target("avx2"), always_inline)) inline __m256 kernelAt(__m256 n, __m256 s, __m256 w, __m256 e, __m256 nw,
                                                                      __m256 ne, __m256 sw, __m256 se) {
    const __m256 sides = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(n, s), w), e);
    const __m256 corners = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(nw, ne), sw), se);
    return _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(0.5f), sides), _mm256_mul_ps(_mm256_set1_ps(0.25f), corners));
}

// Values and their twins (+1 odd, -1 even) of the eight neighbours of columns x .. x + 7.
struct Around {
    __m256 V[9], T[9]; // n s w e nw ne sw se, then the value itself
};

__attribute__((target("avx2"), always_inline)) inline void aroundAt(const WsRows& rows, std::int32_t x, Around& a) {
    const std::uint8_t* at[9] = {rows.Above + x,     rows.Below + x,     rows.Row + x - 1,
                                 rows.Row + x + 1,   rows.Above + x - 1, rows.Above + x + 1,
                                 rows.Below + x - 1, rows.Below + x + 1, rows.Row + x};
    const __m256i one = _mm256_set1_epi32(1);
    for (int i = 0; i < 9; ++i) {
        const __m256i bytes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at[i])));
        a.V[i] = _mm256_cvtepi32_ps(bytes);
        // 2 * (v & 1) - 1
        a.T[i] = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_slli_epi32(_mm256_and_si256(bytes, one), 1), one));
    }
}

// addValue for columns x .. x + 7, each into its own lane.
__attribute__((target("avx2"), always_inline)) inline void addEightAvx2(const WsRows& channel, const WsRows& guide,
                                                                        std::int32_t x, __m256& weight,
                                                                        __m256& residual, __m256& pattern) {
    Around c, g;
    aroundAt(channel, x, c);
    aroundAt(guide, x, g);
    const __m256 guideError =
        _mm256_sub_ps(g.V[8], kernelAt(g.V[0], g.V[1], g.V[2], g.V[3], g.V[4], g.V[5], g.V[6], g.V[7]));
    const __m256 prediction =
        _mm256_add_ps(kernelAt(c.V[0], c.V[1], c.V[2], c.V[3], c.V[4], c.V[5], c.V[6], c.V[7]), guideError);
    __m256 sum = c.V[0], squares = _mm256_mul_ps(c.V[0], c.V[0]);
    for (int i = 1; i < 8; ++i) {
        sum = _mm256_add_ps(sum, c.V[i]);
        squares = _mm256_add_ps(squares, _mm256_mul_ps(c.V[i], c.V[i]));
    }
    const __m256 mean = _mm256_mul_ps(_mm256_set1_ps(0.125f), sum);
    const __m256 inRange = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(c.V[8], _mm256_set1_ps(1.0f), _CMP_GT_OQ),
                                                       _mm256_cmp_ps(c.V[8], _mm256_set1_ps(254.0f), _CMP_LT_OQ)),
                                         _mm256_set1_ps(1.0f));
    const __m256 spread =
        _mm256_sub_ps(_mm256_add_ps(_mm256_set1_ps(10.0f), _mm256_mul_ps(_mm256_set1_ps(0.125f), squares)),
                      _mm256_mul_ps(mean, mean));
    const __m256 weightHere = _mm256_div_ps(inRange, spread);
    const __m256 direction = c.T[8];
    const __m256 neighbourDirections =
        _mm256_sub_ps(_mm256_add_ps(kernelAt(c.T[0], c.T[1], c.T[2], c.T[3], c.T[4], c.T[5], c.T[6], c.T[7]), g.T[8]),
                      kernelAt(g.T[0], g.T[1], g.T[2], g.T[3], g.T[4], g.T[5], g.T[6], g.T[7]));
    const __m256 weighted = _mm256_mul_ps(weightHere, direction);
    weight = _mm256_add_ps(weight, weightHere);
    residual = _mm256_add_ps(residual, _mm256_mul_ps(weighted, _mm256_sub_ps(c.V[8], prediction)));
    pattern = _mm256_add_ps(pattern, _mm256_mul_ps(weighted, neighbourDirections));
}

__attribute__((target("avx2"))) void addBlocksAvx2(const WsRows& channel, const WsRows& guide, std::int32_t blocks,
                                                   LaneSums& lanes) {
    __m256 weight[2], residual[2], pattern[2];
    for (int half = 0; half < 2; ++half) {
        weight[half] = _mm256_loadu_ps(lanes.Weight + 8 * half);
        residual[half] = _mm256_loadu_ps(lanes.Residual + 8 * half);
        pattern[half] = _mm256_loadu_ps(lanes.Pattern + 8 * half);
    }
    for (std::int32_t block = 0; block < blocks; ++block)
        for (int half = 0; half < 2; ++half)
            addEightAvx2(channel, guide, 1 + block * kLanes + 8 * half, weight[half], residual[half], pattern[half]);
    for (int half = 0; half < 2; ++half) {
        _mm256_storeu_ps(lanes.Weight + 8 * half, weight[half]);
        _mm256_storeu_ps(lanes.Residual + 8 * half, residual[half]);
        _mm256_storeu_ps(lanes.Pattern + 8 * half, pattern[half]);
    }
}
#endif

} // namespace

WsRowSums WsSums::SumRow(const WsRows& channel, const WsRows& guide, std::int32_t width, WsWay way) {
    LaneSums lanes;
    const std::int32_t values = std::max(0, width - 2), blocks = values / kLanes;
#ifdef PIXTARN_HAVE_AVX2_PATH
    if (way == WsWay::Avx2 && RunningCpu().Avx2)
        addBlocksAvx2(channel, guide, blocks, lanes);
    else
#endif
        addBlocksOneByOne(channel, guide, blocks, lanes);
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
                        std::int32_t width) {
    FGrey = true;
    const std::uint8_t* row = channel.Row;
    const auto stripes = static_cast<std::size_t>((width + kGreyStripe - 1) / kGreyStripe);
    if (FStripes.size() < stripes)
        FStripes.resize(stripes);
    for (std::int32_t x = 1; x < width - 1; ++x) {
        if (row[x] <= 1 || row[x] >= 254)
            continue;
        const float prediction = 0.5f * (static_cast<float>(otherRow[x]) + static_cast<float>(secondOtherRow[x]));
        Stripe& stripe = FStripes[static_cast<std::size_t>(x / kGreyStripe)];
        stripe.Weight += 1;
        FWeight += 1;
        stripe.Residual += static_cast<float>(2 * (row[x] & 1) - 1) * (static_cast<float>(row[x]) - prediction);
    }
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
