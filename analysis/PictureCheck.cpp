#include "analysis/PictureCheck.h"

#include "analysis/ChannelRows.h"
#include "analysis/ChiSquareWalk.h"
#include "analysis/RateEstimate.h"
#include "analysis/RsAnalysis.h"
#include "analysis/SamplePairs.h"
#include "analysis/WeightedStego.h"
#include "platform/CpuFeatures.h"
#include "platform/Parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

struct ChannelEstimators {
    SamplePairs::PairCounter Pairs;
    RsAnalysis::GroupCounter Groups;
    WeightedStego::WsSums Weighted;
};

// Shares of the whole check, in thousandths, from timing a 12-megapixel photo: the rates take most of it (the
// walk's text is read meanwhile).
constexpr std::uint32_t kRatesDone = 940;

// Reports at most every 1/1000 of the way, so a gauge is fed without a call per row of a tall picture.
class ProgressSteps {
public:
    explicit ProgressSteps(const CheckProgress& progress) : FProgress(progress) {}
    void Report(std::uint32_t permille) {
        if (FProgress && permille > FLast) {
            FLast = permille;
            FProgress(permille);
        }
    }
    void Report(std::uint32_t from, std::uint32_t to, std::uint64_t done, std::uint64_t total) {
        if (total > 0)
            Report(from + static_cast<std::uint32_t>((to - from) * std::min(done, total) / total));
    }

private:
    const CheckProgress& FProgress;
    std::uint32_t FLast = 0;
};

// How the picture's values go together: the correlation of each value's upper seven bits with its right-hand
// neighbour's (low bits left out, as embedding changes them), the share of values the weighted estimate can
// use, and whether red, green and blue agree but for their low bits everywhere.
struct PictureTraits {
    double NeighbourCorrelation = 0;
    double UsableShare = 0;
    bool GreyAsColour = false;
};

struct TraitSums {
    double Sum = 0, Squares = 0, Products = 0, Pairs = 0;
    std::uint64_t Usable = 0, Values = 0, Colourful = 0;

    // The sums of `rows` rows of `width` pixels.
    void AddRow(std::int64_t sum, std::int64_t squares, std::int64_t products, std::uint64_t usable,
                std::uint64_t colourful, std::int32_t width, std::int32_t rows = 1) {
        Add(sum, squares, products, usable, colourful, 3.0 * (width - 1) * rows,
            3 * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(rows));
    }
    void Add(std::int64_t sum, std::int64_t squares, std::int64_t products, std::uint64_t usable,
             std::uint64_t colourful, double pairs, std::uint64_t values) {
        Sum += static_cast<double>(sum);
        Squares += static_cast<double>(squares);
        Products += static_cast<double>(products);
        Pairs += pairs;
        Usable += usable;
        Colourful += colourful;
        Values += values;
    }
};

// The upper seven bits of count pairs of neighbours left[x], right[x] (low bits left out, as embedding changes
// them): their sums, squares and products. Whole numbers, which the compiler vectorises unasked: in 32 bits over
// pieces short enough that no sum leaves them (127 * 127 * 2^16 < 2^31), twice the lanes of 64 bits.
__attribute__((always_inline)) inline void addNeighbourSums(const std::uint8_t* left, const std::uint8_t* right,
                                                            std::size_t count, std::int64_t& sum, std::int64_t& squares,
                                                            std::int64_t& products) {
    constexpr std::size_t kPiece = 1 << 16;
    for (std::size_t from = 0; from < count; from += kPiece) {
        const std::size_t to = std::min(count, from + kPiece);
        std::int32_t pieceSum = 0, pieceSquares = 0, pieceProducts = 0;
        for (std::size_t x = from; x < to; ++x) {
            const int v = left[x] >> 1;
            pieceSum += v;
            pieceSquares += v * v;
            pieceProducts += v * (right[x] >> 1);
        }
        sum += pieceSum;
        squares += pieceSquares;
        products += pieceProducts;
    }
}

// Values off the ends of the range, which the weighted estimate can use.
__attribute__((always_inline)) inline std::uint32_t usableValues(const std::uint8_t* values, std::size_t count) {
    std::uint32_t usable = 0;
    for (std::size_t x = 0; x < count; ++x)
        usable += static_cast<std::uint8_t>(values[x] - 2) < 252 ? 1 : 0;
    return usable;
}

// Pixels whose channels differ in more than their low bits, or with lowBits 0 at all.
__attribute__((always_inline)) inline std::uint32_t colourfulPixels(const std::uint8_t* red, const std::uint8_t* green,
                                                                    const std::uint8_t* blue, std::size_t count,
                                                                    int lowBits = 1) {
    std::uint32_t colourful = 0;
    for (std::size_t x = 0; x < count; ++x)
        colourful += ((blue[x] ^ green[x]) | (green[x] ^ red[x])) > lowBits ? 1 : 0;
    return colourful;
}

