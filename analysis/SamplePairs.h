// Sample Pairs Analysis: the share of a channel's values whose lowest bit was replaced, from the
// trace sets of neighbouring value pairs (Dumitrescu, Wu, Wang 2003).
#pragma once

#include "analysis/ChannelPlane.h"

namespace SamplePairs {

// Unclamped estimate; values a little outside 0..1 mean "none" or "all".
double EstimateRate(const TChannelPlane& plane);

} // namespace SamplePairs
