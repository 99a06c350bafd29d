#include "engine/KeyedOrder.h"
#include "engine/StealthCodec.h"
#include "engine/SyndromeTrellis.h"
#include "platform/PictureFile.h"
#include "tests/CliTestSupport.h"
#include "tests/RandomPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

namespace {

// Argon2id's work lowered for speed; the format is the same at any setting.
SealSettings quickSettings() {
    SealSettings settings;
    settings.OpsLimit = 1;
    settings.MemLimitKiB = 64;
    return settings;
}

std::vector<std::uint8_t> randomBits(std::size_t count, std::mt19937& rng) {
    std::vector<std::uint8_t> bits(count);
    for (auto& bit : bits)
        bit = static_cast<std::uint8_t>(rng() & 1u);
    return bits;
}

std::vector<std::uint8_t> randomColumns(std::size_t count, std::mt19937& rng) {
    std::vector<std::uint8_t> columns(count);
    for (auto& column : columns)
        column = static_cast<std::uint8_t>((rng() & 0x7F) | 0x41);
    return columns;
}

std::string randomText(std::size_t length, std::mt19937& rng) {
    std::string text(length, '\0');
    for (auto& c : text)
        c = static_cast<char>(rng());
    return text;
}

std::vector<SyndromeTrellis::Way> availableWays() {
    std::vector<SyndromeTrellis::Way> ways;
    for (const auto way : {SyndromeTrellis::Way::Plain, SyndromeTrellis::Way::Avx2})
        if (SyndromeTrellis::UseWay(way))
            ways.push_back(way);
    return ways;
}

// Left in the widest way, as the program runs.
struct WidestWayAfterwards {
    ~WidestWayAfterwards() {
        if (!SyndromeTrellis::UseWay(SyndromeTrellis::Way::Avx2))
            SyndromeTrellis::UseWay(SyndromeTrellis::Way::Plain);
    }
};

// The values of the first layout, laid out as it counts them: channel by channel, each row after row.
std::vector<std::uint8_t> valuesOf(const TBitmap& picture) {
    std::vector<std::uint8_t> values;
    for (int channel = 0; channel < 3; ++channel)
        for (std::int32_t y = 0; y < picture.Height(); ++y)
            for (std::int32_t x = 0; x < picture.Width(); ++x)
                values.push_back(picture.Row(y)[x * picture.BytesPerPixel() + channel]);
    return values;
}

// The changed pixels, row by row, as the format lists them: "p+" or "p-" where all three values moved that way, "pg+"
// or "pg-" where green moved alone, "p?" for anything else (a fourth byte changed too).
std::string pixelChanges(const TBitmap& before, const TBitmap& after) {
    std::ostringstream changes;
    const int bytes = before.BytesPerPixel();
    for (std::int32_t y = 0; y < before.Height(); ++y)
        for (std::int32_t x = 0; x < before.Width(); ++x) {
            int steps[4] = {};
            for (int i = 0; i < bytes; ++i)
                steps[i] = after.Row(y)[x * bytes + i] - before.Row(y)[x * bytes + i];
            if (steps[0] == 0 && steps[1] == 0 && steps[2] == 0 && steps[3] == 0)
                continue;
            changes << y * before.Width() + x;
            if (steps[3] != 0 || std::abs(steps[1]) != 1)
                changes << "? ";
            else if (steps[0] == steps[1] && steps[2] == steps[1])
                changes << (steps[1] > 0 ? "+ " : "- ");
            else if (steps[0] == 0 && steps[2] == 0)
                changes << (steps[1] > 0 ? "g+ " : "g- ");
            else
                changes << "? ";
        }
    return changes.str();
}

// Black on the left, white on the right, the channels' edges a pixel apart so that it is no grey picture: every
// value sits at an end of its range.
TBitmap blackAndWhite(std::int32_t width, std::int32_t height, TPixelFormat format) {
    TBitmap picture(width, height, format);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (std::int32_t channel = 0; channel < 3; ++channel)
                picture.Row(y)[x * picture.BytesPerPixel() + channel] = x + channel >= width / 2 ? 255 : 0;
    return picture;
}

// Random grey levels stored in colour, 0 and 255 among them: red, green and blue alike in every pixel.
TBitmap greyNoise(std::int32_t width, std::int32_t height, TPixelFormat format, std::mt19937& rng) {
    TBitmap picture(width, height, format);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const auto grey = static_cast<std::uint8_t>(x % 7 == 0 ? 255 * (y % 2) : rng() % 256);
            std::fill_n(picture.Row(y) + x * picture.BytesPerPixel(), 3, grey);
        }
    return picture;
}

