#include "analysis/PictureCheck.h"
#include "analysis/RateEstimate.h"
#include "analysis/SamplePairs.h"
#include "analysis/WeightedStego.h"
#include "tests/Corpus.h"
#include "tests/PhotoFile.h"
#include "tests/ReplacedBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>

namespace {

double mean(const std::array<double, 3>& rates) {
    return (rates[0] + rates[1] + rates[2]) / 3;
}

struct Errors {
    double best = 0, spa = 0, rs = 0, mostClean = 0;
    // Each estimator's error per channel, summed: a fault in one channel cannot hide behind the others.
    double spaChannels = 0, rsChannels = 0, wsChannels = 0;
    int count = 0;
};

double channelErrors(const std::array<double, 3>& rates, double rate) {
    return (std::abs(rates[0] - rate) + std::abs(rates[1] - rate) + std::abs(rates[2] - rate)) / 3;
}

void measure(const std::vector<PhotoTile>& photos, double rate, Errors& errors) {
    for (std::size_t t = 0; t < photos.size(); ++t) {
        SCOPED_TRACE(photos[t].Name + " Rate " + std::to_string(rate));
        const CheckResult check = CheckPicture(WithRandomBits(photos[t].Picture, rate, static_cast<unsigned>(t + 1)));
        for (std::size_t c = 0; c < 3; ++c) {
            for (double channelRate : {check.RateSpa[c], check.RateRs[c], check.RateWs[c]}) {
                EXPECT_GE(channelRate, 0.0);
                EXPECT_LE(channelRate, 1.0);
            }
        }
        errors.best += std::abs(check.Rate - rate);
        errors.spa += std::abs(mean(check.RateSpa) - rate);
        errors.rs += std::abs(mean(check.RateRs) - rate);
        errors.spaChannels += channelErrors(check.RateSpa, rate);
        errors.rsChannels += channelErrors(check.RateRs, rate);
        errors.wsChannels += channelErrors(check.RateWs, rate);
        if (rate == 0)
            errors.mostClean = std::max(errors.mostClean, check.Rate);
        ++errors.count;
    }
}

// Upper bounds of each estimator's mean absolute error at one rate on the 200 x 200 tiles: 1.3 times the
// error measured on the shared photos (32 tiles), plus 0.005 for the noise of so few tiles, rounded up. A fault
// that throws one estimator off by a few hundredths at one rate shows, though the average over rates hides it.
struct RateBounds {
    double rate;
    double best, spa, rs, ws;
};
// Measured:  rate  best    spa     rs      ws   (spa, rs, ws: per channel)
//            0.00  0.0149  0.0678  0.0731  0.0188
//            0.05  0.0198  0.0712  0.0759  0.0266
//            0.25  0.0178  0.0628  0.0813  0.0265
//            0.50  0.0285  0.0503  0.0775  0.0354
//            1.00  0.0155  0.0475  0.1494  0.0155   (best: a channel above 1 counts as 1)
constexpr RateBounds kBoundsOnTiles[] = {
    {0.0, 0.025, 0.094, 0.100, 0.030}, {0.05, 0.031, 0.098, 0.104, 0.040}, {0.25, 0.029, 0.087, 0.111, 0.040},
    {0.5, 0.043, 0.071, 0.106, 0.051}, {1.0, 0.026, 0.067, 0.200, 0.026},
};

// Random-bit replacement at the usual rates on tiles of the natural photos: each estimator against its own
// bounds at each rate, and the best estimate against Sample Pairs and RS analysis on the same tiles.
TEST(RateEstimators, CorpusAccuracyOnPhotoTiles) {
    SKIP_WITHOUT_CORPUS("photos");
    const std::vector<PhotoTile> tiles = PhotoTiles(200, false);
    Errors all, clean;
    for (const RateBounds& bounds : kBoundsOnTiles) {
        SCOPED_TRACE("rate " + std::to_string(bounds.rate));
        Errors atRate;
        measure(tiles, bounds.rate, atRate);
        const double n = atRate.count;
        std::printf("rate %.2f: mean abs error best %.4f spa %.4f rs %.4f; per channel spa %.4f rs %.4f ws %.4f\n",
                    bounds.rate, atRate.best / n, atRate.spa / n, atRate.rs / n, atRate.spaChannels / n,
                    atRate.rsChannels / n, atRate.wsChannels / n);
        EXPECT_LE(atRate.best / n, bounds.best);
        EXPECT_LE(atRate.spaChannels / n, bounds.spa);
        EXPECT_LE(atRate.rsChannels / n, bounds.rs);
        EXPECT_LE(atRate.wsChannels / n, bounds.ws);
        if (bounds.rate == 0)
            clean = atRate;
        all.best += atRate.best, all.spa += atRate.spa, all.rs += atRate.rs, all.count += atRate.count;
    }
    std::printf("%d tiles x 5 rates: mean abs error best %.4f spa %.4f rs %.4f; clean mean %.4f, most %.4f\n",
                static_cast<int>(tiles.size()), all.best / all.count, all.spa / all.count, all.rs / all.count,
                clean.best / clean.count, clean.mostClean);
    EXPECT_LE(all.best / all.count, 0.05);
    EXPECT_LT(all.best, all.spa);
    EXPECT_LT(all.best, all.rs);
    EXPECT_LE(clean.best / clean.count, 0.03);
    EXPECT_LE(clean.mostClean, 0.10);
}

// The photo crops a clone carries, as they are and turned by a quarter: too few for the bounds above, enough to
// show an estimator that is off by a tenth or more at some rate (a lost factor, the wrong root, a wrong predictor).
// Bounds: the largest error measured here over the rates, doubled, plus 0.02. Measured: best 0.0232 (rate 0.25),
// per channel Sample Pairs 0.0735 (0.05), RS 0.1974 (1.0), weighted stego 0.0429 (0.25).
TEST(RateEstimators, EachEstimateFollowsTheRateOnThePhotoCrops) {
    std::vector<PhotoTile> crops;
    for (const char* name :
         {"coffee-160x160.png", "chelsea-160x160.png", "astronaut-160x160.png", "hubble_deep_field-200x160.jpg"})
        for (const bool turned : {false, true})
            crops.push_back(
                {std::string(name) + (turned ? " gedreht" : ""), CutSquare(FixturePhoto(name), 0, 0, 160, turned)});
    for (const double rate : {0.0, 0.05, 0.25, 0.5, 1.0}) {
        SCOPED_TRACE("rate " + std::to_string(rate));
        Errors atRate;
        measure(crops, rate, atRate);
        const double n = atRate.count;
        std::printf("crops, rate %.2f: mean abs error best %.4f; per channel spa %.4f rs %.4f ws %.4f\n", rate,
                    atRate.best / n, atRate.spaChannels / n, atRate.rsChannels / n, atRate.wsChannels / n);
        EXPECT_LE(atRate.best / n, 0.07);
        EXPECT_LE(atRate.spaChannels / n, 0.17);
        EXPECT_LE(atRate.rsChannels / n, 0.42);
        EXPECT_LE(atRate.wsChannels / n, 0.11);
    }
}

TEST(RateEstimators, CorpusAccuracyOnWholePhotos) {
    SKIP_WITHOUT_CORPUS("photos");
    std::vector<PhotoTile> photos;
    for (const char* name : {"astronaut.png", "chelsea.png", "coffee.png", "hubble_deep_field.jpg"})
        photos.push_back({name, ReadPhoto((CorpusPath("photos") / name).string())});
    Errors all, clean;
    for (double rate : {0.0, 0.05, 0.25, 0.5, 1.0}) {
        Errors atRate;
        measure(photos, rate, atRate);
        if (rate == 0)
            clean = atRate;
        all.best += atRate.best, all.count += atRate.count;
    }
    std::printf("whole photos x 5 rates: mean abs error %.4f; clean mean %.4f, most %.4f\n", all.best / all.count,
                clean.best / clean.count, clean.mostClean);
    EXPECT_LE(all.best / all.count, 0.05);
    EXPECT_LE(clean.best / clean.count, 0.03);
    EXPECT_LE(clean.mostClean, 0.06);
}

// The vectorised sums of the weighted estimate, of a channel alone and of the three channels at once, against the
// same sums one value after another: equal to the last bit, on rows of a photo, of random values, of values at and
// beside the ends of the range and of the largest spreads (0 beside 255), at widths around the 16 lanes.
TEST(RateEstimators, WeightedSumsAreTheSameEitherWay) {
    const TBitmap photo = FixturePhoto("coffee-160x160.png");
    std::mt19937 random(30);
    enum class Rows { Photo, Random, Ends, Spread };
    const std::uint8_t ends[] = {0, 1, 2, 3, 126, 127, 128, 252, 253, 254, 255};
    for (const std::int32_t width : {3, 4, 17, 18, 19, 33, 34, 35, 50, 160, 1001}) {
        for (const Rows kind : {Rows::Photo, Rows::Random, Rows::Ends, Rows::Spread}) {
            SCOPED_TRACE("width " + std::to_string(width) + " rows " + std::to_string(static_cast<int>(kind)));
            // Three rows of each channel, red, green and blue; a photo's rows are repeated to the width.
            std::array<std::vector<std::uint8_t>, 9> rows;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                rows[r].resize(static_cast<std::size_t>(width));
                for (std::int32_t x = 0; x < width; ++x) {
                    std::uint8_t& value = rows[r][static_cast<std::size_t>(x)];
                    switch (kind) {
                    case Rows::Photo:
                        value = photo.Row(40 + static_cast<std::int32_t>(r % 3))[(x % 160) * 3 + 2 - r / 3];
                        break;
                    case Rows::Random:
                        value = static_cast<std::uint8_t>(random());
                        break;
                    case Rows::Ends:
                        value = ends[random() % std::size(ends)];
                        break;
                    case Rows::Spread:
                        value = (x + static_cast<std::int32_t>(r)) % 2 != 0 || random() % 7 == 0 ? 255 : 0;
                        break;
                    }
                }
            }
            std::array<WeightedStego::WsRows, 3> channels;
            for (std::size_t c = 0; c < 3; ++c)
                channels[c] = {rows[3 * c].data(), rows[3 * c + 1].data(), rows[3 * c + 2].data()};
            const WeightedStego::WsRows &channel = channels[0], &guide = channels[1];
            const WeightedStego::WsRowSums one =
                WeightedStego::WsSums::SumRow(channel, guide, width, WeightedStego::WsWay::OneByOne);
            const WeightedStego::WsRowSums vectorised =
                WeightedStego::WsSums::SumRow(channel, guide, width, WeightedStego::WsWay::Avx2);
            EXPECT_EQ(vectorised.Weight, one.Weight);
            EXPECT_EQ(vectorised.Residual, one.Residual);
            EXPECT_EQ(vectorised.Pattern, one.Pattern);
            // Red and blue guided by green, green by red.
            const std::array<int, 3> guides{1, 0, 1};
            for (const auto way : {WeightedStego::WsWay::OneByOne, WeightedStego::WsWay::Avx2}) {
                const std::array<WeightedStego::WsRowSums, 3> three =
                    WeightedStego::WsSums::SumRows(channels, guides, width, way);
                for (std::size_t c = 0; c < 3; ++c) {
                    const WeightedStego::WsRowSums alone =
                        WeightedStego::WsSums::SumRow(channels[c], channels[static_cast<std::size_t>(guides[c])], width,
                                                      WeightedStego::WsWay::OneByOne);
                    EXPECT_EQ(three[c].Weight, alone.Weight);
                    EXPECT_EQ(three[c].Residual, alone.Residual);
                    EXPECT_EQ(three[c].Pattern, alone.Pattern);
                }
            }
            WeightedStego::WsSums oneByOne, together;
            for (int repeat = 0; repeat < 3; ++repeat) {
                oneByOne.AddRow(channel, guide, width, WeightedStego::WsWay::OneByOne);
                together.AddRow(channel, guide, width, WeightedStego::WsWay::Avx2);
            }
            EXPECT_EQ(together.Weight(), oneByOne.Weight());
            EXPECT_EQ(together.EstimateRate(), oneByOne.EstimateRate());
            if (kind == Rows::Photo || kind == Rows::Random) {
                EXPECT_GT(oneByOne.Weight(), 0.0);
            }
        }
    }
}