// One row's sums, in a loop the compiler vectorises.
template <int Step> void addTraits(const std::uint8_t* row, std::int32_t width, TraitSums& sums) {
    if (width <= 0)
        return;
    std::int64_t sum = 0, squares = 0, products = 0;
    std::uint32_t usable = 0, colourful = 0;
    const auto count = [&](const std::uint8_t* pixel) {
        for (int c = 0; c < 3; ++c)
            usable += static_cast<std::uint8_t>(pixel[c] - 2) < 252 ? 1 : 0;
        colourful += ((pixel[0] ^ pixel[1]) | (pixel[1] ^ pixel[2])) > 1 ? 1 : 0;
    };
#pragma omp simd reduction(+ : sum, squares, products, usable, colourful)
    for (std::int32_t x = 0; x < width - 1; ++x) {
        const std::uint8_t* pixel = row + x * Step;
        for (int c = 0; c < 3; ++c) {
            const int v = pixel[c] >> 1;
            sum += v;
            squares += v * v;
            products += v * (pixel[c + Step] >> 1);
        }
        count(pixel);
    }
    count(row + (width - 1) * Step);
    sums.AddRow(sum, squares, products, usable, colourful, width);
}

// The same sums from a row split into its channels; the lanes an omp simd loop would clear on every call cost more
// than a narrow row's sums.
__attribute__((always_inline)) inline void addChannelTraits(const std::array<const std::uint8_t*, 3>& channels,
                                                            std::int32_t width, TraitSums& sums) {
    if (width <= 0)
        return;
    const auto count = static_cast<std::size_t>(width);
    std::int64_t sum = 0, squares = 0, products = 0;
    std::uint32_t usable = 0;
    for (const std::uint8_t* row : channels) {
        addNeighbourSums(row, row + 1, count - 1, sum, squares, products);
        usable += usableValues(row, count);
    }
    const std::uint32_t colourful = colourfulPixels(channels[kRed], channels[kGreen], channels[kBlue], count);
    sums.AddRow(sum, squares, products, usable, colourful, width);
}

#ifdef PIXTARN_HAVE_AVX2_PATH
__attribute__((target("avx2"))) void addChannelTraitsAvx2(const std::array<const std::uint8_t*, 3>& channels,
                                                          std::int32_t width, TraitSums& sums) {
    addChannelTraits(channels, width, sums);
}
#endif

// A row's sums in AVX2 registers where the processor has them: whole numbers, the same either way.
void addChannelTraitsOfRow(const std::array<const std::uint8_t*, 3>& channels, std::int32_t width, TraitSums& sums) {
#ifdef PIXTARN_HAVE_AVX2_PATH
    if (RunningCpu().Avx2) {
        addChannelTraitsAvx2(channels, width, sums);
        return;
    }
#endif
    addChannelTraits(channels, width, sums);
}

// Whole numbers, exact in doubles far beyond the largest picture: sums of parts add up to the same.
void addTraitSums(TraitSums& to, const TraitSums& from) {
    to.Sum += from.Sum, to.Squares += from.Squares, to.Products += from.Products, to.Pairs += from.Pairs;
    to.Usable += from.Usable, to.Values += from.Values, to.Colourful += from.Colourful;
}

PictureTraits traitsFrom(const TraitSums& sums) {
    PictureTraits traits;
    if (sums.Pairs > 0) {
        // The neighbour's mean and spread taken as the value's own: they differ only by one column.
        const double mean = sums.Sum / sums.Pairs, variance = sums.Squares / sums.Pairs - mean * mean;
        traits.NeighbourCorrelation = variance > 1e-9 ? (sums.Products / sums.Pairs - mean * mean) / variance : 1.0;
    }
    const auto values = static_cast<double>(sums.Values);
    traits.UsableShare = sums.Values > 0 ? static_cast<double>(sums.Usable) / values : 0;
    // A few coloured pixels, such as a signature drawn in, leave the prediction's cancelling in place.
    traits.GreyAsColour = sums.Values > 0 && sums.Colourful * 1000 <= sums.Values / 3;
    return traits;
}

PictureTraits traitsOf(const PixelRows& picture) {
    TraitSums sums;
    for (std::int32_t y = 0; y < picture.Height; ++y) {
        if (picture.BytesPerPixel() == 4)
            addTraits<4>(picture.Row(y), picture.Width, sums);
        else
            addTraits<3>(picture.Row(y), picture.Width, sums);
    }
    return traitsFrom(sums);
}

// Below this correlation a picture is noise to the estimators: photos, even of stars, keep over 0.25.
constexpr double kNoiseCorrelation = 0.15;
// Below this share of values off the ends of the range the weighted estimate has almost nothing to weigh.
constexpr double kUsableShareNeeded = 0.25;

void judge(const PixelRows& picture, const PictureTraits& traits, CheckResult& check) {
    check.Judgeable = false;
    const std::int64_t pixels = std::int64_t{picture.Width} * picture.Height;
    if (pixels < kJudgeablePixels || std::min(picture.Width, picture.Height) < 16)
        check.NotJudgeableReason = "Es ist zu klein (weniger als 64 × 64 Pixel), um ersetzte Bits von seinem eigenen "
                                   "Rauschen zu unterscheiden.";
    else if (traits.NeighbourCorrelation < kNoiseCorrelation)
        check.NotJudgeableReason = "Benachbarte Pixel hängen nicht zusammen wie in einem Foto; aus Rauschen lässt sich "
                                   "nichts vorhersagen.";
    else if (traits.UsableShare < kUsableShareNeeded)
        check.NotJudgeableReason =
            "Fast alle Werte sind ganz dunkel oder ganz hell; dort lässt sich nichts vorhersagen.";
    else
        check.Judgeable = true;
}

