#include "analysis/ChiSquareWalk.h"
#include "analysis/LowBitView.h"
#include "analysis/PictureCheck.h"
#include "engine/HidingCodec.h"
#include "tests/PhotoFile.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TBitmap photo(const char* name) {
    return ReadPhoto(std::string(PIXTARN_TESTDATA_PHOTOS) + "/" + name);
}

// Random bits written sequentially along the walk into the first share of the pixels, all three channels.
TBitmap withSequentialBits(TBitmap picture, double share) {
    std::mt19937 random(11);
    const auto end = static_cast<std::int64_t>(share * picture.Width() * picture.Height());
    for (std::int64_t p = 0; p < end; ++p) {
        std::uint8_t* pixel = picture.Row(static_cast<std::int32_t>(p % picture.Height())) + p / picture.Height() * 3;
        for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<std::uint8_t>((pixel[c] & 0xFE) | (random() & 1));
    }
    return picture;
}

TEST(ChiSquareWalk, FindsWhereSequentialEmbeddingEnds) {
    const struct {
        const char* photo;
        double share;
    } cases[] = {{"astronaut.png", 0.3}, {"coffee.png", 0.6}, {"chelsea.png", 1.0}, {"hubble_deep_field.jpg", 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.photo) + " " + std::to_string(c.share));
        const TBitmap clean = photo(c.photo);
        EXPECT_FALSE(ChiSquareWalk::EmbeddingEnd(ChiSquareWalk::Curve(clean)).has_value());
        const TBitmap written = withSequentialBits(clean, c.share);
        const auto end = ChiSquareWalk::EmbeddingEnd(ChiSquareWalk::Curve(written));
        ASSERT_TRUE(end.has_value());
        const double total = static_cast<double>(clean.Width()) * clean.Height();
        EXPECT_NEAR(static_cast<double>(*end) / total, c.share, 0.05);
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
    TBitmap picture = photo("coffee.png");
    std::string text;
    while (text.size() < 20000)
        text += "Ein Satz, der sich wiederholt, bis der Text lang genug ist. ";
    HidingCodec::HideText(picture, text + '\0', [] {});
    const CheckResult check = CheckPicture(picture);
    EXPECT_TRUE(check.Layout.HasText);
    EXPECT_TRUE(check.Layout.EndMark);
    EXPECT_EQ(check.Layout.Characters, text.size());
    EXPECT_GT(check.Layout.Confidence, 0.99);
    const CheckResult clean = CheckPicture(photo("coffee.png"));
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

} // namespace
