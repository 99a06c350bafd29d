#include "analysis/WeightedStego.h"

#include <algorithm>
#include <cmath>

namespace WeightedStego {

void WsSums::AddRow(const WsRows& channel, const WsRows& guide, std::int32_t width) {
    float weight = 0, residual = 0, pattern = 0;
    // +1 for an odd value (its twin lies below it), -1 for an even one.
    const auto twin = [](std::uint8_t v) { return static_cast<float>(2 * (v & 1) - 1); };
    // The kernel is 1/2 at the four sides and -1/4 at the corners, for values and for low-bit directions alike.
    const auto kernel = [](float n, float s, float w, float e, float nw, float ne, float sw, float se) {
        return 0.5f * (n + s + w + e) - 0.25f * (nw + ne + sw + se);
    };
    const std::uint8_t *above = channel.Above, *row = channel.Row, *below = channel.Below;
    const std::uint8_t *guideAbove = guide.Above, *guideRow = guide.Row, *guideBelow = guide.Below;
    // The sums may be added in any order: floating-point rounding differs only far below the estimate's noise.
    const std::int32_t last = width - 1;
#pragma omp simd reduction(+ : weight, residual, pattern)
    for (std::int32_t x = 1; x < last; ++x) {
        const float n = above[x], s = below[x], w = row[x - 1], e = row[x + 1];
        const float nw = above[x - 1], ne = above[x + 1], sw = below[x - 1], se = below[x + 1];
        // Where the guide's value lies off its own prediction, this channel's value most likely does too.
        const float guideError = static_cast<float>(guideRow[x]) -
                                 kernel(guideAbove[x], guideBelow[x], guideRow[x - 1], guideRow[x + 1],
                                        guideAbove[x - 1], guideAbove[x + 1], guideBelow[x - 1], guideBelow[x + 1]);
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
    FWeight += weight;
    FResidual += residual;
    FPattern += pattern;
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
