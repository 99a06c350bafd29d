/*
 * Checks hiding a text in a picture by single steps in its colour values, together with the
 * trellis code and the keyed order. The trellis is held against a full search of small covers and
 * its ways against each other; the order must be a permutation with a working inverse.
 * StealthCodec then goes through saved files, refusals, a fixed vector and changes made by earlier
 * writers. Helpers build covers and turn the difference between two pictures into a short list and
 * back. The chosen trellis way is shared by the whole process, so tests that switch it hold a
 * guard that resets it.
 */
#include "engine/KeyedOrder.h"
#include "engine/StealthCodec.h"
#include "engine/SyndromeTrellis.h"
#include "platform/PictureFile.h"
#include "tests/CliTestSupport.h"
#include "tests/RandomPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

namespace {

// Argon2id's work lowered for speed; the format is the same at any setting.
SealSettings quickSettings() {
    SealSettings settings;
    // Hide and Reveal have to be given the same work: the case "other derivation work" reveals
    // with 128 KiB in place of 64 and finds nothing.
    settings.OpsLimit = 1;
    settings.MemLimitKiB = 64;
    return settings;
}

// Holds one bit per byte, 0 or 1, which is the form Embed and Extract work on.
std::vector<std::uint8_t> randomBits(std::size_t count, std::mt19937& rng) {
    std::vector<std::uint8_t> bits(count);
    for (auto& bit : bits)
        bit = static_cast<std::uint8_t>(rng() & 1u);
    return bits;
}

// Gives odd seven-bit values from 0x41 to 0x7F, with the highest and lowest of the seven bits set
// in each: a draw of 0x12 becomes 0x53. The one-bit message test counts on such a common bit,
// since it expects the cheapest element anywhere to be able to set the message.
std::vector<std::uint8_t> randomColumns(std::size_t count, std::mt19937& rng) {
    std::vector<std::uint8_t> columns(count);
    for (auto& column : columns)
        column = static_cast<std::uint8_t>((rng() & 0x7F) | 0x41);
    return columns;
}

// Uses all byte values, zero and invalid UTF-8 among them, so a text has to survive as plain bytes
// with its length kept apart from its content.
std::string randomText(std::size_t length, std::mt19937& rng) {
    std::string text(length, '\0');
    for (auto& c : text)
        c = static_cast<char>(rng());
    return text;
}

// UseWay both asks and selects: it returns false for a way it refuses, and otherwise leaves that
// way switched on. Callers therefore choose the way again inside their loops and do not rely on
// what this leaves behind.
std::vector<SyndromeTrellis::Way> availableWays() {
    std::vector<SyndromeTrellis::Way> ways;
    for (const auto way : {SyndromeTrellis::Way::Plain, SyndromeTrellis::Way::Avx2})
        if (SyndromeTrellis::UseWay(way))
            ways.push_back(way);
    return ways;
}

// Left in the widest way, as the program runs.
struct WidestWayAfterwards {
    // Being a destructor, it also runs when a failed assertion leaves the test early. Plain is
    // chosen only when Avx2 is refused.
    ~WidestWayAfterwards() {
        if (!SyndromeTrellis::UseWay(SyndromeTrellis::Way::Avx2))
            SyndromeTrellis::UseWay(SyndromeTrellis::Way::Plain);
    }
};

// The values of the first layout, laid out as it counts them: channel by channel, each row after row.
std::vector<std::uint8_t> valuesOf(const TBitmap& picture) {
    // Value v lies in channel v / pixels at pixel v % pixels, and a fourth byte is not counted. In
    // an 80 by 60 picture with 4800 pixels, value 4801 is the second channel of pixel 1.
    std::vector<std::uint8_t> values;
    for (int channel = 0; channel < 3; ++channel)
        for (std::int32_t y = 0; y < picture.Height(); ++y)
            for (std::int32_t x = 0; x < picture.Width(); ++x)
                values.push_back(picture.Row(y)[x * picture.BytesPerPixel() + channel]);
    return values;
}

// The changed pixels, row by row, as the format lists them: "p+" or "p-" where all three values moved that way, "pb+",
// "pg-", "pr+" and so on where that value moved alone, "p?" for anything else (two values, a step of two, or a fourth
// byte).
std::string pixelChanges(const TBitmap& before, const TBitmap& after) {
    // A pixel 5 going from 10, 20, 30 to 11, 21, 31 is written "5+"; going to 10, 21, 30 it is
    // "5g+", and to 11, 21, 30 it is "5?". The entries need no separator inside because the number
    // ends where the letter or sign begins.
    std::ostringstream changes;
    const int bytes = before.BytesPerPixel();
    for (std::int32_t y = 0; y < before.Height(); ++y)
        for (std::int32_t x = 0; x < before.Width(); ++x) {
            int steps[4] = {};
            int moved = 0;
            int channel = 0;
            for (int i = 0; i < bytes; ++i) {
                // The subtraction is done in int, so a value that wrapped from 255 to 0 shows as
                // -255 and is listed with "?", not taken for a step up.
                steps[i] = after.Row(y)[x * bytes + i] - before.Row(y)[x * bytes + i];
                if (steps[i] != 0 && i < 3) {
                    ++moved;
                    channel = i;
                }
            }
            // steps[3] stays 0 in a picture of three bytes per pixel; with four, a change to that
            // byte alone is enough to list the pixel.
            if (moved == 0 && steps[3] == 0)
                continue;
            changes << y * before.Width() + x;
            // Takes the step of the last channel that moved. If only the fourth byte changed, this
            // is 0 and the pixel falls to "?".
            const int step = steps[channel];
            if (steps[3] != 0 || std::abs(step) != 1)
                changes << "? ";
            else if (moved == 3 && steps[0] == step && steps[1] == step && steps[2] == step)
                changes << (step > 0 ? "+ " : "- ");
            else if (moved == 1)
                changes << "bgr"[channel] << (step > 0 ? "+ " : "- ");
            else
                changes << "? ";
        }
    return changes.str();
}

// The cover with a list of pixel changes in that form made to it.
TBitmap withPixelChanges(TBitmap picture, const std::string& list) {
    std::istringstream changes(list);
    for (std::string change; changes >> change;) {
        // stoul stops at the first character that is no digit, so "4219g+" yields 4219. In a
        // picture 80 wide that is row 52, column 59.
        const auto pixel = static_cast<std::int32_t>(std::stoul(change));
        std::uint8_t* at = picture.Row(pixel / picture.Width()) + pixel % picture.Width() * picture.BytesPerPixel();
        // Any ending but "+" counts as a step down, so a list containing "?" must not be passed
        // in.
        const int step = change.back() == '+' ? 1 : -1;
        // Looks at the character before the sign. In "4219g+" it is the g, index 1, and only that
        // channel moves; in "4281-" it is a digit, which is not found, and all three move.
        const std::size_t letter = std::string("bgr").find(change[change.size() - 2]);
        for (std::size_t channel = 0; channel < 3; ++channel)
            if (letter == std::string::npos || letter == channel)
                at[channel] = static_cast<std::uint8_t>(at[channel] + step);
    }
    return picture;
}

// Black on the left, white on the right, the channels' edges a pixel apart so that it is no grey picture: every
// value sits at an end of its range.
TBitmap blackAndWhite(std::int32_t width, std::int32_t height, TPixelFormat format) {
    // With width 75 the half is 37: the third channel turns white at column 35, the second at 36
    // and the first at 37. Columns 35 and 36 therefore hold both a 0 and a 255, the pixels that
    // the round trip calls stuck.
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
            // Each seventh column alternates between 0 in even rows and 255 in odd ones, which
            // guarantees both ends of the range; no random number is drawn there.
            const auto grey = static_cast<std::uint8_t>(x % 7 == 0 ? 255 * (y % 2) : rng() % 256);
            std::fill_n(picture.Row(y) + x * picture.BytesPerPixel(), 3, grey);
        }
    return picture;
}