// Green guides red and blue, red guides green: the pairs whose texture agrees most in photos.
Channel guideOf(Channel channel) {
    return channel == kGreen ? kRed : kGreen;
}

// Feeds one channel's weighted estimate with row y - 1 from column first on, count values (the columns
// around them must exist).
void addWeighted(WeightedStego::WsSums& sums, const ChannelRows& rows, Channel channel, std::int32_t y, bool grey,
                 std::int32_t first, std::int32_t count) {
    const std::int32_t at = first - 1;
    const auto around = [&](Channel c) {
        return WeightedStego::WsRows{rows.Row(c, y - 2) + at, rows.Row(c, y - 1) + at, rows.Row(c, y) + at};
    };
    if (grey) {
        sums.AddGreyRow(around(channel), rows.Row(Channel((channel + 1) % 3), y - 1) + at,
                        rows.Row(Channel((channel + 2) % 3), y - 1) + at, count + 2);
    } else {
        sums.AddRow(around(channel), around(guideOf(channel)), count + 2);
    }
}

// A picture grey in every pixel whose low bits were replaced alike in its three values, as in a grey picture of
// one channel, stays grey: the channels predict each other exactly and show nothing. Its one grey plane is
// weighed as a channel of a colour picture is, predicted from its own neighbours: a guide of zeros has no
// prediction error and no low bits of its own. Row y - 1 from column first on, count values.
WeightedStego::WsRowSums planeRowSums(const ChannelRows& rows, std::int32_t y, const std::vector<std::uint8_t>& zeros,
                                      std::int32_t first, std::int32_t count) {
    const std::int32_t at = first - 1;
    return WeightedStego::WsSums::SumRow(
        {rows.Row(kGreen, y - 2) + at, rows.Row(kGreen, y - 1) + at, rows.Row(kGreen, y) + at},
        {zeros.data(), zeros.data(), zeros.data()}, count + 2);
}

// How the weighted estimate predicts a value: from a guide channel, from the other two channels of a grey
// picture stored as colour, or from the grey plane's own neighbours.
enum class Prediction { Colour, GreyAsColour, GreyPlane };

// The grey plane's weighted sums and whether the picture is grey in every pixel.
struct GreyPlane {
    WeightedStego::WsSums Sums;
    std::uint64_t Unequal = 0; // pixels whose channels differ
};

// Where along the walk a sequential embedding ends: the rate per stretch of columns (the walk goes down each
// column) falls from high to about none there. Sharper than the chi-square test, whose windows of a smooth
// clean picture pass as embedded now and then. None when the rates show no such step.
std::optional<std::uint64_t> rateStepEnd(const PixelRows& picture, Prediction prediction) {
    const std::int32_t width = picture.Width;
    const std::int32_t perStretch = std::max<std::int32_t>(1, (width + 255) / 256);
    const auto stretches = static_cast<std::size_t>((width + perStretch - 1) / perStretch);
    std::vector<WeightedStego::WsSums> sums(stretches);
    ChannelRows rows(picture);
    const std::vector<std::uint8_t> zeros(prediction == Prediction::GreyPlane ? static_cast<std::size_t>(width) : 0);
    for (std::int32_t y = 0; y < picture.Height; ++y) {
        rows.Load(y);
        if (y < 2)
            continue;
        for (std::size_t s = 0; s < stretches; ++s) {
            const std::int32_t first = std::max<std::int32_t>(1, static_cast<std::int32_t>(s) * perStretch);
            const std::int32_t end = std::min(width - 1, (static_cast<std::int32_t>(s) + 1) * perStretch);
            if (end <= first)
                continue;
            if (prediction == Prediction::GreyPlane)
                sums[s].Add(planeRowSums(rows, y, zeros, first, end - first));
            else
                for (const Channel channel : {kRed, kGreen, kBlue})
                    addWeighted(sums[s], rows, channel, y, prediction == Prediction::GreyAsColour, first, end - first);
        }
    }
    // The step that leaves the least weighted squares on both sides.
    double weightAll = 0, sumAll = 0, squaresAll = 0;
    std::vector<double> rates(stretches), weights(stretches);
    for (std::size_t s = 0; s < stretches; ++s) {
        rates[s] = std::clamp(sums[s].EstimateRate(), -0.5, 1.5);
        weights[s] = sums[s].Weight();
        weightAll += weights[s], sumAll += weights[s] * rates[s], squaresAll += weights[s] * rates[s] * rates[s];
    }
    double weightBefore = 0, sumBefore = 0, least = squaresAll - (weightAll > 0 ? sumAll * sumAll / weightAll : 0);
    std::size_t step = stretches;
    double before = 0, after = 0;
    for (std::size_t k = 1; k < stretches; ++k) {
        weightBefore += weights[k - 1], sumBefore += weights[k - 1] * rates[k - 1];
        const double weightAfter = weightAll - weightBefore, sumAfter = sumAll - sumBefore;
        if (weightBefore <= 0 || weightAfter <= 0)
            continue;
        const double squares = squaresAll - sumBefore * sumBefore / weightBefore - sumAfter * sumAfter / weightAfter;
        if (squares < least) {
            least = squares, step = k;
            before = sumBefore / weightBefore, after = sumAfter / weightAfter;
        }
    }
    // Random bits written in sequence replace about all low bits before their end and none behind it; a
    // step between two high rates is the picture's texture, not an end.
    constexpr double kStepNeeded = 0.25, kMostBehind = 0.2;
    if (step == stretches || before - after < kStepNeeded || after > kMostBehind)
        return std::nullopt;
    const auto columns = std::min<std::uint64_t>(width, static_cast<std::uint64_t>(step) * perStretch);
    return columns * static_cast<std::uint64_t>(picture.Height);
}