// A grey picture's weighted estimate against its sums made value after value as the estimate defines them, one
// stripe of 16 columns each: equal to the last bit either way, on grey rows with noise in the low bits and with
// values at and beside the ends of the range, at widths around the stripes.
TEST(RateEstimators, GreySumsAreTheSameEitherWayAndAsDefined) {
    std::mt19937 random(31);
    const std::uint8_t ends[] = {0, 1, 2, 3, 127, 128, 252, 253, 254, 255};
    for (const std::int32_t width : {3, 4, 17, 18, 19, 33, 34, 49, 50, 100, 1001}) {
        for (const bool atEnds : {false, true}) {
            SCOPED_TRACE("width " + std::to_string(width) + (atEnds ? " ends" : " grey"));
            // Three rows of the channel and the two other channels' middle rows, each the grey value with its own
            // low bit.
            std::array<std::vector<std::uint8_t>, 5> rows;
            std::vector<std::uint8_t> grey(static_cast<std::size_t>(width));
            for (auto& value : grey)
                value = atEnds ? ends[random() % std::size(ends)] : static_cast<std::uint8_t>(random() % 200 + 20);
            for (auto& row : rows) {
                row = grey;
                for (auto& value : row)
                    value = static_cast<std::uint8_t>((value & 0xFE) | (random() & 1));
            }
            const WeightedStego::WsRows channel{rows[0].data(), rows[1].data(), rows[2].data()};
            // The definition: each value off the ends weighs 1 and adds its twin direction times its distance
            // from the other two channels' mean, in the stripe of its column.
            std::vector<std::pair<double, double>> stripes(static_cast<std::size_t>((width + 15) / 16));
            for (int repeat = 0; repeat < 3; ++repeat)
                for (std::int32_t x = 1; x < width - 1; ++x) {
                    const int v = rows[1][static_cast<std::size_t>(x)];
                    if (v <= 1 || v >= 254)
                        continue;
                    const float prediction = 0.5f * (static_cast<float>(rows[3][static_cast<std::size_t>(x)]) +
                                                     static_cast<float>(rows[4][static_cast<std::size_t>(x)]));
                    auto& [weight, residual] = stripes[static_cast<std::size_t>(x / 16)];
                    weight += 1;
                    residual += static_cast<float>(2 * (v & 1) - 1) * (static_cast<float>(v) - prediction);
                }
            double weight = 0, rate = 0;
            for (const auto& [stripeWeight, residual] : stripes) {
                if (stripeWeight <= 0)
                    continue;
                const double plain = std::min(1.0, 2 * residual / stripeWeight);
                weight += stripeWeight;
                rate += stripeWeight * (plain >= 0 ? 1 - std::sqrt(1 - plain) : plain / 2);
            }
            const double defined = weight > 0 ? rate / weight : 0;
            WeightedStego::WsSums oneByOne, vectorised;
            for (int repeat = 0; repeat < 3; ++repeat) {
                oneByOne.AddGreyRow(channel, rows[3].data(), rows[4].data(), width, WeightedStego::WsWay::OneByOne);
                vectorised.AddGreyRow(channel, rows[3].data(), rows[4].data(), width, WeightedStego::WsWay::Avx2);
            }
            EXPECT_EQ(oneByOne.Weight(), weight);
            EXPECT_EQ(vectorised.Weight(), weight);
            EXPECT_EQ(oneByOne.EstimateRate(), defined);
            EXPECT_EQ(vectorised.EstimateRate(), defined);
        }
    }
}