// The known-answer cover: a plain formula of position and channel.
TBitmap vectorCover() {
    // The lists of changes in the tests below hold for exactly these pixels, so neither size nor
    // formula can change without new lists. The cast keeps the sum modulo 256: pixel 3379, at row
    // 42 and column 19, gives 5323, 5376 and 5429, stored as 203, 0 and 53.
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
        // The full search doubles with each element; the largest case, 14 elements, means 16384
        // patterns a round. 13 bits on 13 elements leaves no spare element.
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
                // Costs are multiples of 1/64 from 1/64 to 15.625, so their sums are exact in
                // float. The smallest possible gap between two totals, about 0.0156, is well above
                // the tolerance of 0.001 used at the end.
                for (auto& cost : costs)
                    cost = static_cast<float>(1 + rng() % 1000) / 64.0f;
                float best = std::numeric_limits<float>::infinity();
                // Each number is one pattern of flips, with bit j standing for element j: 5 flips
                // elements 0 and 2. Only patterns from which Extract reads the message compete for
                // the lowest cost.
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
                // Works in place and its cost is not handed back here, so the test recomputes it
                // from the elements that differ from the cover. Comparing costs and not patterns
                // allows for several equally cheap answers.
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
        // Cover, costs, message and columns are the same for each way, and the flipped bits
        // themselves must agree, not just their total cost. Otherwise the same input would give
        // different pictures depending on the processor.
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
                // Exact equality works here because at most one cost is added to zeros. The
                // message is either there already, at cost 0, or one flip of the cheapest element
                // puts it there.
                EXPECT_EQ(cost, untouched == message ? 0.0f : *std::min_element(costs.begin(), costs.end()));
            }
            results.push_back(bits);
        }
        for (const auto& result : results)
            EXPECT_EQ(result, results.front()) << messageBits << " bits";
    }
}