// Feeds one channel's three estimators in one pass over the rows, in the order a single pass takes them.
void feedChannel(const PixelRows& picture, Channel channel, bool grey, ChannelEstimators& estimator,
                 const std::function<void(std::int32_t y)>& rowDone) {
    // The channel and its guide, or for a grey picture the two others that predict it; the weighted estimate,
    // which alone looks at other channels, needs three rows.
    const bool weighted = picture.Height >= 3;
    std::array<bool, 3> needed{grey && weighted, grey && weighted, grey && weighted};
    needed[channel] = true;
    needed[guideOf(channel)] = needed[guideOf(channel)] || weighted;
    ChannelRows rows(picture, needed);
    const std::int32_t width = picture.Width;
    for (std::int32_t y = 0; y < picture.Height; ++y) {
        rows.Load(y);
        estimator.Pairs.AddRow(rows.Row(channel, y), y > 0 ? rows.Row(channel, y - 1) : nullptr, width);
        estimator.Groups.AddRow(rows.Row(channel, y), width);
        // A row of one or two pixels has no inner values, which would add nothing.
        if (y >= 2 && width > 2)
            addWeighted(estimator.Weighted, rows, channel, y, grey, 1, width - 2);
        if (rowDone)
            rowDone(y);
    }
}

// A picture of a few very long rows would hold its rows once per thread: there the channels take turns.
constexpr std::int32_t kRowsForThreads = 64;

// The grey plane's estimate lacks a guide's cancelling of the texture: in clean grey crops of the corpus photos it
// reads up to 0.14 at 192 pixels a side and 0.08 at 256. Its threshold lies higher by this many times the first
// guess's share of the picture's size, fitted to the grey crops of the tuned-on photos (no false alarm there) and
// checked on the others' (one in 176; bench_check_accuracy --grey).
constexpr double kGreyPlaneMargin = 0.06;

// The threshold for a rate of rate with Sample Pairs' rates spa: higher where they disagree.
double thresholdFor(const std::array<double, 3>& spa, double rate, std::int64_t pixels, bool greyPlane) {
    // Where Sample Pairs reads far more than the weighted estimate, as in a JPEG-decoded photo's dark sky, the
    // quantised values fool the estimators and the weighted one reads up to 0.05 in clean crops of 256 pixels a
    // side: the threshold rises with that disagreement. Replaced bits raise both alike and leave it in place.
    // Fitted to crops 32 and 64 apart of half the photos' regions, as a chessboard, checked on the other half
    // (bench_check_accuracy).
    const double pairs = (spa[0] + spa[1] + spa[2]) / 3;
    const double first = greyPlane
                             ? RateThresholdFor(pixels) +
                                   kGreyPlaneMargin * 65536.0 / static_cast<double>(std::max<std::int64_t>(pixels, 1))
                             : RateThresholdFor(pixels);
    return first + 0.3 * std::max(0.0, pairs - rate - 0.04);
}

// The rates from the channels' estimators, fed with every row.
void takeRates(std::array<ChannelEstimators, 3>& estimators, CheckResult& check) {
    double weightedSum = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        check.RateSpa[c] = RateEstimate::Clamp01(estimators[c].Pairs.EstimateRate());
        check.RateRs[c] = RateEstimate::Clamp01(estimators[c].Groups.EstimateRate());
        const double weighted = estimators[c].Weighted.EstimateRate();
        check.RateWs[c] = RateEstimate::Clamp01(weighted);
        // Above all, a channel counts as all replaced, as the column beside the best estimate shows it.
        check.RateWsAveraged[c] = std::isfinite(weighted) ? std::min(weighted, 1.0) : 0.0;
        weightedSum += check.RateWsAveraged[c];
    }
    // Averaged before clamping at 0: a clean channel's estimate falls below 0 as often as above, and cutting
    // off each channel's negative side first would turn that noise into a rate.
    check.Rate = RateEstimate::Clamp01(weightedSum / 3);
}