// Sample Pairs by its definition: the counts of each trace set and low-bit pattern, each pair in both orders.
double samplePairsByTraceSets(const std::vector<std::vector<std::uint8_t>>& rows) {
    std::array<std::uint64_t, 255 * 4> counts{};
    const auto count = [&](int u, int v) {
        ++counts[static_cast<std::size_t>(((v >> 1) - (u >> 1) + 127) * 4 + ((u & 1) << 1 | (v & 1)))];
    };
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            if (x + 1 < rows[y].size())
                count(rows[y][x], rows[y][x + 1]);
            if (y > 0)
                count(rows[y - 1][x], rows[y][x]);
        }
    const auto n = [&](int m, int bits) {
        const int swapped = (bits >> 1) | ((bits & 1) << 1);
        return static_cast<double>(counts[static_cast<std::size_t>((m + 127) * 4 + bits)] +
                                   counts[static_cast<std::size_t>((127 - m) * 4 + swapped)]);
    };
    double equal = 0, rising = 0, falling = 0;
    for (int m = 0; m < 127; ++m) {
        equal += n(m, 0) + n(m, 3) - n(m + 1, 0) - n(m + 1, 3);
        rising += n(m, 1) - n(m + 1, 2);
        falling += n(m, 2) - n(m + 1, 1);
    }
    return 2 * RateEstimate::SmallerRoot(equal + rising + falling, -equal - 2 * rising, rising);
}

