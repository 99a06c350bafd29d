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

// Values laid out as the format counts them: channel by channel, each row after row.
std::vector<std::uint8_t> valuesOf(const TBitmap& picture) {
    std::vector<std::uint8_t> values;
    for (int channel = 0; channel < 3; ++channel)
        for (std::int32_t y = 0; y < picture.Height(); ++y)
            for (std::int32_t x = 0; x < picture.Width(); ++x)
                values.push_back(picture.Row(y)[x * picture.BytesPerPixel() + channel]);
    return values;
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
    enum class Cover { Noise, BlackAndWhite };
    enum class Length { Empty, Short, Capacity };
    const struct {
        std::int32_t Width;
        std::int32_t Height;
        TPixelFormat Format;
        PictureFormat File;
        Cover Kind;
        Length Text;
    } cases[] = {
        {1, 3641, TPixelFormat::pf24bit, PictureFormat::Bmp, Cover::Noise, Length::Empty},
        {3700, 1, TPixelFormat::pf32bit, PictureFormat::Png, Cover::Noise, Length::Capacity},
        {1, 5000, TPixelFormat::pf24bit, PictureFormat::Png, Cover::Noise, Length::Capacity},
        {71, 59, TPixelFormat::pf32bit, PictureFormat::Bmp, Cover::Noise, Length::Short},
        {75, 61, TPixelFormat::pf24bit, PictureFormat::Png, Cover::BlackAndWhite, Length::Capacity},
        {64, 64, TPixelFormat::pf32bit, PictureFormat::Png, Cover::BlackAndWhite, Length::Empty},
        {211, 157, TPixelFormat::pf24bit, PictureFormat::Bmp, Cover::Noise, Length::Capacity},
        {300, 200, TPixelFormat::pf24bit, PictureFormat::Png, Cover::Noise, Length::Short},
        {257, 255, TPixelFormat::pf32bit, PictureFormat::Bmp, Cover::Noise, Length::Capacity},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        const std::uint64_t capacity = StealthCodec::Capacity(c.Width, c.Height);
        const std::size_t length = c.Text == Length::Empty ? 0 : c.Text == Length::Short ? 5 : capacity;
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " at " << int(c.Format) << " bits, " << length
                                        << " of " << capacity << " bytes");
        const TBitmap cover = c.Kind == Cover::Noise ? RandomPicture(c.Width, c.Height, c.Format, rng())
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

        std::size_t changed = 0;
        for (std::int32_t y = 0; y < c.Height; ++y)
            for (std::int32_t x = 0; x < c.Width; ++x)
                for (int i = 0; i < cover.BytesPerPixel(); ++i) {
                    const int before = cover.Row(y)[x * cover.BytesPerPixel() + i];
                    const int after = picture.Row(y)[x * cover.BytesPerPixel() + i];
                    ASSERT_LE(std::abs(after - before), i == 3 ? 0 : 1) << "pixel " << x << "," << y;
                    changed += after != before;
                }
        // The code changes far fewer values than it carries bits.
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
             " Byte (0,03 Bit je Farbwert)"},
        {"picture too small", RandomPicture(20, 39, TPixelFormat::pf24bit, 6), "richtig", quickSettings(), "x",
         "zu klein für unauffälliges Verstecken: es hat 2340 Farbwerte, nötig sind mindestens 10923"},
        {"empty passphrase", cover, "", quickSettings(), "x", "Passphrase darf nicht leer sein"},
        {"grey picture", TBitmap(120, 90), "richtig", quickSettings(), "x",
         "Das Bild ist grau (Rot, Grün und Blau sind in jedem Pixel gleich): unauffälliges Verstecken würde ihm "
         "Farbe geben und sich damit verraten."},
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
    EXPECT_FALSE(StealthCodec::Fits(1, 3640, 0));
    EXPECT_TRUE(StealthCodec::Fits(1, 3641, 0));
    EXPECT_EQ(StealthCodec::Capacity(1, 3641), 0u);
}

TEST(StealthCodec, MatchesTheDocumentedVector) {
    SealSettings settings = quickSettings();
    settings.Nonce.emplace();
    for (std::size_t i = 0; i < settings.Nonce->size(); ++i)
        (*settings.Nonce)[i] = static_cast<unsigned char>(i);
    const TBitmap cover = vectorCover();
    TBitmap picture = cover;
    StealthCodec::Hide(picture, "Geheim!", SecretBytes("Korrekt Pferd"), settings);
    const std::vector<std::uint8_t> before = valuesOf(cover);
    const std::vector<std::uint8_t> after = valuesOf(picture);
    std::ostringstream changes;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changes << i << (after[i] > before[i] ? "+ " : "- ");
    EXPECT_EQ(changes.str(),
              "2194- 2274- 2392+ 3151- 3158- 3170- 3339- 3473+ 3553- 3640- 3722+ 3812+ 3853+ 3865+ 4056- 4125+ "
              "4173- 4209+ 4281+ 4496- 4520+ 4577- 4661- 4669- 4761- 4775+ 4784- 6694+ 8070- 8299+ 8441+ 8689+ "
              "8750- 8809- 8840+ 8905+ 8925- 8988+ 9020+ 9163+ 9167- 9236+ 9293- 9390- 9421- 9451+ 9475- 12434+ "
              "12684+ 12830- 12831- 12891- 12997- 13006- 13152+ 13233- 13329- 13406- 13482- 13645- 13658- 13704- "
              "13718+ 13799+ 13800- 13884+ 13885+ 13941+ 13956- 14039- 14040- 14079+ 14195- 14333+ ");
    EXPECT_EQ(StealthCodec::Reveal(picture, SecretBytes("Korrekt Pferd"), quickSettings()), "Geheim!");
}

TEST(StealthCodec, RoundTripsWithTheRealKeyDerivation) {
    const SecretBytes passphrase("ein ganz gewöhnlicher Satz");
    TBitmap picture = RandomPicture(100, 60, TPixelFormat::pf24bit, 8);
    StealthCodec::Hide(picture, "Gruß aus Köln", passphrase, SealSettings{});
    EXPECT_EQ(StealthCodec::Reveal(picture, passphrase, SealSettings{}), "Gruß aus Köln");
}
