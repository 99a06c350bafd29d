#include "analysis/PictureCheck.h"

#include "analysis/ChannelRows.h"
#include "analysis/ChiSquareWalk.h"
#include "analysis/RateEstimate.h"
#include "analysis/RsAnalysis.h"
#include "analysis/SamplePairs.h"
#include "analysis/WeightedStego.h"
#include "engine/HidingCodec.h"

#include <algorithm>

namespace {

struct ChannelEstimators {
    SamplePairs::PairCounter Pairs;
    RsAnalysis::GroupCounter Groups;
    WeightedStego::WsSums Weighted;
};

// Shares of the whole check, in thousandths, from timing a 12-megapixel photo: the rates take most of it.
constexpr std::uint32_t kLayoutDone = 140;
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

// One pass over the rows feeds all three estimators of all three channels.
void estimateRates(const TBitmap& picture, CheckResult& check, ProgressSteps& steps) {
    ChannelRows rows(picture);
    std::array<ChannelEstimators, 3> estimators;
    const std::int32_t width = picture.Width();
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        rows.Load(y);
        for (const Channel channel : {kRed, kGreen, kBlue}) {
            ChannelEstimators& estimator = estimators[channel];
            estimator.Pairs.AddRow(rows.Row(channel, y), y > 0 ? rows.Row(channel, y - 1) : nullptr, width);
            estimator.Groups.AddRow(rows.Row(channel, y), width);
            if (y >= 2) {
                // Green guides red and blue, red guides green: the pairs whose texture agrees most in photos.
                const Channel guide = channel == kGreen ? kRed : kGreen;
                const auto around = [&](Channel c) {
                    return WeightedStego::WsRows{rows.Row(c, y - 2), rows.Row(c, y - 1), rows.Row(c, y)};
                };
                estimator.Weighted.AddRow(around(channel), around(guide), width);
            }
        }
        steps.Report(kLayoutDone, kRatesDone, static_cast<std::uint64_t>(y) + 1, picture.Height());
    }
    double weightedSum = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        check.RateSpa[c] = RateEstimate::Clamp01(estimators[c].Pairs.EstimateRate());
        check.RateRs[c] = RateEstimate::Clamp01(estimators[c].Groups.EstimateRate());
        const double weighted = estimators[c].Weighted.EstimateRate();
        check.RateWs[c] = RateEstimate::Clamp01(weighted);
        weightedSum += weighted;
    }
    // Averaged before clamping: a clean channel's estimate falls below 0 as often as above, and cutting off
    // each channel's negative side first would turn that noise into a rate.
    check.Rate = RateEstimate::Clamp01(weightedSum / 3);
}

} // namespace

CheckResult CheckPicture(const TBitmap& picture, const CheckProgress& progress) {
    ProgressSteps steps(progress);
    CheckResult check;
    std::uint64_t columns = 0;
    const auto columnRead = [&] { steps.Report(0, kLayoutDone, ++columns, picture.Width()); };
    std::string walk = HidingCodec::RevealText(picture, columnRead);
    check.Layout = LayoutText::Find(walk);
    if (check.Layout.HasText) {
        walk.resize(std::min<std::uint64_t>(check.Layout.Characters, walk.size()));
        check.LayoutCharacters = std::move(walk);
    }
    estimateRates(picture, check, steps);
    check.ChiSquareEnd = ChiSquareWalk::EmbeddingEnd(ChiSquareWalk::Curve(picture));
    steps.Report(1000);
    return check;
}