// The known-answer cover: a plain formula of position and channel.
TBitmap vectorCover() {
    TBitmap picture(80, 60, TPixelFormat::pf24bit);
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < picture.Width(); ++x)
            for (int channel = 0; channel < 3; ++channel)
                picture.Row(y)[3 * x + channel] = static_cast<std::uint8_t>(x * 37 + y * 91 + channel * 53 + x * y);
    return picture;
}

} // namespace

TEST(SyndromeTrellis, FindsTheCheapestFlipsOnSmallCovers) {
    std::mt19937 rng(29);
    WidestWayAfterwards restore;
    const struct {
        std::size_t Elements;
        std::size_t MessageBits;
    } cases[] = {{4, 1}, {9, 2}, {10, 3}, {12, 5}, {13, 13}, {14, 4}};
    for (const auto way : availableWays()) {
        SyndromeTrellis::UseWay(way);
        for (const auto& c : cases) {
            for (int round = 0; round < 8; ++round) {
                SCOPED_TRACE(testing::Message() << "way " << int(way) << ", " << c.Elements << " elements, "
                                                << c.MessageBits << " bits, round " << round);
                const auto cover = randomBits(c.Elements, rng);
                const auto message = randomBits(c.MessageBits, rng);
                const auto columns = randomColumns(SyndromeTrellis::Width(c.Elements, c.MessageBits), rng);
                std::vector<float> costs(c.Elements);
                for (auto& cost : costs)
                    cost = static_cast<float>(1 + rng() % 1000) / 64.0f;
                float best = std::numeric_limits<float>::infinity();
                for (std::uint32_t flips = 0; flips < (1u << c.Elements); ++flips) {
                    std::vector<std::uint8_t> bits = cover;
                    float cost = 0;
                    for (std::size_t j = 0; j < c.Elements; ++j)
                        if ((flips >> j) & 1u) {
                            bits[j] ^= 1u;
                            cost += costs[j];
                        }
                    std::vector<std::uint8_t> carried(c.MessageBits);
                    SyndromeTrellis::Extract(bits.data(), c.Elements, carried.data(), c.MessageBits, columns.data());
                    if (carried == message)
                        best = std::min(best, cost);
                }
                std::vector<std::uint8_t> bits = cover;
                SyndromeTrellis::Embed(bits.data(), costs.data(), c.Elements, message.data(), c.MessageBits,
                                       columns.data());
                std::vector<std::uint8_t> carried(c.MessageBits);
                SyndromeTrellis::Extract(bits.data(), c.Elements, carried.data(), c.MessageBits, columns.data());
                EXPECT_EQ(carried, message);
                float cost = 0;
                for (std::size_t j = 0; j < c.Elements; ++j)
                    cost += bits[j] != cover[j] ? costs[j] : 0.0f;
                EXPECT_NEAR(cost, best, 1e-3);
            }
        }
    }
}

TEST(SyndromeTrellis, CarriesLongMessagesAlikeInEveryWay) {
    std::mt19937 rng(2011);
    WidestWayAfterwards restore;
    const std::size_t elements = 40000;
    const auto cover = randomBits(elements, rng);
    std::vector<float> costs(elements);
    for (auto& cost : costs)
        cost = static_cast<float>(rng() % 5000) / 100.0f;
    // Whole and fractional block widths, one bit per element, several chunks.
    for (const std::size_t messageBits : {std::size_t{1}, std::size_t{1500}, std::size_t{3001}, elements}) {
        const auto message = randomBits(messageBits, rng);
        const auto columns = randomColumns(SyndromeTrellis::Width(elements, messageBits), rng);
        std::vector<std::vector<std::uint8_t>> results;
        for (const auto way : availableWays()) {
            SCOPED_TRACE(testing::Message() << messageBits << " bits, way " << int(way));
            SyndromeTrellis::UseWay(way);
            std::vector<std::uint8_t> bits = cover;
            SyndromeTrellis::Embed(bits.data(), costs.data(), elements, message.data(), messageBits, columns.data());
            std::vector<std::uint8_t> carried(messageBits);
            SyndromeTrellis::Extract(bits.data(), elements, carried.data(), messageBits, columns.data());
            EXPECT_EQ(carried, message);
            // One bit over the whole cover: its parity is right untouched, or the cheapest flip sets it.
            if (messageBits == 1) {
                float cost = 0;
                for (std::size_t j = 0; j < elements; ++j)
                    cost += bits[j] != cover[j] ? costs[j] : 0.0f;
                std::vector<std::uint8_t> untouched(1);
                SyndromeTrellis::Extract(cover.data(), elements, untouched.data(), 1, columns.data());
                EXPECT_EQ(cost, untouched == message ? 0.0f : *std::min_element(costs.begin(), costs.end()));
            }
            results.push_back(bits);
        }
        for (const auto& result : results)
            EXPECT_EQ(result, results.front()) << messageBits << " bits";
    }
}