TEST(KeyedOrder, VisitsEveryValueOnceAndFindsItsPosition) {
    // Runs from a single value, whose only position is 0, past both sides of a power of two, 64
    // and 65, up to a size far beyond a byte.
    for (const std::uint32_t count : {1u, 2u, 3u, 5u, 64u, 65u, 2390u, 100000u}) {
        const KeyedOrder order({0x01234567u, 0x89abcdefu, count, ~count}, count);
        std::vector<bool> seen(count);
        for (std::uint32_t t = 0; t < count; ++t) {
            const std::uint32_t value = order(t);
            // Has to come before seen is indexed, and must be fatal, since a value of count or
            // more would reach past the vector. Values below count without a repeat over count
            // positions prove that each occurs once.
            ASSERT_LT(value, count);
            ASSERT_FALSE(seen[value]) << count << " values, position " << t;
            ASSERT_EQ(order.Position(value), t) << count << " values";
            seen[value] = true;
        }
    }
}

TEST(StealthCodec, RoundTripsThroughFilesOfEveryShape) {
    // One generator feeds covers and texts in turn, so inserting a case or an extra draw changes
    // the data of the cases after it.
    std::mt19937 rng(1403);
    const SecretBytes passphrase("Der Schlüssel liegt unter der Matte");
    enum class Cover { Noise, BlackAndWhite, Grey };
    enum class Length { Empty, Short, Capacity };
    // The first case is the smallest picture that fits at all: 1 by 1323 has 3969 values and takes
    // only the empty text. Single rows and columns, widths such as 71 and 211, and both pixel
    // formats go through both file formats.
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
        // Hide changes its picture in place; the untouched cover is needed afterwards to list the
        // changes.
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
        // Reads from the loaded picture, so the text has to survive the file format as well, and
        // for a PNG without alpha also the loss of the fourth byte.
        EXPECT_EQ(StealthCodec::Reveal(loaded, passphrase, quickSettings()), text);

        // Every change moves a pixel's three values one step alike or one of them alone, which flips its parity
        // all the same; a value at 0 or 255 leaves its end only where all three sit there or the pixel has a 0 and
        // a 255. A grey pixel moves whole, so a grey picture stays grey. The code changes far fewer pixels than it
        // carries bits.
        std::istringstream changes(pixelChanges(cover, picture));
        std::size_t changed = 0;
        for (std::string change; changes >> change; ++changed) {
            // Catches two values moved, steps larger than one and any change to the fourth byte,
            // since pixelChanges marks all of these with "?".
            ASSERT_NE(change.back(), '?') << change;
            const auto pixel = std::stoul(change);
            const std::uint8_t* was =
                cover.Row(static_cast<std::int32_t>(pixel / c.Width)) + pixel % c.Width * cover.BytesPerPixel();
            const std::uint8_t* is =
                picture.Row(static_cast<std::int32_t>(pixel / c.Width)) + pixel % c.Width * cover.BytesPerPixel();
            const auto [least, most] = std::minmax({was[0], was[1], was[2]});
            // With both a 0 and a 255 in the pixel, whichever way it moved whole, one value would
            // leave the range. For 0, 100, 255 only the green value may then move.
            const bool stuck = least == 0 && most == 255;
            for (int channel = 0; channel < 3; ++channel) {
                if ((was[channel] == 0 || was[channel] == 255) && is[channel] != was[channel]) {
                    EXPECT_TRUE(stuck || least == most) << change;
                }
            }
            if (c.Kind == Cover::Grey) {
                // A digit before the sign means that there is no channel letter, so the pixel
                // moved whole and its three values stay equal.
                EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(change[change.size() - 2]))) << change;
            }
            if (stuck) {
                EXPECT_EQ(change[change.size() - 2], 'g') << change;
            }
        }
        // The right side is half the number of bits carried, overhead included. Writing each bit
        // straight into a parity of its own would change about that many pixels on average, so
        // staying below it shows the trellis at work.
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
        // Need only occur somewhere in the error text. Wrong passphrase, other work, no text and a
        // changed picture share the same words, so the message does not tell a user which of them
        // applies.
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
        // Works on a copy so that the comparison at the end of the round can show that a refused
        // Hide left each pixel alone.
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
    // Even an empty text needs 3969 values: 20 by 39 has 2340 and 1 by 1322 has 3966, both too
    // few, while 1 by 1323 has exactly enough and a capacity of 0.
    EXPECT_FALSE(StealthCodec::Fits(20, 39, 0));
    EXPECT_FALSE(StealthCodec::Fits(1, 1322, 0));
    EXPECT_TRUE(StealthCodec::Fits(1, 1323, 0));
    EXPECT_EQ(StealthCodec::Capacity(1, 1323), 0u);
    // 12 million pixels have 36 million values; at a tenth of a bit each that is 450000 bytes, and
    // the text gets 50 fewer.
    EXPECT_EQ(StealthCodec::Capacity(4000, 3000), 449950u);
}

