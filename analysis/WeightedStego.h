// Weighted-stego analysis: the share of a channel's values whose lowest bit was replaced, from how far
// each value lies from its neighbours' prediction towards its low-bit twin (Fridrich, Goljan 2004), with
// the predictor, moderated weights and bias correction of Ker and Böhme (2008).
#pragma once

#include "analysis/ChannelPlane.h"

namespace WeightedStego {

// Unclamped estimate; values a little outside 0..1 mean "none" or "all".
double EstimateRate(const TChannelPlane& plane);

} // namespace WeightedStego
