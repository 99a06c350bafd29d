#include "analysis/WeightedStego.h"

namespace WeightedStego {

// The prediction kernel is 1/2 at the four sides and -1/4 at the corners.
void TSums::AddRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below, std::int32_t width) {
    float weight = 0, residual = 0, pattern = 0;
    const auto twin = [](std::uint8_t v) { return static_cast<float>(2 * (v & 1) - 1); };
    // The sums may be added in any order: floating-point rounding differs only far below the estimate's noise.
    const std::int32_t last = width - 1;
#pragma omp simd reduction(+ : weight, residual, pattern)
    for (std::int32_t x = 1; x < last; ++x) {
        const float n = above[x], s = below[x], w = row[x - 1], e = row[x + 1];
        const float nw = above[x - 1], ne = above[x + 1], sw = below[x - 1], se = below[x + 1];
        const float sides = n + s + w + e;
        const float corners = nw + ne + sw + se;
        const float prediction = 0.5f * sides - 0.25f * corners;
        // Moderated weights from the variance of all eight neighbours. Values 0, 1, 254 and 255 get none:
        // a decoder's clipping piles up the ends of the range, so there the parity is no coin toss.
        const float mean = 0.125f * (sides + corners);
        const float squares = n * n + s * s + w * w + e * e + nw * nw + ne * ne + sw * sw + se * se;
        const float inRange = row[x] > 1 && row[x] < 254 ? 1.0f : 0.0f;
        const float weightHere = inRange / (10.0f + 0.125f * squares - mean * mean);
        // +1 for an odd value (its twin lies below it), -1 for an even one.
        const float direction = twin(row[x]);
        const float neighbourDirections =
            0.5f * (twin(above[x]) + twin(below[x]) + twin(row[x - 1]) + twin(row[x + 1])) -
            0.25f * (twin(above[x - 1]) + twin(above[x + 1]) + twin(below[x - 1]) + twin(below[x + 1]));
        weight += weightHere;
        residual += weightHere * direction * (static_cast<float>(row[x]) - prediction);
        pattern += weightHere * direction * neighbourDirections;
    }
    FWeight += weight;
    FResidual += residual;
    FPattern += pattern;
}

double TSums::EstimateRate() const {
    if (FWeight <= 0)
        return 0;
    const double plain = 2 * FResidual / FWeight;
    // The prediction uses changed neighbours too, which adds about rate * pattern to the plain estimate.
    // The exact term divides by (1 - rate) and, measured on photos, only amplifies noise near full embedding.
    const double pattern = FPattern / FWeight;
    return plain / (1 + pattern);
}

} // namespace WeightedStego
