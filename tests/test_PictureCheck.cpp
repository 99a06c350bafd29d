#include "analysis/CheckVerdict.h"
#include "analysis/ChiSquareWalk.h"
#include "analysis/LowBitView.h"
#include "analysis/PictureCheck.h"
#include "engine/HidingCodec.h"
#include "picturetools/UKBildbearbeitung.h"
#include "tests/Corpus.h"
#include "tests/PhotoFile.h"
#include "tests/ReplacedBits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

namespace {

TBitmap photo(const char* name) {
    return FixturePhoto(name);
}

// Whole photos: on crops of a few ten thousand pixels the walk often sees an embedding in clean content.
TEST(ChiSquareWalk, FindsWhereSequentialEmbeddingEndsInCorpusPhotos) {
    SKIP_WITHOUT_CORPUS("photos");
    const struct {
        const char* photo;
        double share;
    } cases[] = {{"astronaut.png", 0.3}, {"coffee.png", 0.6}, {"chelsea.png", 1.0}, {"hubble_deep_field.jpg", 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.photo) + " " + std::to_string(c.share));
        const TBitmap clean = ReadPhoto((CorpusPath("photos") / c.photo).string());
        EXPECT_FALSE(ChiSquareWalk::EmbeddingEnd(ChiSquareWalk::Curve(clean)).has_value());
        const TBitmap written = WithSequentialBits(clean, c.share, 11);
        const auto end = ChiSquareWalk::EmbeddingEnd(ChiSquareWalk::Curve(written));
        ASSERT_TRUE(end.has_value());
        const double total = static_cast<double>(clean.Width()) * clean.Height();
        EXPECT_NEAR(static_cast<double>(*end) / total, c.share, 0.05);
    }
}