// Fixes the nonce to the bytes 0, 1, 2 and so on, so that Hide gives the same picture on each run
// and can be compared with a written list.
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
    // Compared as one string, the blank after the last entry included. Pixel 3379 holds 203, 0 and
    // 53: its green value sits at 0, so the pixel may only go down, and blue alone does, written
    // "3379b-".
    EXPECT_EQ(pixelChanges(cover, picture),
              "1619+ 1796+ 2029+ 2351- 2366- 2446- 2454- 2514- 2551+ 2607+ 2682+ 2805+ 2884+ 2927- 2974+ 2997+ "
              "3055+ 3067+ 3095+ 3288+ 3309+ 3332+ 3371+ 3376- 3379b- 3387- 3390- 3416+ 3460- 3469- 3482- 3556- "
              "3573+ 3628+ 3669+ 3711+ 3737- 3742- 3798- 3824- 3825+ 3893- 3899+ 3929- 3945- 3954+ 4038- 4042- "
              "4102- 4106- 4107- 4114+ 4136- 4148- 4151+ 4186- 4204- 4219g+ 4281- 4331- 4356- 4369- 4409+ 4442+ "
              "4473- 4492+ 4537- 4539+ 4542- 4595- 4601+ 4666+ 4667- 4672+ 4673- 4674- 4700+ 4702+ 4732+ 4743- "
              "4745- 4771- ");
    // Gets settings without the nonce, so revealing must not depend on the caller knowing it.
    EXPECT_EQ(StealthCodec::Reveal(picture, SecretBytes("Korrekt Pferd"), quickSettings()), "Geheim!");
}