// For a picture grey in every pixel: the grey plane's weighted estimate, which takes the place of the
// channels' where it lies further above its threshold (or less far below). Sample Pairs and RS already see the
// plane, in each of its three equal channels.
void takeGreyPlane(const GreyPlane& plane, std::int64_t pixels, CheckResult& check) {
    if (plane.Unequal > 0)
        return;
    const double weighted = plane.Sums.EstimateRate();
    check.RateGreyPlane = RateEstimate::Clamp01(weighted);
    const double averaged = std::isfinite(weighted) ? std::min(weighted, 1.0) : 0.0;
    const double planeRate = RateEstimate::Clamp01(averaged);
    if (planeRate - thresholdFor(check.RateSpa, planeRate, pixels, true) <=
        check.Rate - thresholdFor(check.RateSpa, check.Rate, pixels, false))
        return;
    check.RateOfGreyPlane = true;
    check.RateWs.fill(*check.RateGreyPlane);
    check.RateWsAveraged.fill(averaged);
    check.Rate = planeRate;
}

// The grey plane of a picture of fewer than kRowsForThreads rows, in one pass down it.
GreyPlane greyPlaneOf(const PixelRows& picture) {
    GreyPlane plane;
    ChannelRows rows(picture);
    const std::int32_t width = picture.Width;
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(width));
    for (std::int32_t y = 0; y < picture.Height; ++y) {
        rows.Load(y);
        plane.Unequal += colourfulPixels(rows.Row(kRed, y), rows.Row(kGreen, y), rows.Row(kBlue, y),
                                         static_cast<std::size_t>(width), 0);
        if (y >= 2)
            plane.Sums.Add(planeRowSums(rows, y, zeros, 1, width - 2));
    }
    return plane;
}

// A picture of fewer than kRowsForThreads rows, a channel at a time: its rows are held once only.
void estimateRates(const PixelRows& picture, CheckResult& check, ProgressSteps& steps) {
    std::array<ChannelEstimators, 3> estimators;
    const auto rows = static_cast<std::uint64_t>(picture.Height);
    for (const Channel channel : {kRed, kGreen, kBlue})
        feedChannel(picture, channel, check.GreyAsColour, estimators[channel], [&](std::int32_t y) {
            steps.Report(0, kRatesDone, channel * rows + static_cast<std::uint64_t>(y) + 1, 3 * rows);
        });
    takeRates(estimators, check);
    if (check.GreyAsColour && picture.Width > 2 && picture.Height > 2)
        takeGreyPlane(greyPlaneOf(picture), std::int64_t{picture.Width} * picture.Height, check);
}

// Rows per band of the check on all cores. Each row's weighted sums are kept apart and added in the order of the
// rows afterwards, the counts are whole numbers: the rates are those of one pass down the picture to the last bit,
// however many cores share the bands.
constexpr std::int32_t kBandRows = 32;
// The rows' weighted sums are kept (36 bytes a row, 4.5 MiB) for this many rows at a time: taller pictures go
// down in pieces of so many rows. Rows of one or two pixels have no weighted sums and go down in one piece.
constexpr std::int32_t kPieceRows = 1 << 17;
// Pixels of a range of bands at least.
constexpr std::int64_t kRangePixels = 1 << 16;

struct BandCounts {
    TraitSums Traits;
    std::array<SamplePairs::PairCounter, 3> Pairs;
    std::array<RsAnalysis::GroupCounter, 3> Groups;
    std::array<WeightedStego::WsSums, 3> Grey;
    std::uint64_t Unequal = 0; // pixels whose channels differ, counted with the grey sums

    // Another band's counts: whole numbers and grey sums, the same in any order.
    void Add(const BandCounts& other) {
        addTraitSums(Traits, other.Traits);
        Unequal += other.Unequal;
        for (std::size_t c = 0; c < 3; ++c) {
            Pairs[c].Add(other.Pairs[c]);
            Groups[c].Add(other.Groups[c]);
            Grey[c].AddGrey(other.Grey[c]);
        }
    }
};

// Rows first .. end - 1 of all three channels: the traits, Sample Pairs and RS and each row's weighted sums into
// rowSums (from row rowSumsFirst on); or, for a grey picture, the grey sums and the grey plane's row sums.
void feedRows(const PixelRows& picture, std::int32_t first, std::int32_t end, bool grey, BandCounts& counts,
              std::vector<std::array<WeightedStego::WsRowSums, 3>>* rowSums, std::int32_t rowSumsFirst,
              const std::function<void(std::int32_t)>& rowDone) {
    ChannelRows rows(picture);
    const std::int32_t width = picture.Width;
    const std::vector<std::uint8_t> zeros(grey ? static_cast<std::size_t>(width) : 0);
    for (std::int32_t y = std::max(0, first - 2); y < end; ++y) {
        rows.Load(y);
        if (y < first)
            continue;
        if (grey) {
            counts.Unequal += colourfulPixels(rows.Row(kRed, y), rows.Row(kGreen, y), rows.Row(kBlue, y),
                                              static_cast<std::size_t>(width), 0);
        } else {
            addChannelTraitsOfRow({rows.Row(kRed, y), rows.Row(kGreen, y), rows.Row(kBlue, y)}, width, counts.Traits);
            for (const Channel channel : {kRed, kGreen, kBlue}) {
                counts.Pairs[channel].AddRow(rows.Row(channel, y), y > 0 ? rows.Row(channel, y - 1) : nullptr, width);
                counts.Groups[channel].AddRow(rows.Row(channel, y), width);
            }
        }
        if (y >= 2 && width > 2) {
            if (grey) {
                (*rowSums)[static_cast<std::size_t>(y - rowSumsFirst)][kGreen] =
                    planeRowSums(rows, y, zeros, 1, width - 2);
                for (const Channel channel : {kRed, kGreen, kBlue})
                    addWeighted(counts.Grey[channel], rows, channel, y, true, 1, width - 2);
            } else {
                const auto around = [&](Channel c) {
                    return WeightedStego::WsRows{rows.Row(c, y - 2), rows.Row(c, y - 1), rows.Row(c, y)};
                };
                const std::array<WeightedStego::WsRowSums, 3> sums =
                    WeightedStego::WsSums::SumRows({around(kRed), around(kGreen), around(kBlue)},
                                                   {guideOf(kRed), guideOf(kGreen), guideOf(kBlue)}, width);
                std::copy(sums.begin(), sums.end(), (*rowSums)[static_cast<std::size_t>(y - rowSumsFirst)].begin());
            }
        }
        if (rowDone)
            rowDone(y - first + 1);
    }
}

