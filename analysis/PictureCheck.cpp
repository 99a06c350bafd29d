#include "analysis/PictureCheck.h"

#include "analysis/ChannelRows.h"
#include "analysis/ChiSquareWalk.h"
#include "analysis/RateEstimate.h"
#include "analysis/RsAnalysis.h"
#include "analysis/SamplePairs.h"
#include "analysis/WeightedStego.h"
#include "engine/HidingCodec.h"

namespace {

struct ChannelEstimators {
    SamplePairs::TPairCounter Pairs;
    RsAnalysis::TGroupCounter Groups;
    WeightedStego::TSums Weighted;
};

// One pass over the rows feeds all three estimators of all three channels.
void estimateRates(const TBitmap& picture, TPictureCheck& check) {
    TChannelRows rows(picture);
    std::array<ChannelEstimators, 3> estimators;
    const std::int32_t width = picture.Width();
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        rows.Load(y);
        for (const TChannel channel : {kRed, kGreen, kBlue}) {
            ChannelEstimators& estimator = estimators[channel];
            estimator.Pairs.AddRow(rows.Row(channel, y), y > 0 ? rows.Row(channel, y - 1) : nullptr, width);
            estimator.Groups.AddRow(rows.Row(channel, y), width);
            if (y >= 2)
                estimator.Weighted.AddRow(rows.Row(channel, y - 2), rows.Row(channel, y - 1), rows.Row(channel, y),
                                          width);
        }
    }
    for (std::size_t c = 0; c < 3; ++c) {
        check.RateSpa[c] = RateEstimate::Clamp01(estimators[c].Pairs.EstimateRate());
        check.RateRs[c] = RateEstimate::Clamp01(estimators[c].Groups.EstimateRate());
        check.RateWs[c] = RateEstimate::Clamp01(estimators[c].Weighted.EstimateRate());
    }
    check.Rate = (check.RateWs[0] + check.RateWs[1] + check.RateWs[2]) / 3;
}

} // namespace

TPictureCheck CheckPicture(const TBitmap& picture) {
    TPictureCheck check;
    check.Layout = LayoutText::Find(HidingCodec::RevealText(picture, [] {}));
    estimateRates(picture, check);
    check.ChiSquareEnd = ChiSquareWalk::EmbeddingEnd(ChiSquareWalk::Curve(picture));
    return check;
}
