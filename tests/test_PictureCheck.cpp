#include "analysis/CheckVerdict.h"
#include "analysis/ChiSquareWalk.h"
#include "analysis/LowBitView.h"
#include "analysis/PictureCheck.h"
#include "cipher/StrongCipher.h"
#include "cipher/UKTxtVerschluesseln.h"
#include "engine/HidingCodec.h"
#include "picturetools/UKBildbearbeitung.h"
#include "platform/RandomGenerator.h"
#include "tests/CheapSealing.h"
#include "tests/Corpus.h"
#include "tests/PhotoFile.h"
#include "tests/ReplacedBits.h"
#include "tests/SampleText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sched.h>

#include <functional>
#include <limits>
#include <random>

namespace {

TBitmap photo(const char* name) {
    return FixturePhoto(name);
}

// Every figure of a check on one core, to the last bit, and the chi-square curve along the walk.
struct CheckFigures {
    std::array<double, 3> Spa, Rs, Ws, WsAveraged;
    double Rate;
    std::optional<double> GreyPlane;
    bool Grey, Judgeable;
    std::optional<std::uint64_t> ChiSquareEnd;
    std::vector<double> ChiSquarePValues;
    bool operator==(const CheckFigures&) const = default;
};

CheckFigures figuresOf(const TBitmap& picture) {
    const CheckResult check = CheckPicture(picture);
    return {check.RateSpa,      check.RateRs,
            check.RateWs,       check.RateWsAveraged,
            check.Rate,         check.RateGreyPlane,
            check.GreyAsColour, check.Judgeable,
            check.ChiSquareEnd, ChiSquareWalk::Curve(picture, 256, check.RateGreyPlane.has_value()).PValues};
}

// The rows are shared out in bands over the cores free; each sum is added in the order of the rows all the same,
// so one core and all of them give the same figures (the chi-square curve's counts too), for colour and grey pictures
// of heights around the bands.
TEST(PictureCheck, TheFiguresDoNotDependOnTheNumberOfCores) {
    const TBitmap coffee = photo("coffee-160x160.png");
    TBitmap grey = coffee;
    for (std::int32_t y = 0; y < grey.Height(); ++y)
        for (std::int32_t x = 0; x < grey.Width(); ++x)
            grey.Row(y)[x * 3] = grey.Row(y)[x * 3 + 2] = grey.Row(y)[x * 3 + 1];
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    struct Case {
        std::string name;
        TBitmap picture;
        bool grey;
    };
    std::vector<Case> cases;
    for (const std::int32_t height : {64, 65, 97, 160})
        for (const bool isGrey : {false, true}) {
            TBitmap picture = isGrey ? grey : coffee;
            picture.SetHeight(height);
            cases.push_back({"height " + std::to_string(height) + (isGrey ? " grey" : ""), picture, isGrey});
        }
    // The photo's columns one under the other: over 2^16 rows one or two pixels wide go down in pieces of rows
    // of their own, over 2^17 rows three pixels wide in pieces of the weighted sums.
    for (const std::int32_t width : {1, 2, 3}) {
        const std::int32_t strips = 160 / width;
        TBitmap tall(width, width == 3 ? 160 * 53 * 16 : 160 * 160 * 4);
        for (std::int32_t strip = 0; strip * 160 < tall.Height(); ++strip)
            for (std::int32_t y = 0; y < 160; ++y)
                std::copy_n(coffee.Row(y) + strip % strips * width * 3, width * 3, tall.Row(strip * 160 + y));
        cases.push_back({"width " + std::to_string(width), tall, false});
    }
    // The photo's rows one beside the other: one or two rows go to the cores in pieces of 2^16 columns.
    for (const std::int32_t height : {1, 2}) {
        TBitmap wide(160 * 1250 + 3, height);
        for (std::int32_t x = 0; x < wide.Width(); ++x)
            for (std::int32_t y = 0; y < height; ++y)
                std::copy_n(coffee.Row((x / 160 * 2 + y) % 160) + x % 160 * 3, 3, wide.Row(y) + x * 3);
        cases.push_back({"height " + std::to_string(height) + " wide", wide, false});
    }
    for (const Case& c : cases) {
        // A grey picture also with its low bits replaced alike, which keeps it grey.
        for (const double rate : {0.0, 0.4, -0.4}) {
            if (rate < 0 && !c.grey)
                continue;
            SCOPED_TRACE(c.name + " rate " + std::to_string(rate));
            const TBitmap picture =
                rate < 0 ? WithRandomGreyBits(c.picture, -rate, 3) : WithRandomBits(c.picture, rate, 3);
            const CheckFigures onAll = figuresOf(picture);
            ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
            const CheckFigures onOne = figuresOf(picture);
            ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
            EXPECT_TRUE(onAll == onOne);
            EXPECT_EQ(onAll.Grey, c.grey);
            EXPECT_EQ(onAll.GreyPlane.has_value(), c.grey && rate <= 0);
            EXPECT_EQ(onAll.Rate, onOne.Rate);
            EXPECT_EQ(onAll.Spa, onOne.Spa);
        }
    }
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

const char* const kCrops[] = {"astronaut-160x160.png", "chelsea-160x160.png", "coffee-160x160.png",
                              "hubble_deep_field-200x160.jpg"};
// Dark sky of a JPEG-decoded photo, flat but for the quantisation's blocks: its clean rate reads 0.087, higher
// than that of crops of its size with texture.
const char* const kCropsAndSky[] = {"astronaut-160x160.png", "chelsea-160x160.png", "coffee-160x160.png",
                                    "hubble_deep_field-200x160.jpg", "hubble_deep_field-sky-128x128.png"};

std::string sealed(std::size_t length) {
    const SealSettings quick = CheapSealSettings();
    return StrongCipher::Seal(GermanProse(length, 5), SecretBytes(std::string("Passwort")), quick);
}

std::string keyEncrypted(std::size_t length) {
    std::string text = GermanProse(length, 6);
    KTxtVerschluesseln::EncryptText(text, "Sonnenblume 7!");
    return text;
}

TBitmap greyAsColour(TBitmap picture) {
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < picture.Width(); ++x) {
            const auto v = static_cast<std::uint8_t>(GetGValue(picture.Pixel(x, y)));
            picture.SetPixel(x, y, RGB(v, v, v));
        }
    return picture;
}

// Pixtarn's own texts in each crop: the length exact with an end mark, within ten characters without one.
TEST(CheckVerdict, LayoutTextsAndSealedBlocksWithTheirLength) {
    const struct {
        const char* name;
        std::string text;
        LayoutText::Kind kind;
    } texts[] = {
        {"Prosa", GermanProse(300, 1), LayoutText::Kind::Prose},
        {"Englisch", EnglishProse(1500, 2), LayoutText::Kind::Prose},
        {"Schlüssel", keyEncrypted(600), LayoutText::Kind::KeyCipher},
        {"versiegelt", sealed(200), LayoutText::Kind::Sealed},
        {"versiegelt mit BOM", "\xEF\xBB\xBF" + sealed(100), LayoutText::Kind::Sealed},
    };
    for (const char* crop : kCrops)
        for (const auto& t : texts)
            for (const bool endMark : {true, false}) {
                SCOPED_TRACE(std::string(crop) + " " + t.name + (endMark ? " mit Endmarke" : ""));
                TBitmap picture = FixturePhoto(crop);
                HidingCodec::HideText(picture, endMark ? t.text + '\0' : t.text, [] {});
                const CheckResult check = CheckPicture(picture);
                const bool sealedBlock = t.kind == LayoutText::Kind::Sealed;
                EXPECT_EQ(VerdictOf(check), sealedBlock ? Verdict::SealedBlock : Verdict::LayoutText);
                EXPECT_EQ(check.Layout.TextKind, t.kind);
                if (endMark || sealedBlock) {
                    EXPECT_EQ(check.Layout.Characters, t.text.size());
                    EXPECT_EQ(check.Layout.EndMark, endMark);
                    EXPECT_TRUE(check.LayoutCharacters == t.text);
                } else {
                    // The key cipher's bytes are nearly random: the picture's own bytes behind it can pass for
                    // some more of it (the benchmark counts how often by more than ten).
                    const double slack = t.kind == LayoutText::Kind::KeyCipher ? 30 : 10;
                    EXPECT_NEAR(static_cast<double>(check.Layout.Characters), static_cast<double>(t.text.size()),
                                slack);
                }
                EXPECT_LE(check.Layout.FalseAlarm, 1e-4);
            }
    // Cut off where the crop is full, a sealed block is told as the beginning of one.
    TBitmap full = FixturePhoto("coffee-160x160.png");
    const std::string longBlock = sealed(7000);
    ASSERT_GT(longBlock.size(), HidingCodec::Capacity(full));
    HidingCodec::HideText(full, longBlock, [] {});
    const CheckResult cut = CheckPicture(full);
    EXPECT_EQ(VerdictOf(cut), Verdict::SealedBlock);
    EXPECT_TRUE(cut.Layout.SealCut);
    EXPECT_NEAR(static_cast<double>(cut.Layout.Characters), static_cast<double>(HidingCodec::Capacity(full)), 10);
    EXPECT_THAT(VerdictText(cut), ::testing::HasSubstr("der Block ist abgeschnitten"));
    CheckResult check;
    check.Layout = {true, LayoutText::Kind::Sealed, 1234, true};
    EXPECT_EQ(VerdictText(check),
              "Dieses Bild trägt einen mit einer Passphrase verschlüsselten Block von 1.234 Zeichen.");
}

TEST(CheckVerdict, ReplacedBitsAtRandomOrInSequence) {
    for (const char* crop : kCropsAndSky) {
        SCOPED_TRACE(crop);
        const TBitmap clean = FixturePhoto(crop);
        const CheckResult spread = CheckPicture(WithRandomBits(clean, 0.2, 3));
        EXPECT_EQ(VerdictOf(spread), Verdict::ReplacedBits);
        const CheckResult sequence = CheckPicture(WithSequentialBits(clean, 0.3, 4));
        EXPECT_EQ(VerdictOf(sequence), Verdict::ReplacedBits);
        ASSERT_TRUE(sequence.ChiSquareEnd.has_value());
        EXPECT_NEAR(static_cast<double>(*sequence.ChiSquareEnd) / (clean.Width() * clean.Height()), 0.3, 0.05);
        EXPECT_THAT(VerdictText(sequence), ::testing::StartsWith("Kein Text in Pixtarns Anordnung, aber in etwa "));
    }
}

// Clean crops, turned and as grey stored in colour: no text, no replaced bits, no end of an embedding.
TEST(CheckVerdict, NoSignInCleanPictures) {
    for (const char* crop : kCropsAndSky)
        for (int form = 0; form < 3; ++form) {
            SCOPED_TRACE(std::string(crop) + " Form " + std::to_string(form));
            const TBitmap photo = FixturePhoto(crop);
            const TBitmap picture = form == 0   ? photo
                                    : form == 1 ? CutSquare(photo, 0, 0, std::min(photo.Width(), photo.Height()), true)
                                                : greyAsColour(photo);
            const CheckResult check = CheckPicture(picture);
            EXPECT_EQ(VerdictOf(check), Verdict::NoSign);
            EXPECT_EQ(check.GreyAsColour, form == 2);
            EXPECT_FALSE(check.ChiSquareEnd.has_value());
            EXPECT_GT(check.Layout.FalseAlarm, 1e-4);
            EXPECT_EQ(VerdictText(check), "Keine Anzeichen für ersetzte niedrigste Bits gefunden.");
        }
}

// The rate of a grey picture stored as colour, whose channels would cancel each other's prediction; replaced
// alike in a pixel's three values, from the grey plane, with the embedding's end along the walk.
TEST(CheckVerdict, GreyStoredAsColourReadsItsRate) {
    for (const char* crop : kCrops) {
        SCOPED_TRACE(crop);
        const TBitmap grey = greyAsColour(FixturePhoto(crop));
        EXPECT_NEAR(CheckPicture(WithRandomBits(grey, 0.5, 8)).Rate, 0.5, 0.05);
        EXPECT_NEAR(CheckPicture(WithSequentialBits(grey, 0.5, 9)).Rate, 0.5, 0.05);
        const CheckResult alike = CheckPicture(WithSequentialBits(grey, 0.5, 10, true));
        EXPECT_TRUE(alike.RateOfGreyPlane);
        EXPECT_NEAR(alike.Rate, 0.5, 0.1);
        // The plane's rate per column, which gives the end, is the noisier one.
        ASSERT_TRUE(alike.ChiSquareEnd.has_value());
        EXPECT_NEAR(static_cast<double>(*alike.ChiSquareEnd) / (grey.Width() * grey.Height()), 0.5, 0.1);
    }
}

// The picture and its mirror images in a square twice its size, seamless: as many pixels as the grey plane's
// estimate needs to tell a tenth of the low bits replaced from a grey photo's own texture.
TBitmap mirroredTwice(const TBitmap& picture) {
    const std::int32_t width = picture.Width(), height = picture.Height();
    TBitmap twice(2 * width, 2 * height);
    for (std::int32_t y = 0; y < 2 * height; ++y)
        for (std::int32_t x = 0; x < 2 * width; ++x)
            twice.SetPixel(x, y, picture.Pixel(x < width ? x : 2 * width - 1 - x, y < height ? y : 2 * height - 1 - y));
    return twice;
}

// Crops turned grey as the program does it. Low bits replaced alike in a pixel's three values, as in a grey
// picture of one channel, keep it grey and its channels predicting each other exactly: the grey plane shows them.
// Replaced channel by channel, the channels' prediction of each other shows them as before.
TEST(CheckVerdict, GreyPicturesWithBitsReplacedAlikeOrChannelByChannel) {
    enum class Replaced { None, Alike, ChannelByChannel };
    const struct {
        const char* crop;
        Replaced replaced;
        double rate;
        Verdict verdict;
    } cases[] = {
        {"astronaut-160x160.png", Replaced::None, 0, Verdict::NoSign},
        {"chelsea-160x160.png", Replaced::None, 0, Verdict::NoSign},
        {"coffee-160x160.png", Replaced::None, 0, Verdict::NoSign},
        {"hubble_deep_field-200x160.jpg", Replaced::None, 0, Verdict::NoSign},
        {"hubble_deep_field-sky-128x128.png", Replaced::None, 0, Verdict::NoSign},
        {"chelsea-160x160.png", Replaced::Alike, 0.1, Verdict::ReplacedBits},
        {"coffee-160x160.png", Replaced::Alike, 0.1, Verdict::ReplacedBits},
        {"hubble_deep_field-200x160.jpg", Replaced::Alike, 0.1, Verdict::ReplacedBits},
        {"hubble_deep_field-sky-128x128.png", Replaced::Alike, 0.1, Verdict::ReplacedBits},
        // The astronaut's texture holds the plane's estimate about 0.05 below the rate: a tenth reads below the
        // threshold, a fifth above it.
        {"astronaut-160x160.png", Replaced::Alike, 0.2, Verdict::ReplacedBits},
        {"astronaut-160x160.png", Replaced::ChannelByChannel, 0.1, Verdict::ReplacedBits},
        {"chelsea-160x160.png", Replaced::ChannelByChannel, 0.1, Verdict::ReplacedBits},
        {"coffee-160x160.png", Replaced::ChannelByChannel, 0.1, Verdict::ReplacedBits},
        {"hubble_deep_field-200x160.jpg", Replaced::ChannelByChannel, 0.1, Verdict::ReplacedBits},
        {"hubble_deep_field-sky-128x128.png", Replaced::ChannelByChannel, 0.1, Verdict::ReplacedBits},
    };
    unsigned seed = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.crop) + " " + std::to_string(static_cast<int>(c.replaced)) + " " +
                     std::to_string(c.rate));
        const TBitmap grey = mirroredTwice(KBildbearbeitung::MakeGreyScale(FixturePhoto(c.crop)));
        const TBitmap picture = c.replaced == Replaced::Alike              ? WithRandomGreyBits(grey, c.rate, seed++)
                                : c.replaced == Replaced::ChannelByChannel ? WithRandomBits(grey, c.rate, seed++)
                                                                           : grey;
        const CheckResult check = CheckPicture(picture);
        EXPECT_EQ(VerdictOf(check), c.verdict);
        EXPECT_TRUE(check.GreyAsColour);
        EXPECT_EQ(check.RateGreyPlane.has_value(), c.replaced != Replaced::ChannelByChannel);
        EXPECT_FALSE(check.ChiSquareEnd.has_value());
        if (c.replaced != Replaced::None) {
            EXPECT_EQ(check.RateOfGreyPlane, c.replaced == Replaced::Alike);
            EXPECT_NEAR(check.Rate, c.rate, 0.06);
        }
    }
}