// Rows first .. end - 1 of a picture one or two pixels wide, which the weighted estimate skips: column by column
// in pieces, so a row costs no call of its own. The same counts as feedRows, whole numbers in another order.
void feedNarrowRows(const PixelRows& picture, std::int32_t first, std::int32_t end, BandCounts& counts,
                    const std::function<void(std::int32_t)>& rowDone) {
    constexpr std::int32_t kPiece = 1 << 16;
    const std::int32_t width = picture.Width;
    const int step = picture.BytesPerPixel();
    std::array<std::array<std::vector<std::uint8_t>, 2>, 3> columns; // channel, then column
    for (std::int32_t at = first; at < end; at += kPiece) {
        const std::int32_t pieceEnd = std::min(end, at + kPiece);
        // With the row above the piece, whose pairs with the piece's first row count here.
        const std::int32_t from = std::max(0, at - 1), skip = at - from;
        const auto rows = static_cast<std::size_t>(pieceEnd - from);
        for (const Channel channel : {kRed, kGreen, kBlue})
            for (std::int32_t x = 0; x < width; ++x) {
                std::vector<std::uint8_t>& column = columns[channel][static_cast<std::size_t>(x)];
                column.resize(rows);
                for (std::size_t i = 0; i < rows; ++i)
                    column[i] = picture.Row(from + static_cast<std::int32_t>(i))[x * step + (2 - channel)];
            }
        const std::size_t inPiece = rows - static_cast<std::size_t>(skip);
        std::int64_t sum = 0, squares = 0, products = 0;
        std::uint64_t usable = 0, colourful = 0;
        for (const Channel channel : {kRed, kGreen, kBlue}) {
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint8_t* column = columns[channel][static_cast<std::size_t>(x)].data();
                counts.Pairs[channel].AddPairs(column, column + 1, rows - 1);
                usable += usableValues(column + skip, inPiece);
            }
            if (width == 2) {
                const std::uint8_t* left = columns[channel][0].data() + skip;
                const std::uint8_t* right = columns[channel][1].data() + skip;
                counts.Pairs[channel].AddPairs(left, right, inPiece);
                addNeighbourSums(left, right, inPiece, sum, squares, products);
            }
        }
        for (std::int32_t x = 0; x < width; ++x) {
            const auto at = static_cast<std::size_t>(x);
            colourful += colourfulPixels(columns[kRed][at].data() + skip, columns[kGreen][at].data() + skip,
                                         columns[kBlue][at].data() + skip, inPiece);
        }
        counts.Traits.AddRow(sum, squares, products, usable, colourful, width, pieceEnd - at);
        if (rowDone)
            rowDone(pieceEnd - first);
    }
}

// The channels of a piece of one or two rows, row then channel; kept from piece to piece, as memory handed back
// and asked for again costs page faults and the other cores' address caches.
using ShortRows = std::array<std::array<std::vector<std::uint8_t>, 3>, 2>;

