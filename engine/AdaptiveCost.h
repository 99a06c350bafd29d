// What changing a colour value by one costs in detectability: little where the picture is busy, much where it is
// smooth (a high-pass residual, averaged, inverted and spread over the neighbourhood).
#pragma once

#include "platform/TBitmap.h"

#include <cstdint>
#include <vector>

namespace AdaptiveCost {

// The highest cost: values in perfectly flat surroundings.
constexpr float kFlatCost = 1e10f;

// The cost of each pixel's value in the byte at offset channel (0 blue, 1 green, 2 red), row after row; scratch is
// reused between calls.
void ChannelCosts(const TBitmap& picture, int channel, std::vector<float>& costs, std::vector<float>& scratch);
// The same for any plane of width x height values, row after row, replaced by their costs.
void PlaneCosts(std::int64_t width, std::int64_t height, std::vector<float>& plane, std::vector<float>& scratch);

} // namespace AdaptiveCost
