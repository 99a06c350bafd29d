#include "analysis/PictureCheck.h"

#include "analysis/ChannelPlane.h"
#include "analysis/ChiSquareWalk.h"
#include "analysis/RateEstimate.h"
#include "analysis/RsAnalysis.h"
#include "analysis/SamplePairs.h"
#include "analysis/WeightedStego.h"
#include "engine/HidingCodec.h"

TPictureCheck CheckPicture(const TBitmap& picture) {
    TPictureCheck check;
    check.Layout = LayoutText::Find(HidingCodec::RevealText(picture, [] {}));
    const std::array<TChannelPlane, 3> planes = SplitChannels(picture);
    double sum = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        check.RateSpa[c] = RateEstimate::Clamp01(SamplePairs::EstimateRate(planes[c]));
        check.RateRs[c] = RateEstimate::Clamp01(RsAnalysis::EstimateRate(planes[c]));
        check.RateWs[c] = RateEstimate::Clamp01(WeightedStego::EstimateRate(planes[c]));
        sum += check.RateWs[c];
    }
    check.Rate = sum / 3;
    check.ChiSquareEnd = ChiSquareWalk::EmbeddingEnd(ChiSquareWalk::Curve(picture));
    return check;
}