// Columns first .. end - 1 of a picture of one or two rows, which the weighted estimate skips: the channels of
// the columns (and of the one behind them, whose pair with the last counts here) are split into rows.
// first is a multiple of 4, so RS's groups of four stay whole.
void feedShortColumns(const PixelRows& picture, std::int32_t first, std::int32_t end, BandCounts& counts,
                      ShortRows& rows) {
    const std::int32_t width = picture.Width, stop = std::min(width, end + 1);
    const auto columns = static_cast<std::size_t>(stop - first), inside = static_cast<std::size_t>(end - first);
    // Pairs of neighbours in a row that start in these columns.
    const auto across = static_cast<std::size_t>(std::min(end, width - 1) - first);
    const int step = picture.BytesPerPixel();
    std::int64_t sum = 0, squares = 0, products = 0;
    std::uint64_t usable = 0, colourful = 0;
    for (std::int32_t y = 0; y < picture.Height; ++y) {
        const std::uint8_t* pixel = picture.Row(y) + static_cast<std::size_t>(first) * step;
        auto& split = rows[static_cast<std::size_t>(y)];
        for (const Channel channel : {kRed, kGreen, kBlue}) {
            split[channel].resize(columns);
            for (std::size_t x = 0; x < columns; ++x)
                split[channel][x] = pixel[x * static_cast<std::size_t>(step) + static_cast<std::size_t>(2 - channel)];
        }
        for (const Channel channel : {kRed, kGreen, kBlue}) {
            const std::uint8_t* row = split[channel].data();
            counts.Pairs[channel].AddPairs(row, row + 1, across);
            if (y > 0)
                counts.Pairs[channel].AddPairs(rows[0][channel].data(), row, inside);
            counts.Groups[channel].AddRow(row, static_cast<std::int32_t>(inside));
            addNeighbourSums(row, row + 1, across, sum, squares, products);
            usable += usableValues(row, inside);
        }
        colourful += colourfulPixels(split[kRed].data(), split[kGreen].data(), split[kBlue].data(), inside);
    }
    // Whole numbers, the same in any order.
    counts.Traits.Add(sum, squares, products, usable, colourful, 3.0 * static_cast<double>(across) * picture.Height,
                      3 * inside * static_cast<std::uint64_t>(picture.Height));
}

// The rates from the bands' counts added up, beside the weighted estimates already in estimators.
void takeBandRates(const BandCounts& total, const PictureTraits& traits, std::array<ChannelEstimators, 3>& estimators,
                   CheckResult& check) {
    for (std::size_t c = 0; c < 3; ++c) {
        estimators[c].Pairs = total.Pairs[c];
        estimators[c].Groups = total.Groups[c];
    }
    check.GreyAsColour = traits.GreyAsColour;
    takeRates(estimators, check);
}

// A picture of one or two rows in pieces of columns on all cores; its rates are Sample Pairs' and RS's alone.
PictureTraits estimateShortInPieces(const PixelRows& picture, CheckResult& check, ProgressSteps& steps) {
    constexpr std::size_t kColumns = 1 << 16;
    const auto width = static_cast<std::size_t>(picture.Width);
    BandCounts total;
    std::mutex totalGuard;
    const std::size_t pieces = (width + kColumns - 1) / kColumns;
    // Pieces go to whichever thread is free; the caller's thread reports how many all threads have done.
    const std::thread::id reporter = std::this_thread::get_id();
    std::atomic<std::size_t> piecesDone{0};
    ForEachRange(pieces, 1, [&](std::size_t begin, std::size_t end) {
        ShortRows rows;
        for (std::size_t piece = begin; piece < end; ++piece) {
            BandCounts counts;
            feedShortColumns(picture, static_cast<std::int32_t>(piece * kColumns),
                             static_cast<std::int32_t>(std::min(width, (piece + 1) * kColumns)), counts, rows);
            const std::size_t done = ++piecesDone;
            if (std::this_thread::get_id() == reporter)
                steps.Report(0, kRatesDone, done, pieces);
            const std::lock_guard lock(totalGuard);
            total.Add(counts);
        }
    });
    std::array<ChannelEstimators, 3> estimators;
    const PictureTraits traits = traitsFrom(total.Traits);
    takeBandRates(total, traits, estimators, check);
    return traits;
}