TEST(KeyedOrder, VisitsEveryValueOnceAndFindsItsPosition) {
    for (const std::uint32_t count : {1u, 2u, 3u, 5u, 64u, 65u, 2390u, 100000u}) {
        const KeyedOrder order({0x01234567u, 0x89abcdefu, count, ~count}, count);
        std::vector<bool> seen(count);
        for (std::uint32_t t = 0; t < count; ++t) {
            const std::uint32_t value = order(t);
            ASSERT_LT(value, count);
            ASSERT_FALSE(seen[value]) << count << " values, position " << t;
            ASSERT_EQ(order.Position(value), t) << count << " values";
            seen[value] = true;
        }
    }
}

TEST(StealthCodec, RoundTripsThroughFilesOfEveryShape) {
    std::mt19937 rng(1403);
    const SecretBytes passphrase("Der Schlüssel liegt unter der Matte");
    enum class Cover { Noise, BlackAndWhite, Grey };
    enum class Length { Empty, Short, Capacity };
    const struct {
        std::int32_t Width;
        std::int32_t Height;
        TPixelFormat Format;
        PictureFormat File;
        Cover Kind;
        Length Text;
    } cases[] = {
        {1, 1323, TPixelFormat::pf24bit, PictureFormat::Bmp, Cover::Noise, Length::Empty},
        {3700, 1, TPixelFormat::pf32bit, PictureFormat::Png, Cover::Noise, Length::Capacity},
        {1, 5000, TPixelFormat::pf24bit, PictureFormat::Png, Cover::Noise, Length::Capacity},
        {71, 59, TPixelFormat::pf32bit, PictureFormat::Bmp, Cover::Noise, Length::Short},
        {75, 61, TPixelFormat::pf24bit, PictureFormat::Png, Cover::BlackAndWhite, Length::Capacity},
        {64, 64, TPixelFormat::pf32bit, PictureFormat::Png, Cover::BlackAndWhite, Length::Empty},
        {211, 157, TPixelFormat::pf24bit, PictureFormat::Bmp, Cover::Noise, Length::Capacity},
        {300, 200, TPixelFormat::pf24bit, PictureFormat::Png, Cover::Noise, Length::Short},
        {257, 255, TPixelFormat::pf32bit, PictureFormat::Bmp, Cover::Noise, Length::Capacity},
        {120, 90, TPixelFormat::pf24bit, PictureFormat::Png, Cover::Grey, Length::Capacity},
        {64, 65, TPixelFormat::pf32bit, PictureFormat::Bmp, Cover::Grey, Length::Short},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        const std::uint64_t capacity = StealthCodec::Capacity(c.Width, c.Height);
        const std::size_t length = c.Text == Length::Empty ? 0 : c.Text == Length::Short ? 5 : capacity;
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " at " << int(c.Format) << " bits, " << length
                                        << " of " << capacity << " bytes");
        const TBitmap cover = c.Kind == Cover::Noise  ? RandomPicture(c.Width, c.Height, c.Format, rng())
                              : c.Kind == Cover::Grey ? greyNoise(c.Width, c.Height, c.Format, rng)
                                                      : blackAndWhite(c.Width, c.Height, c.Format);
        const std::string text = randomText(length, rng);
        TBitmap picture = cover;
        StealthCodec::Hide(picture, text, passphrase, quickSettings());

        const std::string path = folder.Path(c.File == PictureFormat::Png ? "bild.png" : "bild.bmp");
        SavePictureFile(picture, path, c.File);
        const TBitmap loaded = LoadPictureFile(path).Picture;
        // A fourth byte that is no alpha stays out of a PNG.
        TBitmap expected = picture;
        if (c.File == PictureFormat::Png && !picture.HasAlpha())
            expected.ConvertTo24Bit();
        ASSERT_TRUE(loaded.SamePixels(expected));
        EXPECT_EQ(StealthCodec::Reveal(loaded, passphrase, quickSettings()), text);

        // Every change moves a pixel's three values one step alike, or the green value alone of a pixel with a 0
        // and a 255, so a grey picture stays grey; the code changes far fewer pixels than it carries bits.
        std::istringstream changes(pixelChanges(cover, picture));
        std::size_t changed = 0;
        for (std::string change; changes >> change; ++changed) {
            ASSERT_NE(change.back(), '?') << change;
            if (change.find('g') != std::string::npos) {
                const auto pixel = std::stoul(change);
                const std::uint8_t* at =
                    cover.Row(static_cast<std::int32_t>(pixel / c.Width)) + pixel % c.Width * cover.BytesPerPixel();
                EXPECT_EQ(std::min({at[0], at[1], at[2]}), 0) << change;
                EXPECT_EQ(std::max({at[0], at[1], at[2]}), 255) << change;
            }
        }
        EXPECT_LT(changed, (StealthCodec::kPayloadOverhead + length) * 8 / 2);
    }
}

