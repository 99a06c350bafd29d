#include "analysis/ChiSquareWalk.h"

#include "platform/Parallel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <mutex>

namespace {

using Histogram = std::array<std::uint32_t, 256>;

// Westfeld's test counts only pairs expected often enough for the chi-square approximation.
constexpr double kMinimumExpected = 4;
// The beginning counts as embedded while the test cannot tell it from evened-out pairs.
constexpr double kEmbeddedPValue = 0.5;
constexpr std::size_t kWindowsPerWalk = 25;
// Rows counted on one core at least.
constexpr std::size_t kBandRows = 64;

// Each value counted repeats times, as a grey pixel's three equal values are: the deviations are that many
// times the independent values', their squares over the expected count too.
double pValue(const std::array<std::uint64_t, 256>& counts, int repeats) {
    double chiSquare = 0;
    int categories = 0;
    for (int k = 0; k < 128; ++k) {
        const auto even = static_cast<double>(counts[static_cast<std::size_t>(2 * k)]);
        const auto odd = static_cast<double>(counts[static_cast<std::size_t>(2 * k + 1)]);
        const double expected = (even + odd) / 2;
        if (expected <= kMinimumExpected)
            continue;
        chiSquare += (even - expected) * (even - expected) / expected;
        ++categories;
    }
    if (repeats > 1)
        chiSquare /= repeats;
    return categories < 2 ? 0.0 : ChiSquareWalk::ChiSquareUpperTail(chiSquare, categories - 1);
}

template <int BytesPerPixel>
void countStretches(const PixelRows& picture, std::int32_t firstRow, std::int32_t endRow,
                    std::int32_t columnsPerStretch, std::vector<Histogram>& stretches) {
    for (std::int32_t y = firstRow; y < endRow; ++y) {
        const std::uint8_t* pixel = picture.Row(y);
        for (std::int32_t x0 = 0; x0 < picture.Width; x0 += columnsPerStretch) {
            Histogram& counts = stretches[static_cast<std::size_t>(x0 / columnsPerStretch)];
            const std::int32_t x1 = std::min(picture.Width, x0 + columnsPerStretch);
            for (std::int32_t x = x0; x < x1; ++x, pixel += BytesPerPixel) {
                ++counts[pixel[0]];
                ++counts[pixel[1]];
                ++counts[pixel[2]];
            }
        }
    }
}

} // namespace

namespace ChiSquareWalk {

double ChiSquareUpperTail(double chiSquare, double degreesOfFreedom) {
    const double spread = 2.0 / (9.0 * degreesOfFreedom);
    const double z = (std::cbrt(chiSquare / degreesOfFreedom) - (1.0 - spread)) / std::sqrt(spread);
    return 0.5 * std::erfc(z / std::sqrt(2.0));
}

ChiCurve Curve(const PixelRows& picture, std::size_t maxPoints, bool grey) {
    ChiCurve curve;
    if (picture.Width <= 0 || picture.Height <= 0 || maxPoints == 0)
        return curve;
    const auto width = static_cast<std::size_t>(picture.Width);
    const auto columnsPerStretch = static_cast<std::int32_t>((width + maxPoints - 1) / maxPoints);
    const auto stretchCount =
        (width + static_cast<std::size_t>(columnsPerStretch) - 1) / static_cast<std::size_t>(columnsPerStretch);
    std::vector<Histogram> stretches(stretchCount, Histogram{});
    // Bands of rows on all cores, each into counts not in use by another band at the time (as many as bands run
    // at once, not one per band, which would cost more to clear and add up than to count); whole numbers, the
    // same added in any order.
    std::mutex countsGuard;
    std::list<std::vector<Histogram>> counts;
    std::vector<std::vector<Histogram>*> idle;
    ForEachRange(static_cast<std::size_t>(picture.Height), kBandRows, [&](std::size_t begin, std::size_t end) {
        std::vector<Histogram>* own = nullptr;
        {
            const std::lock_guard lock(countsGuard);
            if (idle.empty()) {
                own = &counts.emplace_back(stretchCount, Histogram{});
            } else {
                own = idle.back();
                idle.pop_back();
            }
        }
        const auto first = static_cast<std::int32_t>(begin), last = static_cast<std::int32_t>(end);
        if (picture.BytesPerPixel() == 4)
            countStretches<4>(picture, first, last, columnsPerStretch, *own);
        else
            countStretches<3>(picture, first, last, columnsPerStretch, *own);
        const std::lock_guard lock(countsGuard);
        idle.push_back(own);
    });
    for (const auto& own : counts)
        for (std::size_t i = 0; i < stretchCount; ++i)
            for (std::size_t v = 0; v < 256; ++v)
                stretches[i][v] += own[i][v];
    // A window of the last few stretches rather than the whole beginning: the test then drops right
    // behind an embedding's end instead of after clean pixels have outweighed it.
    const std::size_t window = std::max<std::size_t>(1, stretchCount / kWindowsPerWalk);
    curve.Window = window;
    std::array<std::uint64_t, 256> total{};
    for (std::size_t i = 0; i < stretchCount; ++i) {
        for (std::size_t v = 0; v < 256; ++v) {
            total[v] += stretches[i][v];
            if (i >= window)
                total[v] -= stretches[i - window][v];
        }
        const std::uint64_t columns =
            std::min<std::uint64_t>(width, (i + 1) * static_cast<std::uint64_t>(columnsPerStretch));
        curve.Ends.push_back(columns * static_cast<std::uint64_t>(picture.Height));
        curve.PValues.push_back(pValue(total, grey ? 3 : 1));
    }
    return curve;
}

std::optional<std::uint64_t> EmbeddingEnd(const ChiCurve& curve) {
    if (curve.PValues.empty() || curve.PValues.front() < kEmbeddedPValue)
        return std::nullopt;
    std::size_t last = 0;
    while (last + 1 < curve.PValues.size() && curve.PValues[last + 1] >= kEmbeddedPValue)
        ++last;
    // Photos' smooth histograms pass the test on one window now and then; two windows in a row they do not.
    if (last + 1 < std::min(curve.PValues.size(), 2 * curve.Window))
        return std::nullopt;
    return curve.Ends[last];
}

} // namespace ChiSquareWalk