TBitmap painted(std::int32_t width, std::int32_t height,
                const std::function<TColor(std::int32_t, std::int32_t)>& colour) {
    TBitmap picture(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            picture.SetPixel(x, y, colour(x, y));
    return picture;
}

// Clean pictures whose histograms are sparse or regular: few colours, the gradients Pixtarn makes, values
// that are all even. Neither the walk nor the rates may see embedding in them; a clean picture with few
// colours has value pairs far from even, or too few values for the test, which then must not pass.
TEST(ChiSquareWalk, CleanPicturesWithSparseHistogramsShowNoEmbedding) {
    const TColor four[] = {RGB(10, 200, 30), RGB(90, 17, 140), RGB(250, 5, 100), RGB(33, 77, 211)};
    std::mt19937 random(3);
    const auto evenValue = [&] { return static_cast<std::uint8_t>(2 * (random() % 128)); };
    const struct {
        const char* name;
        TBitmap picture;
    } cases[] = {
        {"one colour", painted(300, 200, [](std::int32_t, std::int32_t) { return RGB(120, 37, 201); })},
        {"one grey: a single value pair",
         painted(300, 200, [](std::int32_t, std::int32_t) { return RGB(77, 77, 77); })},
        {"four colours in blocks",
         painted(300, 200, [&](std::int32_t x, std::int32_t y) { return four[(x / 37 + y / 23) % 4]; })},
        {"four colours scattered", painted(300, 200, [&](std::int32_t, std::int32_t) { return four[random() % 4]; })},
        {"gradient, one column per value",
         KBildbearbeitung::MakeGradient(RGB(0, 0, 0), RGB(255, 255, 255), {0, 0, 256, 100})},
        {"gradient, wide", KBildbearbeitung::MakeGradient(RGB(0, 0, 0), RGB(255, 255, 255), {0, 0, 640, 480})},
        {"gradient, coloured", KBildbearbeitung::MakeGradient(RGB(20, 200, 40), RGB(220, 30, 90), {0, 0, 500, 300})},
        {"gradient, few values",
         KBildbearbeitung::MakeGradient(RGB(100, 100, 100), RGB(110, 104, 120), {0, 0, 500, 300})},
        // Two rows: each stretch of the walk holds only a handful of values, each of them once or twice.
        {"even values, scattered",
         painted(256, 2, [&](std::int32_t, std::int32_t) { return RGB(evenValue(), evenValue(), evenValue()); })},
        {"even values, diagonal bands", painted(300, 200,
                                                [](std::int32_t x, std::int32_t y) {
                                                    const auto v = static_cast<std::uint8_t>(2 * ((x + y) / 4 % 128));
                                                    return RGB(v, v, static_cast<std::uint8_t>(254 - v));
                                                })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChiSquareWalk::ChiCurve curve = ChiSquareWalk::Curve(c.picture);
        ASSERT_FALSE(curve.PValues.empty());
        EXPECT_FALSE(ChiSquareWalk::EmbeddingEnd(curve).has_value());
        // Measured: at most 0.0004 (the blocks); a tenth of the rate from which the check reports replaced bits.
        const CheckResult check = CheckPicture(c.picture);
        EXPECT_LT(check.Rate, check.RateThreshold / 10);
    }
}

TEST(ChiSquareWalk, UpperTailKnownValues) {
    // Table values of the chi-square distribution: P(X > 124.3) = 0.05 at 100 degrees of freedom.
    EXPECT_NEAR(ChiSquareWalk::ChiSquareUpperTail(124.342, 100), 0.05, 0.002);
    EXPECT_NEAR(ChiSquareWalk::ChiSquareUpperTail(99.334, 100), 0.5, 0.005);
    EXPECT_NEAR(ChiSquareWalk::ChiSquareUpperTail(70.065, 100), 0.99, 0.002);
}

TEST(LowBitView, ShowsEachChannelsLowestBit) {
    for (TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        TBitmap picture(2, 1, format);
        picture.SetPixel(0, 0, RGB(1, 2, 255));
        picture.SetPixel(1, 0, RGB(254, 7, 100));
        const TBitmap all = LowBitView::Make(picture);
        EXPECT_EQ(all.PixelFormat(), TPixelFormat::pf24bit);
        EXPECT_EQ(all.Pixel(0, 0), RGB(255, 0, 255));
        EXPECT_EQ(all.Pixel(1, 0), RGB(0, 255, 0));
        const TBitmap green = LowBitView::Make(picture, LowBitView::BitPlanes::Green);
        EXPECT_EQ(green.Pixel(0, 0), RGB(0, 0, 0));
        EXPECT_EQ(green.Pixel(1, 0), RGB(255, 255, 255));
        const TBitmap blue = LowBitView::Make(picture, LowBitView::BitPlanes::Blue);
        EXPECT_EQ(blue.Pixel(0, 0), RGB(255, 255, 255));
        EXPECT_EQ(blue.Pixel(1, 0), RGB(0, 0, 0));
    }
}

TEST(PictureCheck, TextHiddenInAPhotoIsFoundWithItsRate) {
    TBitmap picture = photo("coffee-160x160.png");
    std::string text;
    // A quarter of what the crop holds.
    while (text.size() < 2000)
        text += "Ein Satz, der sich wiederholt, bis der Text lang genug ist. ";
    HidingCodec::HideText(picture, text + '\0', [] {});
    const CheckResult check = CheckPicture(picture);
    EXPECT_TRUE(check.Layout.HasText);
    EXPECT_TRUE(check.Layout.EndMark);
    EXPECT_EQ(check.Layout.Characters, text.size());
    EXPECT_GT(check.Layout.Confidence, 0.99);
    const CheckResult clean = CheckPicture(photo("coffee-160x160.png"));
    EXPECT_FALSE(clean.Layout.HasText);
    EXPECT_LT(clean.Rate, check.Rate);
}

TEST(PictureCheck, EmptyAndTinyPicturesGiveNothing) {
    for (auto [width, height] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 7}}) {
        const CheckResult check = CheckPicture(TBitmap(width, height));
        EXPECT_FALSE(check.Layout.HasText);
        EXPECT_EQ(check.Rate, 0.0);
        EXPECT_FALSE(check.ChiSquareEnd.has_value());
    }
}

TEST(CheckVerdict, NumbersGetAThousandsPointEveryThreeDigitsFromTheRight) {
    const struct {
        std::uint64_t number;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1.000"},
        {1240, "1.240"},
        {12345, "12.345"},
        {123456, "123.456"},
        {1234567, "1.234.567"},
        {100000000, "100.000.000"},
        {std::numeric_limits<std::uint64_t>::max(), "18.446.744.073.709.551.615"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(GermanThousands(c.number), c.text);
    }
    // The verdict carries a hidden text's length in that form, whatever its wording.
    CheckResult check;
    check.Layout.HasText = true;
    check.Layout.Characters = 1234567;
    EXPECT_THAT(VerdictText(check), ::testing::HasSubstr(" 1.234.567 "));
}

} // namespace
