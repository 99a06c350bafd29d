// Weighted-stego analysis: the share of a channel's values whose lowest bit was replaced, from how far
// each value lies from its neighbours' prediction towards its low-bit twin (Fridrich, Goljan 2004), with
// the predictor, moderated weights and bias correction of Ker and Böhme (2008).
#pragma once

#include <cstdint>

namespace WeightedStego {

// Fed the inner rows of one channel, each with the rows above and below it.
class TSums {
public:
    void AddRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below, std::int32_t width);
    // Unclamped; values a little outside 0..1 mean "none" or "all".
    double EstimateRate() const;

private:
    double FWeight = 0;   // sum of the weights
    double FResidual = 0; // sum of w * (s - flipped s) * (s - prediction)
    double FPattern = 0;  // sum of w * (s - flipped s) * prediction of the same for the neighbours
};

} // namespace WeightedStego