TEST(CheckVerdict, NoiseBlackAndTinyPicturesCannotBeJudged) {
    RandomGenerator::Seed(4);
    TBitmap nearlyBlack = FixturePhoto("coffee-160x160.png");
    for (std::int32_t y = 0; y < nearlyBlack.Height(); ++y)
        for (std::int32_t x = 0; x < nearlyBlack.Width(); ++x)
            if (x < 136)
                nearlyBlack.SetPixel(x, y, y < 80 ? RGB(0, 1, 0) : RGB(255, 254, 255));
    const struct {
        const char* name;
        TBitmap picture;
        const char* reason;
    } cases[] = {
        {"Zufallsbild", KBildbearbeitung::MakeRandomPicture(300, 200), "Benachbarte Pixel hängen nicht zusammen"},
        {"3 x 3", CutSquare(FixturePhoto("chelsea-160x160.png"), 0, 0, 3, false), "Es ist zu klein"},
        {"60 x 60", CutSquare(FixturePhoto("chelsea-160x160.png"), 0, 0, 60, false), "Es ist zu klein"},
        {"fast schwarz", nearlyBlack, "Fast alle Werte sind ganz dunkel oder ganz hell"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckResult check = CheckPicture(c.picture);
        EXPECT_EQ(VerdictOf(check), Verdict::NotJudgeable);
        EXPECT_FALSE(check.Judgeable);
        EXPECT_THAT(check.NotJudgeableReason, ::testing::StartsWith(c.reason));
        EXPECT_EQ(VerdictText(check), "Dieses Bild lässt sich nicht beurteilen: " + check.NotJudgeableReason);
        EXPECT_FALSE(check.ChiSquareEnd.has_value());
    }
    // Weighed against the picture's own bits, a text in Pixtarn's layout is found in noise all the same.
    TBitmap noise = KBildbearbeitung::MakeRandomPicture(300, 200);
    HidingCodec::HideText(noise, GermanProse(500, 3) + '\0', [] {});
    const CheckResult check = CheckPicture(noise);
    EXPECT_EQ(VerdictOf(check), Verdict::LayoutText);
    EXPECT_EQ(check.Layout.Characters, 500u);
}

} // namespace