// Pictures hidden by earlier writers still read, from their documented vectors' changes made to the same cover: the
// first layout, where each colour value carried a bit of its own, and the pixel layout's first writer, which moved
// every pixel whole and so pushed a value at 0 or 255 off its end.
TEST(StealthCodec, ReadsWhatEarlierWritersHid) {
    // These numbers count colour values, not pixels, in the order valuesOf lays them out, and each
    // moves one value alone. withPixelChanges would misread them.
    const char* const firstLayout =
        "2194- 2274- 2392+ 3151- 3158- 3170- 3339- 3473+ 3553- 3640- 3722+ 3812+ 3853+ 3865+ 4056- 4125+ 4173- 4209+ "
        "4281+ 4496- 4520+ 4577- 4661- 4669- 4761- 4775+ 4784- 6694+ 8070- 8299+ 8441+ 8689+ 8750- 8809- 8840+ 8905+ "
        "8925- 8988+ 9020+ 9163+ 9167- 9236+ 9293- 9390- 9421- 9451+ 9475- 12434+ 12684+ 12830- 12831- 12891- 12997- "
        "13006- 13152+ 13233- 13329- 13406- 13482- 13645- 13658- 13704- 13718+ 13799+ 13800- 13884+ 13885+ 13941+ "
        "13956- 14039- 14040- 14079+ 14195- 14333+";
    TBitmap values = vectorCover();
    const std::uint32_t pixels = 80 * 60;
    std::istringstream list(firstLayout);
    for (std::string change; list >> change;) {
        const auto value = static_cast<std::uint32_t>(std::stoul(change));
        const std::uint32_t pixel = value % pixels;
        // Value 12434 is in channel 2, since 12434 / 4800 is 2, at pixel 2834, which is row 35 and
        // column 34; the byte sits at 3 * 34 + 2 = 104 in that row.
        std::uint8_t& byte = values.Row(static_cast<std::int32_t>(pixel / 80))[3 * (pixel % 80) + value / pixels];
        byte = static_cast<std::uint8_t>(change.back() == '+' ? byte + 1 : byte - 1);
    }
    EXPECT_EQ(valuesOf(values).size(), 3 * pixels);
    EXPECT_EQ(StealthCodec::Reveal(values, SecretBytes("Korrekt Pferd"), quickSettings()), "Geheim!");

    // Pixels 3379 and 4219 each have a value at its end: the first writer moved them whole.
    const TBitmap wholePixels = withPixelChanges(
        vectorCover(),
        "1619+ 1796+ 2029+ 2351- 2366- 2446- 2454- 2514- 2551+ 2607+ 2682+ 2805+ 2884+ 2927- 2974+ 2997+ 3055+ 3067+ "
        "3095+ 3288+ 3309+ 3332+ 3371+ 3376- 3379+ 3387- 3390- 3416+ 3460- 3469- 3482- 3556- 3573+ 3628+ 3669+ 3711+ "
        "3737- 3742- 3798- 3824- 3825+ 3893- 3899+ 3929- 3945- 3954+ 4038- 4042- 4102- 4106- 4107- 4114+ 4136- 4148- "
        "4151+ 4186- 4204- 4219- 4281- 4331- 4356- 4369- 4409+ 4442+ 4473- 4492+ 4537- 4539+ 4542- 4595- 4601+ 4666+ "
        "4667- 4672+ 4673- 4674- 4700+ 4702+ 4732+ 4743- 4745- 4771-");
    // Still readable because only parity counts: pixel 3379 goes from 203, 0, 53 to 204, 1, 54
    // here and to 202, 0, 53 with the present writer, and both turn an even parity odd.
    EXPECT_EQ(StealthCodec::Reveal(wholePixels, SecretBytes("Korrekt Pferd"), quickSettings()), "Geheim!");
    // The bare cover has to give nothing, which proves that the text above came from the listed
    // changes and not from the cover.
    EXPECT_THROW(StealthCodec::Reveal(vectorCover(), SecretBytes("Korrekt Pferd"), quickSettings()),
                 StealthNotFoundError);
}

