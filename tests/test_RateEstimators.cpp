#include "analysis/PictureCheck.h"
#include "tests/PhotoFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>

namespace {

// Replaces the low bit of the given share of each channel's values, spread at random, with random bits.
TBitmap withRandomBits(TBitmap picture, double rate, unsigned seed) {
    std::mt19937_64 random(seed);
    const std::size_t pixels = static_cast<std::size_t>(picture.Width()) * static_cast<std::size_t>(picture.Height());
    std::vector<std::size_t> order(pixels);
    for (int channel = 0; channel < 3; ++channel) {
        std::iota(order.begin(), order.end(), std::size_t{0});
        const auto chosen = static_cast<std::size_t>(std::llround(rate * static_cast<double>(pixels)));
        for (std::size_t i = 0; i < chosen; ++i) {
            std::swap(order[i], order[i + random() % (pixels - i)]);
            const auto x = static_cast<std::int32_t>(order[i] % static_cast<std::size_t>(picture.Width()));
            const auto y = static_cast<std::int32_t>(order[i] / static_cast<std::size_t>(picture.Width()));
            std::uint8_t& value = picture.Row(y)[x * picture.BytesPerPixel() + channel];
            value = static_cast<std::uint8_t>((value & 0xFE) | (random() & 1));
        }
    }
    return picture;
}

double mean(const std::array<double, 3>& rates) {
    return (rates[0] + rates[1] + rates[2]) / 3;
}

struct Errors {
    double best = 0, spa = 0, rs = 0, mostClean = 0;
    int count = 0;
};

void measure(const std::vector<PhotoTile>& photos, double rate, Errors& errors) {
    for (std::size_t t = 0; t < photos.size(); ++t) {
        SCOPED_TRACE(photos[t].Name + " Rate " + std::to_string(rate));
        const CheckResult check = CheckPicture(withRandomBits(photos[t].Picture, rate, static_cast<unsigned>(t + 1)));
        for (std::size_t c = 0; c < 3; ++c) {
            for (double channelRate : {check.RateSpa[c], check.RateRs[c], check.RateWs[c]}) {
                EXPECT_GE(channelRate, 0.0);
                EXPECT_LE(channelRate, 1.0);
            }
        }
        errors.best += std::abs(check.Rate - rate);
        errors.spa += std::abs(mean(check.RateSpa) - rate);
        errors.rs += std::abs(mean(check.RateRs) - rate);
        if (rate == 0)
            errors.mostClean = std::max(errors.mostClean, check.Rate);
        ++errors.count;
    }
}

// Random-bit replacement at the usual rates on tiles of the natural photos: the best estimate's
// errors against those of Sample Pairs and RS analysis on the same tiles.
TEST(RateEstimators, AccuracyOnPhotoTiles) {
    const std::vector<PhotoTile> tiles = PhotoTiles(200, false);
    Errors all, clean;
    for (double rate : {0.0, 0.05, 0.25, 0.5, 1.0}) {
        Errors atRate;
        measure(tiles, rate, atRate);
        std::printf("rate %.2f: mean abs error best %.4f spa %.4f rs %.4f\n", rate, atRate.best / atRate.count,
                    atRate.spa / atRate.count, atRate.rs / atRate.count);
        if (rate == 0)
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

TEST(RateEstimators, AccuracyOnWholePhotos) {
    std::vector<PhotoTile> photos;
    for (const char* name : {"astronaut.png", "chelsea.png", "coffee.png", "hubble_deep_field.jpg"})
        photos.push_back({name, ReadPhoto(std::string(PIXTARN_TESTDATA_PHOTOS) + "/" + name)});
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

} // namespace