// Sample Pairs counts each pair's share of the trace sets' equations directly, vectorised or one by one: the same
// rate to the last bit as from the counts of every trace set, on photo rows and on random values that hit the
// ends of the range (0 and 1 beside 254 and 255), at widths around the 32 pairs of a vector step.
TEST(RateEstimators, SamplePairsCountsAsItsTraceSets) {
    const TBitmap photo = FixturePhoto("chelsea-160x160.png");
    std::mt19937 random(31);
    for (const std::size_t width : {2u, 31u, 32u, 33u, 65u, 160u, 8200u}) {
        for (const int kind : {0, 1, 2}) {
            SCOPED_TRACE("width " + std::to_string(width) + " kind " + std::to_string(kind));
            std::vector<std::vector<std::uint8_t>> rows(5, std::vector<std::uint8_t>(width));
            for (std::size_t y = 0; y < rows.size(); ++y)
                for (std::size_t x = 0; x < width; ++x) {
                    const std::uint8_t ends[] = {0, 1, 254, 255, 2, 253};
                    rows[y][x] = kind == 0   ? photo.Row(static_cast<std::int32_t>(60 + y))[(x % 160) * 3]
                                 : kind == 1 ? ends[random() % 6]
                                             : static_cast<std::uint8_t>(random());
                }
            SamplePairs::PairCounter oneByOne, vectorised;
            for (std::size_t y = 0; y < rows.size(); ++y) {
                const std::uint8_t* above = y > 0 ? rows[y - 1].data() : nullptr;
                oneByOne.AddRow(rows[y].data(), above, static_cast<std::int32_t>(width),
                                SamplePairs::PairWay::OneByOne);
                vectorised.AddRow(rows[y].data(), above, static_cast<std::int32_t>(width), SamplePairs::PairWay::Avx2);
            }
            const double expected = samplePairsByTraceSets(rows);
            EXPECT_EQ(oneByOne.EstimateRate(), expected);
            EXPECT_EQ(vectorised.EstimateRate(), expected);
        }
    }
}

} // namespace