TEST(StealthCodec, RefusesOrFindsNothingWithoutHarm) {
    std::mt19937 rng(77);
    const SecretBytes passphrase("richtig");
    const TBitmap cover = RandomPicture(120, 90, TPixelFormat::pf24bit, 5);
    TBitmap carrier = cover;
    StealthCodec::Hide(carrier, "Treffpunkt um acht", passphrase, quickSettings());
    TBitmap changed = carrier;
    for (std::int32_t y = 0; y < changed.Height(); y += 3)
        for (std::size_t i = 0; i < changed.Stride(); i += 5)
            changed.Row(y)[i] ^= 1u;
    SealSettings otherWork = quickSettings();
    otherWork.MemLimitKiB = 128;

    const struct {
        const char* Name;
        TBitmap Picture;
        std::string Passphrase;
        SealSettings Settings;
        std::string Text; // hidden when not empty, else revealed
        std::string Message;
    } cases[] = {
        {"wrong passphrase", carrier, "falsch", quickSettings(), "", "keinen unauffällig versteckten Text"},
        {"other derivation work", carrier, "richtig", otherWork, "", "keinen unauffällig versteckten Text"},
        {"picture without text", cover, "richtig", quickSettings(), "", "keinen unauffällig versteckten Text"},
        {"changed picture", changed, "richtig", quickSettings(), "", "keinen unauffällig versteckten Text"},
        {"too small to reveal", TBitmap(20, 20), "richtig", quickSettings(), "", "keinen unauffällig"},
        {"text one byte too long", cover, "richtig", quickSettings(),
         randomText(StealthCodec::Capacity(120, 90) + 1, rng),
         "zu lang für unauffälliges Verstecken: " + std::to_string(StealthCodec::Capacity(120, 90) + 1) +
             " Byte; das Bild fasst unauffällig höchstens " + std::to_string(StealthCodec::Capacity(120, 90)) +
             " Byte (0,1 Bit je Farbwert)"},
        {"picture too small", RandomPicture(20, 39, TPixelFormat::pf24bit, 6), "richtig", quickSettings(), "x",
         "zu klein für unauffälliges Verstecken: es hat 2340 Farbwerte, nötig sind mindestens 3969"},
        {"empty passphrase", cover, "", quickSettings(), "x", "Passphrase darf nicht leer sein"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap picture = c.Picture;
        try {
            if (c.Text.empty())
                StealthCodec::Reveal(picture, SecretBytes(c.Passphrase), c.Settings);
            else
                StealthCodec::Hide(picture, c.Text, SecretBytes(c.Passphrase), c.Settings);
            ADD_FAILURE() << "nothing refused";
        } catch (const PixtarnError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
        }
        EXPECT_TRUE(picture.SamePixels(c.Picture));
    }
    EXPECT_FALSE(StealthCodec::Fits(20, 39, 0));
    EXPECT_FALSE(StealthCodec::Fits(1, 1322, 0));
    EXPECT_TRUE(StealthCodec::Fits(1, 1323, 0));
    EXPECT_EQ(StealthCodec::Capacity(1, 1323), 0u);
    EXPECT_EQ(StealthCodec::Capacity(4000, 3000), 449950u);
}

SealSettings vectorSettings() {
    SealSettings settings = quickSettings();
    settings.Nonce.emplace();
    for (std::size_t i = 0; i < settings.Nonce->size(); ++i)
        (*settings.Nonce)[i] = static_cast<unsigned char>(i);
    return settings;
}

TEST(StealthCodec, MatchesTheDocumentedVector) {
    const TBitmap cover = vectorCover();
    TBitmap picture = cover;
    StealthCodec::Hide(picture, "Geheim!", SecretBytes("Korrekt Pferd"), vectorSettings());
    EXPECT_EQ(pixelChanges(cover, picture),
              "1619+ 1796+ 2029+ 2351- 2366- 2446- 2454- 2514- 2551+ 2607+ 2682+ 2805+ 2884+ 2927- 2974+ 2997+ "
              "3055+ 3067+ 3095+ 3288+ 3309+ 3332+ 3371+ 3376- 3379+ 3387- 3390- 3416+ 3460- 3469- 3482- 3556- "
              "3573+ 3628+ 3669+ 3711+ 3737- 3742- 3798- 3824- 3825+ 3893- 3899+ 3929- 3945- 3954+ 4038- 4042- "
              "4102- 4106- 4107- 4114+ 4136- 4148- 4151+ 4186- 4204- 4219- 4281- 4331- 4356- 4369- 4409+ 4442+ "
              "4473- 4492+ 4537- 4539+ 4542- 4595- 4601+ 4666+ 4667- 4672+ 4673- 4674- 4700+ 4702+ 4732+ 4743- "
              "4745- 4771- ");
    EXPECT_EQ(StealthCodec::Reveal(picture, SecretBytes("Korrekt Pferd"), quickSettings()), "Geheim!");
}

// Pictures hidden in the first layout, where each colour value carried a bit of its own, still read: its documented
// vector's changes, made to the same cover.
TEST(StealthCodec, ReadsTheFirstLayoutsVector) {
    const char* const changes =
        "2194- 2274- 2392+ 3151- 3158- 3170- 3339- 3473+ 3553- 3640- 3722+ 3812+ 3853+ 3865+ 4056- 4125+ 4173- 4209+ "
        "4281+ 4496- 4520+ 4577- 4661- 4669- 4761- 4775+ 4784- 6694+ 8070- 8299+ 8441+ 8689+ 8750- 8809- 8840+ 8905+ "
        "8925- 8988+ 9020+ 9163+ 9167- 9236+ 9293- 9390- 9421- 9451+ 9475- 12434+ 12684+ 12830- 12831- 12891- 12997- "
        "13006- 13152+ 13233- 13329- 13406- 13482- 13645- 13658- 13704- 13718+ 13799+ 13800- 13884+ 13885+ 13941+ "
        "13956- 14039- 14040- 14079+ 14195- 14333+";
    TBitmap picture = vectorCover();
    const std::uint32_t pixels = 80 * 60;
    std::istringstream list(changes);
    for (std::string change; list >> change;) {
        const auto value = static_cast<std::uint32_t>(std::stoul(change));
        const std::uint32_t pixel = value % pixels;
        std::uint8_t& byte = picture.Row(static_cast<std::int32_t>(pixel / 80))[3 * (pixel % 80) + value / pixels];
        byte = static_cast<std::uint8_t>(change.back() == '+' ? byte + 1 : byte - 1);
    }
    EXPECT_EQ(valuesOf(picture).size(), 3 * pixels);
    EXPECT_EQ(StealthCodec::Reveal(picture, SecretBytes("Korrekt Pferd"), quickSettings()), "Geheim!");
    EXPECT_THROW(StealthCodec::Reveal(vectorCover(), SecretBytes("Korrekt Pferd"), quickSettings()),
                 StealthNotFoundError);
}

TEST(StealthCodec, RoundTripsWithTheRealKeyDerivation) {
    const SecretBytes passphrase("ein ganz gewöhnlicher Satz");
    TBitmap picture = RandomPicture(100, 60, TPixelFormat::pf24bit, 8);
    StealthCodec::Hide(picture, "Gruß aus Köln", passphrase, SealSettings{});
    EXPECT_EQ(StealthCodec::Reveal(picture, passphrase, SealSettings{}), "Gruß aus Köln");
}
