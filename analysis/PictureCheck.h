// The picture check: is a text hidden in this picture, how long is it, and how much of each channel's
// low bits seems replaced. Plain computing; the window and pixtarn-cli show the result.
#pragma once

#include "analysis/LayoutText.h"
#include "platform/PixelRows.h"
#include "platform/TBitmap.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct CheckResult {
    LayoutText::Finding Layout;
    std::string LayoutCharacters;    // the text Layout found, as the walk holds it; empty when none
    std::array<double, 3> RateSpa{}; // red, green, blue; each 0..1
    std::array<double, 3> RateRs{};
    std::array<double, 3> RateWs{};
    // The weighted estimates as averaged into Rate: at most 1, a clean channel's noise below 0 kept.
    std::array<double, 3> RateWsAveraged{};
    double Rate = 0;                           // the best estimate for the picture, 0..1
    std::optional<std::uint64_t> ChiSquareEnd; // walk position where sequential embedding seems to end
    // From this rate on the low bits count as replaced: clean pictures of this size stay below it.
    double RateThreshold = 1;
    // The rate estimators predict each value from its neighbours; in noise, in pictures of nearly only the
    // darkest and brightest values and in tiny pictures they have nothing to go by. The reason, in German, as
    // the end of the sentence "Dieses Bild lässt sich nicht beurteilen: ...", when that is so.
    bool Judgeable = false;
    std::string NotJudgeableReason;
    bool GreyAsColour = false; // red, green and blue differ only in their low bits
    // For a picture grey in every pixel (red, green and blue equal), of three rows and columns or more: the
    // weighted estimate of its one grey plane, which sees low bits replaced alike in a pixel's three values.
    std::optional<double> RateGreyPlane;
    // The grey plane gave the stronger evidence (its rate further above its threshold than the channels' from
    // each other): RateWs, RateWsAveraged, Rate and RateThreshold are the plane's.
    bool RateOfGreyPlane = false;
};

// The smallest picture the rates are given for.
inline constexpr std::int64_t kJudgeablePixels = 64 * 64;
// Rate for the first-guess threshold of a picture of this many pixels.
double RateThresholdFor(std::int64_t pixels);
// The threshold for a checked picture of this many pixels: higher where its estimators disagree, and for a rate
// from the grey plane, whose prediction is the rougher.
double RateThresholdFor(const CheckResult& check, std::int64_t pixels);

// How far the check has come, in thousandths; called from the checking thread, often enough for a gauge.
using CheckProgress = std::function<void(std::uint32_t permille)>;

CheckResult CheckPicture(const TBitmap& picture, const CheckProgress& progress = {});
// The same for rows where they lie, such as a BMP file's mapped into memory.
CheckResult CheckPicture(const PixelRows& picture, const CheckProgress& progress = {});
