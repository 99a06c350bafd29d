#include "engine/AdaptiveCost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The costs as first written: each step over a copy of the plane padded by mirror images on every side.
std::int64_t mirror(std::int64_t i, std::int64_t n) {
    const std::int64_t period = 2 * n;
    i = ((i % period) + period) % period;
    return i < n ? i : period - 1 - i;
}

std::vector<float> padded(const std::vector<float>& plane, std::int64_t width, std::int64_t height,
                          std::int64_t margin) {
    const std::int64_t paddedWidth = width + 2 * margin;
    std::vector<float> out(static_cast<std::size_t>(paddedWidth * (height + 2 * margin)));
    for (std::int64_t y = -margin; y < height + margin; ++y)
        for (std::int64_t x = -margin; x < width + margin; ++x)
            out[static_cast<std::size_t>((y + margin) * paddedWidth + x + margin)] =
                plane[static_cast<std::size_t>(mirror(y, height) * width + mirror(x, width))];
    return out;
}

void boxMean(std::vector<float>& plane, std::int64_t width, std::int64_t height, std::int64_t radius) {
    const std::vector<float> source = padded(plane, width, height, radius);
    const std::int64_t paddedWidth = width + 2 * radius;
    const std::int64_t side = 2 * radius + 1;
    for (std::int64_t y = 0; y < height; ++y) {
        std::vector<float> columnSums(static_cast<std::size_t>(paddedWidth), 0.0f);
        for (std::int64_t d = 0; d < side; ++d)
            for (std::int64_t x = 0; x < paddedWidth; ++x)
                columnSums[static_cast<std::size_t>(x)] += source[static_cast<std::size_t>((y + d) * paddedWidth + x)];
        for (std::int64_t x = 0; x < width; ++x) {
            float sum = 0.0f;
            for (std::int64_t d = 0; d < side; ++d)
                sum += columnSums[static_cast<std::size_t>(x + d)];
            plane[static_cast<std::size_t>(y * width + x)] = sum * (1.0f / static_cast<float>(side * side));
        }
    }
}

std::vector<float> literalCosts(std::vector<float> plane, std::int64_t width, std::int64_t height) {
    const std::vector<float> source = padded(plane, width, height, 1);
    const std::int64_t w = width + 2;
    for (std::int64_t y = 0; y < height; ++y)
        for (std::int64_t x = 0; x < width; ++x) {
            const auto at = [&](std::int64_t dy, std::int64_t dx) {
                return source[static_cast<std::size_t>((y + 1 + dy) * w + x + 1 + dx)];
            };
            const float corners = at(-1, -1) + at(-1, 1) + at(1, -1) + at(1, 1);
            const float sides = at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1);
            plane[static_cast<std::size_t>(y * width + x)] = std::fabs(2.0f * sides - corners - 4.0f * at(0, 0));
        }
    boxMean(plane, width, height, 1);
    for (float& value : plane)
        value = 1.0f / (value + 1e-10f);
    boxMean(plane, width, height, 7);
    for (float& value : plane)
        value = std::min(value, AdaptiveCost::kFlatCost);
    return plane;
}

} // namespace

// Bit for bit what the padded planes give, for planes narrower and lower than the filters, one pixel wide or high,
// and rows long enough to be shared out in pieces; busy, nearly flat and flat values.
TEST(AdaptiveCost, PlaneCostsAreThoseOfThePaddedPlanes) {
    std::mt19937 random(11);
    const std::pair<std::int64_t, std::int64_t> shapes[] = {{1, 1},      {2, 1},      {1, 2},     {3, 5},    {7, 9},
                                                            {15, 15},    {64, 40},    {1, 5000},  {2, 3000}, {5000, 2},
                                                            {300000, 1}, {140001, 2}, {131072, 1}};
    for (const auto& [width, height] : shapes)
        for (const int kind : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", kind " + std::to_string(kind));
            std::vector<float> plane(static_cast<std::size_t>(width * height));
            for (float& value : plane)
                value = kind == 0   ? static_cast<float>(random() % 256)
                        : kind == 1 ? static_cast<float>(random() % 2)
                                    : 9.0f;
            const std::vector<float> expected = literalCosts(plane, width, height);
            std::vector<float> scratch;
            AdaptiveCost::PlaneCosts(width, height, plane, scratch);
            ASSERT_EQ(plane.size(), expected.size());
            for (std::size_t i = 0; i < plane.size(); ++i)
                ASSERT_EQ(plane[i], expected[i]) << "value " << i;
        }
}
