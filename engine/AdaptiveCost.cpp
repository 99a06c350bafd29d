#include "engine/AdaptiveCost.h"

#include "platform/Parallel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

namespace AdaptiveCost {
namespace {

// Rows a thread takes at least: some 64 Ki values, so small pictures stay on one thread; rows longer than twice
// that go in pieces of as many columns, so a picture one row high is not left to one thread. Every value depends
// on its neighbourhood only, so any split gives the same costs.
constexpr std::int64_t kPieceValues = std::int64_t{1} << 16;

void forEachPiece(std::int64_t width, std::int64_t height,
                  const std::function<void(std::int64_t y, std::int64_t x0, std::int64_t x1)>& work) {
    if (width < 2 * kPieceValues) {
        const auto grain =
            static_cast<std::size_t>(std::max<std::int64_t>(16, kPieceValues / std::max<std::int64_t>(width, 1)));
        ForEachRange(static_cast<std::size_t>(height), grain, [&](std::size_t begin, std::size_t end) {
            for (auto y = static_cast<std::int64_t>(begin); y < static_cast<std::int64_t>(end); ++y)
                work(y, 0, width);
        });
        return;
    }
    const std::int64_t piecesPerRow = (width + kPieceValues - 1) / kPieceValues;
    ForEachRange(static_cast<std::size_t>(height * piecesPerRow), 1, [&](std::size_t begin, std::size_t end) {
        for (auto i = static_cast<std::int64_t>(begin); i < static_cast<std::int64_t>(end); ++i) {
            const std::int64_t x0 = i % piecesPerRow * kPieceValues;
            work(i / piecesPerRow, x0, std::min(width, x0 + kPieceValues));
        }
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

// Rows of a plane one or two values wide taken at a time by boxMean.
constexpr std::int64_t kNarrowBlockRows = 4096;

// boxMean for a plane Width (1 or 2) values wide: a block of rows at a time, each row's sums added in the same
// order as one row at a time, but the rows' additions side by side instead of one long chain per value.
template <std::int64_t Width>
void narrowBoxMean(const float* in, std::int64_t height, std::int64_t radius, const std::vector<std::int64_t>& mirrored,
                   float* out) {
    const std::int64_t side = 2 * radius + 1;
    const float scale = 1.0f / static_cast<float>(side * side);
    const auto blocks = static_cast<std::size_t>((height + kNarrowBlockRows - 1) / kNarrowBlockRows);
    ForEachRange(blocks, 1, [&](std::size_t begin, std::size_t end) {
        // Sums of column x (from -radius to Width + radius - 1) for the block's rows, one column after another.
        std::vector<float> sums(static_cast<std::size_t>((Width + 2 * radius) * kNarrowBlockRows));
        std::vector<float> mean(static_cast<std::size_t>(kNarrowBlockRows));
        for (auto block = static_cast<std::int64_t>(begin); block < static_cast<std::int64_t>(end); ++block) {
            const std::int64_t y0 = block * kNarrowBlockRows;
            const std::int64_t rows = std::min(kNarrowBlockRows, height - y0);
            const auto column = [&](std::int64_t x) { return sums.data() + (x + radius) * rows; };
            for (std::int64_t x = 0; x < Width; ++x) {
                float* sum = column(x);
                std::fill(sum, sum + rows, 0.0f);
                for (std::int64_t d = 0; d < side; ++d) {
                    const std::int64_t first = y0 + d - radius;
                    if (first >= 0 && first + rows <= height) {
                        const float* from = in + first * Width + x;
                        for (std::int64_t i = 0; i < rows; ++i)
                            sum[i] += from[i * Width];
                    } else {
                        for (std::int64_t i = 0; i < rows; ++i)
                            sum[i] += in[reflect(first + i, height) * Width + x];
                    }
                }
            }
            for (std::int64_t k = 0; k < radius; ++k) {
                std::copy(column(mirrored[static_cast<std::size_t>(k)]),
                          column(mirrored[static_cast<std::size_t>(k)]) + rows, column(k - radius));
                std::copy(column(mirrored[static_cast<std::size_t>(radius + k)]),
                          column(mirrored[static_cast<std::size_t>(radius + k)]) + rows, column(Width + k));
            }
            for (std::int64_t x = 0; x < Width; ++x) {
                std::fill(mean.begin(), mean.begin() + rows, 0.0f);
                for (std::int64_t d = 0; d < side; ++d) {
                    const float* sum = column(x + d - radius);
                    for (std::int64_t i = 0; i < rows; ++i)
                        mean[static_cast<std::size_t>(i)] += sum[i];
                }
                for (std::int64_t i = 0; i < rows; ++i)
                    out[(y0 + i) * Width + x] = mean[static_cast<std::size_t>(i)] * scale;
            }
        }
    });
}

// Mean over the (2 radius + 1)^2 square around each pixel of in, mirrored across the edges, into out: the sums
// down each column first, then across, as over a padded copy but without one, whose margins would be many times
// the plane itself for a picture a few pixels wide or high.
void boxMean(const float* in, std::int64_t width, std::int64_t height, std::int64_t radius, float* out) {
    const std::int64_t side = 2 * radius + 1;
    const float scale = 1.0f / static_cast<float>(side * side);
    // The columns that those past the left and right edges mirror, found once: a picture one pixel wide meets
    // them in every row.
    std::vector<std::int64_t> mirrored(static_cast<std::size_t>(2 * radius));
    for (std::int64_t k = 0; k < radius; ++k) {
        mirrored[static_cast<std::size_t>(k)] = reflect(k - radius, width);
        mirrored[static_cast<std::size_t>(radius + k)] = reflect(width + k, width);
    }
    if (width == 1 || width == 2) {
        (width == 1 ? narrowBoxMean<1> : narrowBoxMean<2>)(in, height, radius, mirrored, out);
        return;
    }
    forEachPiece(width, height, [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
        thread_local std::vector<float> columnSums;
        columnSums.resize(static_cast<std::size_t>(x1 - x0 + 2 * radius));
        // sums[x] for x from x0 - radius to x1 + radius - 1; columns beyond the edges are their mirror images.
        float* const sums = columnSums.data() + radius - x0;
        const std::int64_t from = std::max<std::int64_t>(0, x0 - radius);
        const std::int64_t to = std::min(width, x1 + radius);
        std::fill(sums + from, sums + to, 0.0f);
        for (std::int64_t d = 0; d < side; ++d) {
            const std::int64_t source = y + d - radius;
            const float* row = in + (source >= 0 && source < height ? source : reflect(source, height)) * width;
            for (std::int64_t x = from; x < to; ++x)
                sums[x] += row[x];
        }
        // Past an edge of the plane a column is the mirror image of one whose sum is made: the piece at the edge
        // reaches at least radius columns in, or the whole plane.
        for (std::int64_t x = x0 - radius; x < from; ++x)
            sums[x] = sums[mirrored[static_cast<std::size_t>(x + radius)]];
        for (std::int64_t x = to; x < x1 + radius; ++x)
            sums[x] = sums[mirrored[static_cast<std::size_t>(x - width + radius)]];
        float* target = out + y * width;
        std::fill(target + x0, target + x1, 0.0f);
        for (std::int64_t d = 0; d < side; ++d)
            for (std::int64_t x = x0; x < x1; ++x)
                target[x] += sums[x + d - radius];
        for (std::int64_t x = x0; x < x1; ++x)
            target[x] *= scale;
    });
}

// The residual of the 3 x 3 high-pass kernel [-1 2 -1; 2 -4 2; -1 2 -1] at x of a row, its neighbours mirrored.
float highPass(const float* above, const float* at, const float* below, std::int64_t x, std::int64_t width) {
    const std::int64_t left = reflect(x - 1, width);
    const std::int64_t right = reflect(x + 1, width);
    const float corners = above[left] + above[right] + below[left] + below[right];
    const float sides = above[x] + below[x] + at[left] + at[right];
    return std::fabs(2.0f * sides - corners - 4.0f * at[x]);
}

} // namespace

void ChannelCosts(const TBitmap& picture, int channel, std::vector<float>& costs, std::vector<float>& scratch) {
    const std::int64_t width = picture.Width();
    const std::int64_t height = picture.Height();
    const int bytesPerPixel = picture.BytesPerPixel();
    costs.resize(static_cast<std::size_t>(width * height));
    forEachPiece(width, height, [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
        const std::uint8_t* row = picture.Row(static_cast<std::int32_t>(y)) + channel;
        for (std::int64_t x = x0; x < x1; ++x)
            costs[static_cast<std::size_t>(y * width + x)] = row[x * bytesPerPixel];
    });
    PlaneCosts(width, height, costs, scratch);
}

void PlaneCosts(std::int64_t width, std::int64_t height, std::vector<float>& costs, std::vector<float>& scratch) {
    // Each step reads one plane and writes the other; the values end in costs.
    scratch.assign(costs.begin(), costs.end());
    forEachPiece(width, height, [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
        const float* above = scratch.data() + reflect(y - 1, height) * width;
        const float* at = scratch.data() + y * width;
        const float* below = scratch.data() + reflect(y + 1, height) * width;
        float* to = costs.data() + y * width;
        // The first and last columns mirror their neighbours; those between need no test.
        const std::int64_t inFrom = std::max<std::int64_t>(x0, 1), inTo = std::min(x1, width - 1);
        for (std::int64_t x = inFrom; x < inTo; ++x) {
            const float corners = above[x - 1] + above[x + 1] + below[x - 1] + below[x + 1];
            const float sides = above[x] + below[x] + at[x - 1] + at[x + 1];
            to[x] = std::fabs(2.0f * sides - corners - 4.0f * at[x]);
        }
        if (x0 == 0)
            to[0] = highPass(above, at, below, 0, width);
        if (x1 == width && width > 1)
            to[width - 1] = highPass(above, at, below, width - 1, width);
    });
    boxMean(costs.data(), width, height, 1, scratch.data());
    forEachPiece(width, height, [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
        for (float* value = scratch.data() + y * width + x0; value != scratch.data() + y * width + x1; ++value)
            *value = 1.0f / (*value + 1e-10f);
    });
    boxMean(scratch.data(), width, height, 7, costs.data());
    forEachPiece(width, height, [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
        for (float* value = costs.data() + y * width + x0; value != costs.data() + y * width + x1; ++value)
            *value = std::min(*value, kFlatCost);
    });
}

} // namespace AdaptiveCost
