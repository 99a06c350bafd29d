// RS analysis: the share of a channel's values whose lowest bit was replaced, from how flipping
// low bits changes the smoothness of small pixel groups (Fridrich, Goljan, Du 2001).
#pragma once

#include <cstdint>

namespace RsAnalysis {

// Fed one channel's rows; groups of four neighbours in a row with the mask 0 1 1 0.
class GroupCounter {
public:
    void AddRow(const std::uint8_t* row, std::int32_t width);
    // Another counter's rows, as if fed to this one: the counts are whole numbers, so the order does not matter.
    void Add(const GroupCounter& other);
    // Unclamped; values a little outside 0..1 mean "none" or "all".
    double EstimateRate() const;

private:
    // Regular minus singular groups under the flip masks, for the picture and for its low bits inverted.
    std::int64_t FPositive = 0, FNegative = 0, FPositiveInverted = 0, FNegativeInverted = 0;
};

} // namespace RsAnalysis
