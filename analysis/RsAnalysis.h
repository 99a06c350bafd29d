// RS analysis: the share of a channel's values whose lowest bit was replaced, from how flipping
// low bits changes the smoothness of small pixel groups (Fridrich, Goljan, Du 2001).
#pragma once

#include "analysis/ChannelPlane.h"

namespace RsAnalysis {

// Unclamped estimate; values a little outside 0..1 mean "none" or "all".
double EstimateRate(const TChannelPlane& plane);

} // namespace RsAnalysis
