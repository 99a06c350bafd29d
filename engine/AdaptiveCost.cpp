#include "engine/AdaptiveCost.h"

#include "platform/Parallel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

namespace AdaptiveCost {
namespace {

// Rows a thread takes at least: some 64 Ki values, so small pictures stay on one thread. Every row's result depends
// on its neighbourhood only, so any split gives the same costs.
std::size_t rowGrain(std::int64_t width) {
    return static_cast<std::size_t>(
        std::max<std::int64_t>(16, (std::int64_t{1} << 16) / std::max<std::int64_t>(width, 1)));
}

void forEachRow(std::int64_t width, std::int64_t height, const std::function<void(std::int64_t)>& work) {
    ForEachRange(static_cast<std::size_t>(height), rowGrain(width), [&](std::size_t begin, std::size_t end) {
        for (auto y = static_cast<std::int64_t>(begin); y < static_cast<std::int64_t>(end); ++y)
            work(y);
    });
}

// Mirror image across the edge (-1 -> 0, n -> n - 1), repeated for pictures narrower than the filter.
std::int64_t reflect(std::int64_t i, std::int64_t n) {
    const std::int64_t period = 2 * n;
    i %= period;
    if (i < 0)
        i += period;
    return i < n ? i : period - 1 - i;
}

// in (width x height) with margin columns and rows mirrored on every side.
void padPlane(const float* in, std::int64_t width, std::int64_t height, std::int64_t margin, std::vector<float>& out) {
    const std::int64_t paddedWidth = width + 2 * margin;
    out.resize(static_cast<std::size_t>(paddedWidth * (height + 2 * margin)));
    for (std::int64_t y = -margin; y < height + margin; ++y) {
        const float* from = in + reflect(y, height) * width;
        float* to = out.data() + (y + margin) * paddedWidth;
        for (std::int64_t x = -margin; x < 0; ++x)
            to[x + margin] = from[reflect(x, width)];
        std::copy(from, from + width, to + margin);
        for (std::int64_t x = width; x < width + margin; ++x)
            to[x + margin] = from[reflect(x, width)];
    }
}

// Mean over the (2 radius + 1)^2 square around each pixel of a plane padded by radius.
void boxMean(const std::vector<float>& padded, std::int64_t width, std::int64_t height, std::int64_t radius,
             float* out) {
    const std::int64_t paddedWidth = width + 2 * radius;
    const std::int64_t side = 2 * radius + 1;
    const float scale = 1.0f / static_cast<float>(side * side);
    ForEachRange(static_cast<std::size_t>(height), rowGrain(width), [&](std::size_t begin, std::size_t end) {
        std::vector<float> columnSums(static_cast<std::size_t>(paddedWidth));
        for (auto y = static_cast<std::int64_t>(begin); y < static_cast<std::int64_t>(end); ++y) {
            std::fill(columnSums.begin(), columnSums.end(), 0.0f);
            for (std::int64_t d = 0; d < side; ++d) {
                const float* row = padded.data() + (y + d) * paddedWidth;
                for (std::int64_t x = 0; x < paddedWidth; ++x)
                    columnSums[static_cast<std::size_t>(x)] += row[x];
            }
            float* to = out + y * width;
            std::fill(to, to + width, 0.0f);
            for (std::int64_t d = 0; d < side; ++d)
                for (std::int64_t x = 0; x < width; ++x)
                    to[x] += columnSums[static_cast<std::size_t>(x + d)];
            for (std::int64_t x = 0; x < width; ++x)
                to[x] *= scale;
        }
    });
}

} // namespace

void ChannelCosts(const TBitmap& picture, int channel, std::vector<float>& costs, std::vector<float>& scratch) {
    const std::int64_t width = picture.Width();
    const std::int64_t height = picture.Height();
    const int bytesPerPixel = picture.BytesPerPixel();
    costs.resize(static_cast<std::size_t>(width * height));
    forEachRow(width, height, [&](std::int64_t y) {
        const std::uint8_t* row = picture.Row(static_cast<std::int32_t>(y)) + channel;
        for (std::int64_t x = 0; x < width; ++x)
            costs[static_cast<std::size_t>(y * width + x)] = row[x * bytesPerPixel];
    });
    PlaneCosts(width, height, costs, scratch);
}

void PlaneCosts(std::int64_t width, std::int64_t height, std::vector<float>& costs, std::vector<float>& scratch) {
    // The residual of the 3 x 3 high-pass kernel [-1 2 -1; 2 -4 2; -1 2 -1].
    padPlane(costs.data(), width, height, 1, scratch);
    const std::int64_t paddedWidth = width + 2;
    forEachRow(width, height, [&](std::int64_t y) {
        const float* above = scratch.data() + y * paddedWidth;
        const float* at = above + paddedWidth;
        const float* below = at + paddedWidth;
        float* to = costs.data() + y * width;
        for (std::int64_t x = 0; x < width; ++x) {
            const float corners = above[x] + above[x + 2] + below[x] + below[x + 2];
            const float sides = above[x + 1] + below[x + 1] + at[x] + at[x + 2];
            to[x] = std::fabs(2.0f * sides - corners - 4.0f * at[x + 1]);
        }
    });
    padPlane(costs.data(), width, height, 1, scratch);
    boxMean(scratch, width, height, 1, costs.data());
    forEachRow(width, height, [&](std::int64_t y) {
        for (float* value = costs.data() + y * width; value != costs.data() + (y + 1) * width; ++value)
            *value = 1.0f / (*value + 1e-10f);
    });
    padPlane(costs.data(), width, height, 7, scratch);
    boxMean(scratch, width, height, 7, costs.data());
    forEachRow(width, height, [&](std::int64_t y) {
        for (float* value = costs.data() + y * width; value != costs.data() + (y + 1) * width; ++value)
            *value = std::min(*value, kFlatCost);
    });
}

} // namespace AdaptiveCost