// A pixel at an end of the range keeps the values there and moves the others that way, one of two the cheaper; every
// flip moves one or three values by one and so flips the parity.
TEST(StealthCodec, FlipsAPixelWithoutPushingAValueOffItsEnd) {
    using Pixel = std::array<std::uint8_t, 3>;
    const struct {
        const char* Name;
        Pixel Before;
        // Decides only where the values leave a choice: when none sits at an end, or when green
        // moves alone and is itself between the ends. Otherwise a 0 or 255 in the pixel sets the
        // direction.
        bool KeyUpwards;
        // In the order blue, green, red, like the pixel's bytes, and of weight only when two
        // values are free to move. For 255, 20, 30 with costs 1, 2, 3 blue is cheapest but must
        // stay, so green at 2 wins over red at 3 and the result is 255, 21, 30.
        std::array<float, 3> Costs;
        Pixel After;
    } cases[] = {
        {"inside, the key's way up", {10, 20, 30}, true, {1, 2, 3}, {11, 21, 31}},
        {"inside, the key's way down", {10, 20, 30}, false, {1, 2, 3}, {9, 19, 29}},
        {"grey moves whole", {128, 128, 128}, true, {3, 2, 1}, {129, 129, 129}},
        {"a 255 goes up, green the cheaper", {255, 20, 30}, false, {1, 2, 3}, {255, 21, 30}},
        {"a 255 goes up, red the cheaper", {255, 20, 30}, false, {1, 3, 2}, {255, 20, 31}},
        {"two left alike: green before red", {255, 20, 30}, true, {9, 2, 2}, {255, 21, 30}},
        {"two left alike: blue before green", {20, 30, 255}, false, {5, 5, 1}, {21, 30, 255}},
        {"two at 255, the third moves", {255, 255, 30}, false, {1, 1, 9}, {255, 255, 31}},
        {"white moves down whole", {255, 255, 255}, true, {1, 2, 3}, {254, 254, 254}},
        {"a 0 goes down, blue the cheaper", {20, 0, 30}, true, {1, 2, 3}, {19, 0, 30}},
        {"a 0 goes down, red the cheaper", {20, 0, 30}, true, {3, 2, 1}, {20, 0, 29}},
        {"two at 0, the third moves", {0, 7, 0}, true, {1, 9, 1}, {0, 6, 0}},
        {"black moves up whole", {0, 0, 0}, false, {1, 2, 3}, {1, 1, 1}},
        {"a 0 and a 255: green alone, the key's way", {0, 100, 255}, false, {9, 9, 1}, {0, 99, 255}},
        {"a 0 and a 255: green at 255 goes down", {0, 255, 10}, true, {1, 2, 3}, {0, 254, 10}},
        {"a 0 and a 255: green at 0 goes up", {255, 0, 3}, false, {1, 2, 3}, {255, 1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Pixel pixel = c.Before;
        StealthCodec::FlipPixel(pixel.data(), c.KeyUpwards,
                                StealthCodec::CostOrder(c.Costs[0], c.Costs[1], c.Costs[2]));
        EXPECT_EQ(pixel, c.After);
        // Parity is the lowest bit of the three values combined by exclusive or. From 10, 20, 30
        // to 11, 21, 31 it goes from 0 to 1; one or three single steps flip it, whereas two would
        // cancel out.
        EXPECT_NE((pixel[0] ^ pixel[1] ^ pixel[2]) & 1, (c.Before[0] ^ c.Before[1] ^ c.Before[2]) & 1);
    }
}

TEST(StealthCodec, RoundTripsWithTheRealKeyDerivation) {
    const SecretBytes passphrase("ein ganz gewöhnlicher Satz");
    TBitmap picture = RandomPicture(100, 60, TPixelFormat::pf24bit, 8);
    // Default settings keep the derivation work that the other tests lower, on both sides alike.
    // The text's two non-ASCII letters take two bytes each in UTF-8, so 13 characters are hidden
    // as 15 bytes.
    StealthCodec::Hide(picture, "Gruß aus Köln", passphrase, SealSettings{});
    EXPECT_EQ(StealthCodec::Reveal(picture, passphrase, SealSettings{}), "Gruß aus Köln");
}