// The traits and every rate in bands of rows on all cores. Whether the picture is grey, which the weighted
// estimate's prediction depends on, is known only at the end: the colour sums are made meanwhile and a grey
// picture's own sums in a second, lighter pass.
PictureTraits estimateInBands(const PixelRows& picture, CheckResult& check, ProgressSteps& steps) {
    const std::int32_t pieceRows = picture.Width > 2 ? kPieceRows : picture.Height;
    std::vector<std::array<WeightedStego::WsRowSums, 3>> rowSums(
        static_cast<std::size_t>(picture.Width > 2 ? std::min(picture.Height, pieceRows) : 0));
    std::array<ChannelEstimators, 3> estimators;
    BandCounts total;
    GreyPlane plane;
    std::mutex totalGuard;
    const auto height = static_cast<std::uint64_t>(picture.Height);
    // Fewer pixels than kRangePixels would cost more to hand to another thread than they take to count.
    const auto bandsPerRange = static_cast<std::size_t>(
        std::max<std::int64_t>(1, kRangePixels / (std::int64_t{kBandRows} * std::max(picture.Width, 1))));
    // Ranges of bands go to whichever thread is free; the caller's thread reports the rows all threads have done.
    const std::thread::id reporter = std::this_thread::get_id();
    const auto pass = [&](bool grey, std::uint32_t from, std::uint32_t to) {
        std::atomic<std::uint64_t> rowsDone{0};
        for (std::int32_t piece = 0; piece < picture.Height; piece += pieceRows) {
            const std::int32_t pieceEnd = std::min(picture.Height, piece + pieceRows);
            const auto bands = static_cast<std::size_t>((pieceEnd - piece + kBandRows - 1) / kBandRows);
            ForEachRange(bands, bandsPerRange, [&](std::size_t begin, std::size_t end) {
                const std::int32_t first = piece + static_cast<std::int32_t>(begin) * kBandRows;
                const std::int32_t last = std::min(pieceEnd, piece + static_cast<std::int32_t>(end) * kBandRows);
                BandCounts counts;
                std::int32_t rangeDone = 0;
                const bool reports = std::this_thread::get_id() == reporter;
                const std::function<void(std::int32_t)> rowDone = [&](std::int32_t done) {
                    const std::uint64_t all = rowsDone += static_cast<std::uint64_t>(done - rangeDone);
                    rangeDone = done;
                    if (reports)
                        steps.Report(from, to, all, height);
                };
                if (picture.Width <= 2) {
                    // No weighted estimate: nothing for a grey picture's second pass either.
                    if (!grey)
                        feedNarrowRows(picture, first, last, counts, rowDone);
                } else {
                    feedRows(picture, first, last, grey, counts, &rowSums, piece, rowDone);
                }
                const std::lock_guard lock(totalGuard);
                total.Add(counts);
            });
            // Each row's weighted sums in the order of the rows; the first two rows have none.
            if (picture.Width > 2)
                for (std::int32_t y = std::max(piece, 2); y < pieceEnd; ++y) {
                    const auto& sums = rowSums[static_cast<std::size_t>(y - piece)];
                    if (grey)
                        plane.Sums.Add(sums[kGreen]);
                    else
                        for (std::size_t c = 0; c < 3; ++c)
                            estimators[c].Weighted.Add(sums[c]);
                }
        }
    };
    pass(false, 0, kRatesDone);
    const PictureTraits traits = traitsFrom(total.Traits);
    if (traits.GreyAsColour) {
        pass(true, kRatesDone, kRatesDone);
        for (std::size_t c = 0; c < 3; ++c)
            estimators[c].Weighted = total.Grey[c];
    }
    takeBandRates(total, traits, estimators, check);
    if (traits.GreyAsColour && picture.Width > 2) {
        plane.Unequal = total.Unequal;
        takeGreyPlane(plane, std::int64_t{picture.Width} * picture.Height, check);
    }
    return traits;
}

} // namespace

double RateThresholdFor(std::int64_t pixels) {
    // The clean rate's spread shrinks with the picture, down to what photos' own textures leave over.
    return 0.028 + 0.010 * 65536.0 / static_cast<double>(std::max<std::int64_t>(pixels, 1));
}

double RateThresholdFor(const CheckResult& check, std::int64_t pixels) {
    return thresholdFor(check.RateSpa, check.Rate, pixels, check.RateOfGreyPlane);
}

CheckResult CheckPicture(const TBitmap& picture, const CheckProgress& progress) {
    return CheckPicture(PixelRows::Of(picture), progress);
}

CheckResult CheckPicture(const PixelRows& picture, const CheckProgress& progress) {
    ProgressSteps steps(progress);
    CheckResult check;
    // The text along the walk shares nothing with the rates: it is read on a thread of its own meanwhile, and
    // the rates report the progress from the calling thread.
    std::exception_ptr layoutFailure;
    std::jthread layout([&] {
        try {
            const LayoutText::PictureBytes offLayout(picture);
            check.Layout = LayoutText::Find(picture, &offLayout, check.LayoutCharacters);
        } catch (...) {
            layoutFailure = std::current_exception();
        }
    });
    if (picture.Height >= kRowsForThreads) {
        judge(picture, estimateInBands(picture, check, steps), check);
    } else if (picture.Height > 0 && picture.Height <= 2 && picture.Width > 0) {
        judge(picture, estimateShortInPieces(picture, check, steps), check);
    } else {
        const PictureTraits traits = traitsOf(picture);
        check.GreyAsColour = traits.GreyAsColour;
        judge(picture, traits, check);
        estimateRates(picture, check, steps);
    }
    check.RateThreshold = RateThresholdFor(check, std::int64_t{picture.Width} * picture.Height);
    layout.join();
    if (layoutFailure)
        std::rethrow_exception(layoutFailure);
    // A stretch of evened-out pairs at the start is an embedding only where the rate also shows replaced bits:
    // smooth clean histograms pass the chi-square test over a stretch now and then.
    if (check.Judgeable && check.Rate >= check.RateThreshold) {
        check.ChiSquareEnd =
            ChiSquareWalk::EmbeddingEnd(ChiSquareWalk::Curve(picture, 256, check.RateGreyPlane.has_value()));
        if (check.ChiSquareEnd) {
            // Without a step, half the low bits or more replaced means the embedding fills the walk.
            const Prediction prediction = check.RateOfGreyPlane ? Prediction::GreyPlane
                                          : check.GreyAsColour  ? Prediction::GreyAsColour
                                                                : Prediction::Colour;
            if (const auto end = rateStepEnd(picture, prediction))
                check.ChiSquareEnd = end;
            else if (check.Rate >= 0.5)
                check.ChiSquareEnd = std::uint64_t{static_cast<std::uint32_t>(picture.Width)} *
                                     static_cast<std::uint32_t>(picture.Height);
        }
    }
    steps.Report(1000);
    return check;
}
