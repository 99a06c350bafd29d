/*
 * Checks the picture tools (colour gradient, random picture, greyscale) by direct calls to
 * KBildbearbeitung, then through KManage, whose callbacks receive the finished bitmap. Expected
 * values come from worked tables, from sums repeated here in exact integers or long double, and
 * from stored hashes. The tests of random contents depend on the shared state of RandomGenerator,
 * so they seed it before making a picture, and some seed it again to replay the same bytes. The
 * system colour resolver is shared in the same way and is cleared after use.
 */
#include "engine/UKManage.h"
#include "picturetools/UKBildbearbeitung.h"
#include "platform/PixtarnError.h"
#include "platform/RandomGenerator.h"
#include "tests/DeepCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

// Gives the three channels in decimal, so a failed comparison shows which channel is off instead
// of one packed number. Comparing two such strings looks at red, green and blue alone.
std::string describe(TColor c) {
    return "(" + std::to_string(GetRValue(c)) + ", " + std::to_string(GetGValue(c)) + ", " +
           std::to_string(GetBValue(c)) + ")";
}

// Collects a whole row from left to right. Because the vector is as long as the picture is wide,
// comparing it with an expected list checks the width as well as the colours.
std::vector<TColor> row(const TBitmap& picture, std::int32_t y) {
    std::vector<TColor> colours;
    for (std::int32_t x = 0; x < picture.Width(); ++x)
        colours.push_back(picture.Pixel(x, y));
    return colours;
}

// Runs the call once and passes only if it throws a PixtarnError whose text contains the given
// word. Searching for a part of the text leaves the rest of the message free to change. An
// exception of another type is not caught here and fails the calling test.
void expectRefused(const std::function<void()>& make, const std::string& wordInMessage) {
    try {
        make();
        ADD_FAILURE() << "no error";
    } catch (const PixtarnError& error) {
        EXPECT_NE(std::string(error.what()).find(wordInMessage), std::string::npos) << error.what();
    }
}

// ---- gradient

TEST(MakeGradient, FourColumnExample) {
    // Column x of a gradient n columns wide has the level from + (to - from) * x / n. For blue, 0
    // to 30 over 4 columns gives 0, 7.5, 15 and 22.5, and halves go to the even neighbour, hence 8
    // and 22.
    const TBitmap picture = KBildbearbeitung::MakeGradient(RGB(0, 0, 0), RGB(10, 20, 30), TRect{0, 0, 4, 1});
    ASSERT_EQ(picture.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(row(picture, 0), (std::vector<TColor>{RGB(0, 0, 0), RGB(2, 5, 8), RGB(5, 10, 15), RGB(8, 15, 22)}));
}

TEST(MakeGradient, ChannelsRoundToNearestWithHalvesToEven) {
    // Most rows sit on or near a half. 0 to 10 over 4 gives 2.5 in column 1, which becomes 2, and
    // 7.5 in column 3, which becomes 8. 255 to 0 over 510 drops half a level per column, so
    // columns 1 (254.5) and 3 (253.5) both end at 254. Rounding halves upwards, or cutting off the
    // fraction, would fail several of them.
    const struct {
        int from, to, width, column, expected;
    } cases[] = {
        {0, 10, 4, 1, 2},      {0, 10, 4, 3, 8},      {0, 30, 4, 3, 22},     {0, 255, 2, 1, 128},
        {255, 0, 2, 1, 128},   {1, 0, 2, 1, 0},       {3, 0, 2, 1, 2},       {100, 200, 3, 1, 133},
        {100, 200, 3, 2, 167}, {255, 0, 510, 1, 254}, {255, 0, 510, 3, 254}, {0, 255, 510, 509, 254},
        {7, 7, 9, 8, 7},       {0, 1, 3, 1, 0},       {0, 1, 3, 2, 1},       {200, 0, 7, 6, 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + " over " + std::to_string(c.width) +
                     ", column " + std::to_string(c.column));
        // Each channel carries the case once, so a mix-up of channels shows too.
        const auto a = static_cast<std::uint8_t>(c.from);
        const auto b = static_cast<std::uint8_t>(c.to);
        const std::array<std::pair<TColor, TColor>, 3> channels = {std::pair{RGB(a, 0, 0), RGB(b, 0, 0)},
                                                                   std::pair{RGB(0, a, 0), RGB(0, b, 0)},
                                                                   std::pair{RGB(0, 0, a), RGB(0, 0, b)}};
        const auto e = static_cast<std::uint8_t>(c.expected);
        const std::array<TColor, 3> expected = {RGB(e, 0, 0), RGB(0, e, 0), RGB(0, 0, e)};
        // The picture has two rows and the pixel is read from the second, so the level must also
        // be right below the row that is painted first.
        for (std::size_t i = 0; i < 3; ++i) {
            const TBitmap picture =
                KBildbearbeitung::MakeGradient(channels[i].first, channels[i].second, TRect{0, 0, c.width, 2});
            EXPECT_EQ(describe(picture.Pixel(c.column, 1)), describe(expected[i]));
        }
    }
}

TEST(MakeGradient, PaintsEveryRowAndStopsOneStepShortOfTheEndColour) {
    const TBitmap picture = KBildbearbeitung::MakeGradient(RGB(0, 100, 200), RGB(50, 100, 0), TRect{0, 0, 5, 3});
    ASSERT_EQ(picture.Width(), 5);
    ASSERT_EQ(picture.Height(), 3);
    // The distance is divided by the width, not by the width less one: red rises by 50 / 5 = 10
    // per column and ends at 40, so the end colour 50 would belong to column 5, just outside the
    // picture. Green has equal ends and stays at 100.
    const std::vector<TColor> expected = {RGB(0, 100, 200), RGB(10, 100, 160), RGB(20, 100, 120), RGB(30, 100, 80),
                                          RGB(40, 100, 40)};
    for (std::int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(row(picture, y), expected) << "row " << y;

    // With a single column only step 0 exists, so the picture shows the start colour and nothing
    // of the end colour.
    const TBitmap single = KBildbearbeitung::MakeGradient(RGB(9, 8, 7), RGB(200, 200, 200), TRect{0, 0, 1, 4});
    for (std::int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(single.Pixel(0, y), RGB(9, 8, 7));
    // Equal ends must give exactly that colour at every step; 333 columns would show any rounding
    // drift in a width that does not divide evenly.
    const TBitmap flat = KBildbearbeitung::MakeGradient(RGB(1, 2, 3), RGB(1, 2, 3), TRect{0, 0, 333, 2});
    EXPECT_EQ(row(flat, 1), std::vector<TColor>(333, RGB(1, 2, 3)));
}

TEST(MakeGradient, OffsetRectangleLeavesTheRestWhite) {
    // Right and Bottom set the size of the bitmap, here 6 by 3, while Left and Top only move the
    // painted area inside it. The steps count from Left: 4 columns from 2 to 5, each 40 / 4 = 10
    // levels apart.
    const TBitmap picture = KBildbearbeitung::MakeGradient(RGB(0, 0, 0), RGB(40, 40, 40), TRect{2, 1, 6, 3});
    const TColor white = RGB(255, 255, 255);
    EXPECT_EQ(row(picture, 0), std::vector<TColor>(6, white));
    const std::vector<TColor> painted = {white, white, RGB(0, 0, 0), RGB(10, 10, 10), RGB(20, 20, 20), RGB(30, 30, 30)};
    EXPECT_EQ(row(picture, 1), painted);
    EXPECT_EQ(row(picture, 2), painted);

    // Columns left of the picture count in the steps but are not drawn.
    const TBitmap shifted = KBildbearbeitung::MakeGradient(RGB(0, 0, 0), RGB(40, 40, 40), TRect{-2, -5, 2, 1});
    // The area runs from -2 to 2 and so has 4 steps. Steps 0 and 1 fall left of the bitmap, and
    // columns 0 and 1 show steps 2 and 3, which are 20 and 30. Counting from column 0 instead
    // would give 0 and 20.
    EXPECT_EQ(row(shifted, 0), (std::vector<TColor>{RGB(20, 20, 20), RGB(30, 30, 30)}));
}

// A gradient far wider than its steps is painted in runs of one colour: every pixel as the rounding rule gives it,
// in steep and gentle, rising, falling and flat channels, with the area starting left of, at and right of column 0.
TEST(MakeGradient, WideGradientsGiveEveryPixelTheRoundedLevel) {
    // Works out one channel in whole numbers, so no floating-point error can creep into the
    // expected value. The remainder is doubled and compared with the width: above it rounds up,
    // and on a tie only an odd whole part goes up. For a = 0, b = 10, width 4: f = 1 gives 2 with
    // a tie and stays 2; f = 3 gives 7 with a tie and becomes 8.
    const auto level = [](std::int64_t a, std::int64_t b, std::int64_t f, std::int64_t width) {
        const std::int64_t numerator = a * (width - f) + b * f;
        const std::int64_t whole = numerator / width;
        const std::int64_t twiceRest = 2 * (numerator % width);
        return static_cast<std::uint8_t>(whole + (twiceRest > width || (twiceRest == width && whole % 2 == 1)));
    };
    const struct {
        TColor from, to;
    } colours[] = {{RGB(0, 0, 0), RGB(255, 255, 255)}, {RGB(255, 10, 7), RGB(0, 200, 7)}, {RGB(3, 4, 5), RGB(4, 4, 4)}};
    // Here width is the right edge of the area, not its number of columns: starting at -37 with a
    // right edge of 5000 makes 5037 steps, starting at 100 makes 4900. The run lengths therefore
    // differ between the three areas even though the bitmaps are equally wide.
    for (const std::int32_t width : {5000, 70001})
        for (const TRect area : {TRect{0, 0, width, 2}, TRect{-37, 0, width, 1}, TRect{100, 1, width, 2}})
            for (const auto& c : colours) {
                SCOPED_TRACE(std::to_string(width) + " wide from column " + std::to_string(area.Left) + ", " +
                             describe(c.from) + " to " + describe(c.to));
                const TBitmap picture = KBildbearbeitung::MakeGradient(c.from, c.to, area);
                const std::int64_t steps = std::int64_t{area.Right} - area.Left;
                // Columns below 0 are not in the bitmap, so the loop starts at 0 at the earliest,
                // but f still counts from Left. With Left = -37, column 0 is step 37.
                for (std::int32_t x = std::max(area.Left, 0); x < area.Right; ++x) {
                    const std::int64_t f = x - area.Left;
                    const TColor expected = RGB(level(GetRValue(c.from), GetRValue(c.to), f, steps),
                                                level(GetGValue(c.from), GetGValue(c.to), f, steps),
                                                level(GetBValue(c.from), GetBValue(c.to), f, steps));
                    // Stops at the first wrong pixel, since one wrong run could otherwise report
                    // thousands of columns. The last row of the area is read because row 0 lies
                    // outside it when Top is 1.
                    ASSERT_EQ(describe(picture.Pixel(x, area.Bottom - 1)), describe(expected)) << "column " << x;
                }
                // Compares width * 3 bytes, the pixels without any padding at the end of the row.
                EXPECT_TRUE(std::equal(picture.Row(area.Bottom - 1), picture.Row(area.Bottom - 1) + width * 3,
                                       picture.Row(std::max(area.Top, 0))))
                    << "every row alike";
            }
}

TEST(MakeGradient, SystemColoursAreResolved) {
    // Any index other than 13 gets a different colour, so passing on the wrong index would show.
    // Both gradients are made while the resolver is set, and it is cleared before the checks so
    // that later tests do not inherit it. Halfway between 0, 120, 240 and black is 0, 60, 120 from
    // either side.
    SetSystemColourResolver([](int index) { return index == 13 ? RGB(0, 120, 240) : RGB(9, 9, 9); });
    const TBitmap picture = KBildbearbeitung::MakeGradient(SystemColourReference(13), RGB(0, 0, 0), TRect{0, 0, 2, 1});
    const TBitmap reverse = KBildbearbeitung::MakeGradient(RGB(0, 0, 0), SystemColourReference(13), TRect{0, 0, 2, 1});
    SetSystemColourResolver({});
    EXPECT_EQ(row(picture, 0), (std::vector<TColor>{RGB(0, 120, 240), RGB(0, 60, 120)}));
    EXPECT_EQ(row(reverse, 0), (std::vector<TColor>{RGB(0, 0, 0), RGB(0, 60, 120)}));
}

TEST(MakeGradient, ZeroWidthIsAnInvalidFloatingPointOperation) {
    // The width that counts is Right minus Left, so 5 to 5 is refused although Right is positive.
    // Equal colours and a height of 0 do not avoid the error either, which means the check must
    // come before any shortcut for flat or empty pictures.
    for (const TRect rect : {TRect{0, 0, 0, 10}, TRect{0, 0, 0, 0}, TRect{5, 0, 5, 3}}) {
        try {
            KBildbearbeitung::MakeGradient(RGB(1, 1, 1), RGB(1, 1, 1), rect);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidOp& error) {
            EXPECT_STREQ(error.what(), "Ungültige Gleitkommaoperation");
        }
    }
}

TEST(MakeGradient, RefusesNegativeAndOversizedPictures) {
    expectRefused([] { KBildbearbeitung::MakeGradient(0, 0, TRect{0, 0, -1, 5}); }, "negativ");
    expectRefused([] { KBildbearbeitung::MakeGradient(0, 0, TRect{0, 0, 5, -1}); }, "negativ");
    // This area has no columns and also a negative right edge. The message about the negative size
    // must win over the zero-width error.
    expectRefused([] { KBildbearbeitung::MakeGradient(0, 0, TRect{-3, 0, -3, 5}); }, "negativ");
    expectRefused([] { KBildbearbeitung::MakeGradient(0, 0, TRect{0, 0, 100000, 100000}); }, "zu groß");
    // Right minus Left is 4294967295 here, more than 32 bits with a sign can hold, so the step
    // count needs a wider type. The height of 0 means no pixel storage is needed, and the widest
    // possible picture must then be accepted with its width kept.
    const std::int32_t widest = std::numeric_limits<std::int32_t>::max();
    const TBitmap flat = KBildbearbeitung::MakeGradient(0, RGB(255, 0, 0),
                                                        TRect{std::numeric_limits<std::int32_t>::min(), 0, widest, 0});
    EXPECT_EQ(flat.Width(), widest);
    EXPECT_EQ(flat.Height(), 0);
}

// ---- random picture

TEST(MakeRandomPicture, DrawsBlueGreenRedDownEachColumn) {
    const struct {
        std::int32_t width, height;
    } sizes[] = {{1, 1}, {3, 2}, {7, 5}, {100, 37}, {200, 500}, {2, 90000}, {1, 100000}};
    // Adding 3 modulo 8 gives the starts 3, 6, 1, 4, 7, 2 and 5 for the seven sizes, so each start
    // other than 0 is used once.
    int alreadyDrawn = 0;
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        // Pictures start at any point of the generator's current word.
        alreadyDrawn = (alreadyDrawn + 3) % 8;
        RandomGenerator::Seed(4711);
        for (int i = 0; i < alreadyDrawn; ++i)
            RandomGenerator::NextByte();
        const TBitmap picture = KBildbearbeitung::MakeRandomPicture(size.width, size.height);
        ASSERT_EQ(picture.Width(), size.width);
        ASSERT_EQ(picture.Height(), size.height);
        ASSERT_EQ(picture.PixelFormat(), TPixelFormat::pf24bit);
        // Taken straight after the picture, before the generator is seeded again. It is compared
        // at the end with the byte that follows the replayed draws, which shows that the picture
        // used exactly width * height * 3 bytes.
        const std::uint8_t next = RandomGenerator::NextByte();

        // Seeding again and skipping the same number of bytes puts the generator back where the
        // picture began, so the loops below can draw the same bytes one at a time.
        RandomGenerator::Seed(4711);
        for (int i = 0; i < alreadyDrawn; ++i)
            RandomGenerator::NextByte();
        int mismatches = 0;
        for (std::int32_t x = 0; x < size.width; ++x)
            for (std::int32_t y = 0; y < size.height; ++y) {
                // The order of draws is part of the result: blue, green, red for one pixel, then
                // the pixel below, then the next column. In the 3 by 2 picture the pixel at column
                // 1, row 0 takes the bytes 6 to 8 of the sequence. The three draws need separate
                // statements, since the order in which function arguments are evaluated is not
                // fixed.
                const std::uint8_t blue = RandomGenerator::NextByte();
                const std::uint8_t green = RandomGenerator::NextByte();
                const std::uint8_t red = RandomGenerator::NextByte();
                // Every mismatch is counted but only the first four are reported, so a wrong order
                // of draws does not flood the output.
                if (picture.Pixel(x, y) != RGB(red, green, blue) && ++mismatches < 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y;
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(RandomGenerator::NextByte(), next) << "the picture used a different number of draws";
    }
}

// Hashes the rows from top to bottom over the full stride, so bytes behind the last pixel count
// too and must have fixed values. The multiplication wraps at 64 bits, which is intended and well
// defined for unsigned numbers.
std::uint64_t hashOfBytes(const TBitmap& picture) {
    std::uint64_t hash = 0xCBF29CE484222325ull; // FNV-1a
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::size_t i = 0; i < picture.Stride(); ++i)
            hash = (hash ^ picture.Row(y)[i]) * 0x100000001B3ull;
    return hash;
}

// Seeded pictures are part of what users keep (random pictures made again from their seed): these hashes were
// taken from the first column-by-column implementation and hold every faster one to the same bytes, padding
// included, and to the same generator state afterwards.
TEST(MakeRandomPicture, SeededPicturesKeepTheirBytesAndTheDrawsAfterThem) {
    // Each case fixes the seed and how many bytes are drawn beforehand; together they cover every
    // start from 0 to 7. The sizes range from one pixel to wide, tall and large pictures, so that
    // ways of filling that depend on the size are held to the same results.
    const struct {
        std::int32_t width, height;
        std::uint64_t seed;
        int alreadyDrawn;
        std::uint64_t pictureHash, nextEightDraws;
    } cases[] = {
        {1, 1, 1, 0, 0xB67D1A96E7CD516Full, 0x364CEAB3F2AF6D0Full},
        {1, 7, 2, 5, 0x8EDD4088D8ED2B4Bull, 0x2034BF733E63D139ull},
        {7, 1, 3, 7, 0x6487245E28C91B66ull, 0xB224980A88B1B58Bull},
        {3, 5, 4, 1, 0x0DA8CA9B27BDF87Bull, 0x65236729C7D39CA3ull},
        {5, 3, 5, 2, 0x810CC574CF792DB3ull, 0xFEEC1A8A64AA3FC8ull},
        {13, 11, 6, 3, 0xA7E608C6D8887C0Full, 0x92381C118F43E7F0ull},
        {8, 8, 7, 0, 0x6565A7E36D387E00ull, 0xBFE66957E3F7C16Aull},
        {100, 37, 8, 4, 0x8BE0F54F485C7AB6ull, 0x6FEFFB7759E1D019ull},
        {641, 480, 9, 6, 0xE03DF6A97262C3A8ull, 0x1EBAB30D28308610ull},
        {4000, 3, 10, 1, 0xDA59E8B27FA9E62Dull, 0xC132C4D0C41CB276ull},
        {5000, 2, 11, 0, 0xADFA5BB78393F481ull, 0x4E6B8CBB2DB7CBE2ull},
        {1, 100000, 12, 3, 0xCFEF33C321AE6A83ull, 0xEF8BAA15BECFF06Full},
        {2, 90000, 13, 7, 0xAB775448375AB690ull, 0xF46E1290A9B131D4ull},
        {3, 87382, 14, 2, 0xF33E9839F1B2AB62ull, 0xEB0050D491D43048ull},
        {200, 500, 15, 5, 0x3AFBDC6E61102597ull, 0x7086A01E97A63D36ull},
        {999, 1001, 16, 0, 0x39B6127E84A253F8ull, 0x75FFD8E60048A611ull},
        {87, 3001, 17, 4, 0x883E08FF9D441023ull, 0x99839877CA147E31ull},
        {4000, 3000, 18, 0, 0xDA090EA58BFBDA0Dull, 0x89E7807686481CF6ull},
        {1921, 1080, 19, 6, 0x360BA96224B9C96Full, 0xC330124A0AD0B8C4ull},
        {2, 230000, 20, 5, 0x7D803C3473DDABD2ull, 0xB16E9A68D6088B44ull},
        {70, 10000, 21, 1, 0x86493FB1D70A8524ull, 0xF6006CB4AF48D59Eull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", seed " + std::to_string(c.seed));
        RandomGenerator::Seed(c.seed);
        for (int i = 0; i < c.alreadyDrawn; ++i)
            RandomGenerator::NextByte();
        const TBitmap picture = KBildbearbeitung::MakeRandomPicture(c.width, c.height);
        // Packs the next eight draws with the first in the lowest byte: draws 1, 2, 3 would give a
        // number ending in 030201. Eight bytes show a shifted generator far more surely than one.
        std::uint64_t next = 0;
        for (int i = 0; i < 8; ++i)
            next |= std::uint64_t{RandomGenerator::NextByte()} << (8 * i);
        EXPECT_EQ(hashOfBytes(picture), c.pictureHash);
        EXPECT_EQ(next, c.nextEightDraws);
    }
}

TEST(MakeRandomPicture, SuccessivePicturesDifferAndCoverEveryValue) {
    // The fixed seed makes the counts the same on each run, so the limits cannot fail by chance
    // now and then. With 256 expected hits the standard deviation is about 16, so both limits lie
    // more than four and a half deviations away.
    RandomGenerator::Seed(1);
    const TBitmap first = KBildbearbeitung::MakeRandomPicture(256, 256);
    const TBitmap second = KBildbearbeitung::MakeRandomPicture(256, 256);
    EXPECT_FALSE(first.SamePixels(second));
    // 65536 draws per channel: each value is expected 256 times; 180..340 is far beyond chance.
    std::array<std::array<int, 256>, 3> counts{};
    for (std::int32_t y = 0; y < 256; ++y)
        for (std::int32_t x = 0; x < 256; ++x) {
            const TColor c = first.Pixel(x, y);
            ++counts[0][GetRValue(c)];
            ++counts[1][GetGValue(c)];
            ++counts[2][GetBValue(c)];
        }
    for (const auto& channel : counts)
        for (int count : channel) {
            EXPECT_GT(count, 180);
            EXPECT_LT(count, 340);
        }
}

TEST(MakeRandomPicture, EmptySizesAndRefusals) {
    // A size of 0 is allowed and the other dimension is kept, unlike the gradient, where a width
    // of 0 is an error.
    const TBitmap noWidth = KBildbearbeitung::MakeRandomPicture(0, 7);
    EXPECT_EQ(noWidth.Width(), 0);
    EXPECT_EQ(noWidth.Height(), 7);
    const TBitmap noHeight = KBildbearbeitung::MakeRandomPicture(7, 0);
    EXPECT_EQ(noHeight.Width(), 7);
    EXPECT_EQ(noHeight.Height(), 0);
    expectRefused([] { KBildbearbeitung::MakeRandomPicture(-1, 5); }, "negativ");
    expectRefused([] { KBildbearbeitung::MakeRandomPicture(5, -1); }, "negativ");
    // 70000 * 70000 is 4.9 billion pixels, more than 32 bits can hold, so a size check done in 32
    // bits could wrap to a harmless-looking number.
    expectRefused([] { KBildbearbeitung::MakeRandomPicture(70000, 70000); }, "zu groß");
}

// ---- greyscale

TBitmap pictureOf(const std::vector<TColor>& colours, TPixelFormat format) {
    TBitmap picture(static_cast<std::int32_t>(colours.size()), 1, format);
    for (std::size_t x = 0; x < colours.size(); ++x)
        picture.SetPixel(static_cast<std::int32_t>(x), 0, colours[x]);
    return picture;
}

TEST(MakeGreyScale, KnownColoursFromBothPixelFormats) {
    const std::vector<TColor> colours = {RGB(255, 255, 255), RGB(0, 0, 0),       RGB(255, 0, 0),  RGB(0, 255, 0),
                                         RGB(0, 0, 255),     RGB(100, 150, 200), RGB(15, 15, 15), RGB(16, 16, 16),
                                         RGB(0, 10, 10),     RGB(23, 23, 23)};
    // The level is 0.11 blue + 0.59 green + 0.3 red with the fraction cut off: 100, 150, 200 gives
    // 30 + 88.5 + 22 = 140.5 and so 140. Some sums that are whole on paper fall just short in the
    // arithmetic: 15, 15, 15 gives 14 and 0, 10, 10 gives 6 instead of 7, while 16 and 23 keep
    // their level. Rounding to nearest would break these entries.
    const std::vector<int> expected = {255, 0, 76, 150, 28, 140, 14, 16, 6, 23};
    for (TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        SCOPED_TRACE(static_cast<int>(format));
        TBitmap source = pictureOf(colours, format);
        if (format == TPixelFormat::pf32bit)
            for (std::size_t x = 0; x < colours.size(); ++x)
                source.Row(0)[x * 4 + 3] = 0xA5; // the fourth byte plays no part
        // Taken before the conversion, as the reference that shows whether a source passed by name
        // is left alone.
        const TBitmap copy = deepCopy(source);
        const TBitmap grey = KBildbearbeitung::MakeGreyScale(source);
        ASSERT_EQ(grey.PixelFormat(), TPixelFormat::pf24bit);
        for (std::size_t x = 0; x < colours.size(); ++x) {
            const auto g = static_cast<std::uint8_t>(expected[x]);
            EXPECT_EQ(describe(grey.Pixel(static_cast<std::int32_t>(x), 0)), describe(RGB(g, g, g)))
                << "from " << describe(colours[x]);
        }
        EXPECT_TRUE(source.SamePixels(copy)) << "the source was changed";
    }
}

TEST(MakeGreyScale, EveryColourMatchesTheHardwareExtendedFormat) {
    // The reference sum below needs a 64-bit mantissa. Where long double is narrower, sums close
    // to a whole number may be cut off differently, so the test is skipped.
    if (std::numeric_limits<long double>::digits != 64)
        GTEST_SKIP() << "long double is not the 80-bit format here";
    // 4096 * 4096 is 2 to the power of 24, one pixel for each possible colour. The bitmap starts
    // uninitialised, so the loops must write all three bytes of every pixel: y supplies the upper
    // 12 bits of the colour number and x the lower 12.
    TBitmap all = TBitmap::Uninitialised(4096, 4096, TPixelFormat::pf24bit);
    for (std::int32_t y = 0; y < 4096; ++y)
        for (std::int32_t x = 0; x < 4096; ++x) {
            std::uint8_t* p = all.Row(y) + static_cast<std::size_t>(x) * 3;
            const std::uint32_t colour = static_cast<std::uint32_t>(y) << 12 | static_cast<std::uint32_t>(x);
            p[0] = static_cast<std::uint8_t>(colour >> 16);
            p[1] = static_cast<std::uint8_t>(colour >> 8);
            p[2] = static_cast<std::uint8_t>(colour);
        }
    const TBitmap grey = KBildbearbeitung::MakeGreyScale(all);
    int mismatches = 0;
    for (std::int32_t y = 0; y < 4096; ++y) {
        const std::uint8_t* from = all.Row(y);
        const std::uint8_t* to = grey.Row(y);
        for (std::int32_t x = 0; x < 4096; ++x, from += 3, to += 3) {
            // Keep the order of the terms and the L suffixes. The fraction is cut off in the next
            // step, so a difference in the last bit, from another order of adding or from double
            // constants, can move the result by a whole level.
            const long double sum = from[0] * 0.11L + from[1] * 0.59L + from[2] * 0.3L;
            const int expected = static_cast<int>(sum);
            if ((to[0] != expected || to[1] != expected || to[2] != expected) && ++mismatches <= 5)
                ADD_FAILURE() << "colour " << int{from[2]} << ", " << int{from[1]} << ", " << int{from[0]} << " gave "
                              << int{to[0]} << " instead of " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(MakeGreyScale, APictureHandedOverTurnsGreyInItsOwnPixelsAsItsCopyWould) {
    // Small channel values give many whole weighted sums, which take the one-by-one correction.
    const auto smallColours = [](std::int32_t x, std::int32_t y) {
        // Splits a running number into three digits of base 26, so each channel stays between 0
        // and 25. Number 700 gives 24, 0, 1. A row of 17576 columns, which is 26 cubed, holds each
        // such combination once; this is why that width is in the list below.
        const auto i = static_cast<std::uint32_t>(x + y * 7919);
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(i % 26), static_cast<std::uint8_t>(i / 26 % 26),
                                           static_cast<std::uint8_t>(i / 676 % 26)};
    };
    const auto greyLevels = [](std::int32_t x, std::int32_t y) {
        // The cast keeps the value modulo 256. As 13 is odd, 256 neighbouring columns pass through
        // every level once, which includes the levels that lose one in the conversion.
        const auto level = static_cast<std::uint8_t>(x * 13 + y * 101);
        return std::array<std::uint8_t, 3>{level, level, level};
    };
    const auto mixed = [](std::int32_t x, std::int32_t y) {
        // The unsigned products wrap at 32 bits and scatter neighbouring columns over the whole
        // range, without touching the random generator.
        const auto v = static_cast<std::uint32_t>(x * 2654435761u + static_cast<std::uint32_t>(y) * 40503u);
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                           static_cast<std::uint8_t>(v >> 8)};
    };
    const struct {
        const char* name;
        std::function<std::array<std::uint8_t, 3>(std::int32_t, std::int32_t)> colour;
    } contents[] = {{"small channels", smallColours}, {"grey levels", greyLevels}, {"mixed", mixed}};
    for (const auto& content : contents)
        for (const std::int32_t width : {1, 9, 10, 11, 17, 131, 17576})
            for (const TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
                SCOPED_TRACE(std::string(content.name) + ", width " + std::to_string(width) + ", " +
                             std::to_string(static_cast<int>(format)) + " bits");
                TBitmap source(width, 3, format);
                for (std::int32_t y = 0; y < source.Height(); ++y)
                    for (std::int32_t x = 0; x < width; ++x) {
                        const auto bgr = content.colour(x, y);
                        // Writes blue, green and red to the start of the pixel. In the 32-bit
                        // format the step is four bytes and the fourth keeps the value from
                        // construction.
                        std::copy(bgr.begin(), bgr.end(), source.Row(y) + x * source.BytesPerPixel());
                    }
                // The named source goes in as a picture to be kept, while the deep copy in the
                // next call is a temporary that may be reused for the result. Both ways must give
                // the same pixels. The copy has to be deep so that a change in its pixels cannot
                // reach the source.
                const TBitmap expected = KBildbearbeitung::MakeGreyScale(source);
                const TBitmap got = KBildbearbeitung::MakeGreyScale(deepCopy(source));
                ASSERT_EQ(got.PixelFormat(), TPixelFormat::pf24bit);
                ASSERT_TRUE(got.SamePixels(expected));
                // Looks at the bytes from width * 3 up to the stride. Turning four bytes per pixel
                // into three within the same memory can leave old source bytes there, and they
                // have to be cleared to 0.
                for (std::int32_t y = 0; y < got.Height(); ++y)
                    for (std::size_t i = static_cast<std::size_t>(width) * 3; i < got.Stride(); ++i)
                        ASSERT_EQ(got.Row(y)[i], 0) << "row padding";
            }
}

TEST(MakeGreyScale, SecondPassLowersOnlyTheTwentyOneLevels) {
    // A grey pixel should keep its level, since the weights add up to 1, but at these levels the
    // sum lands just below the whole number and loses one: 15 becomes 14. Converting twice is
    // therefore not the same as once, and 60 becomes 59, which is itself in the list.
    const std::set<int> lowered = {15,  30,  51,  55,  59,  60,  97,  102, 110, 118, 120,
                                   189, 194, 199, 204, 215, 220, 236, 240, 241, 245};
    RandomGenerator::Seed(77);
    const TBitmap once = KBildbearbeitung::MakeGreyScale(KBildbearbeitung::MakeRandomPicture(300, 200));
    const TBitmap twice = KBildbearbeitung::MakeGreyScale(once);
    std::set<int> seenLowered;
    for (std::int32_t y = 0; y < 200; ++y)
        for (std::int32_t x = 0; x < 300; ++x) {
            const int before = GetRValue(once.Pixel(x, y));
            const int expected = lowered.count(before) ? before - 1 : before;
            ASSERT_EQ(twice.Pixel(x, y), RGB(expected, expected, expected)) << "level " << before;
            if (expected != before)
                seenLowered.insert(before);
        }
    // Proves that the random picture contained each of the 21 levels. Without this check a level
    // that did not occur would pass untested; another seed or size could make it fail for that
    // reason alone.
    EXPECT_EQ(seenLowered, lowered);
}

TEST(MakeGreyScale, EmptyPicturesStayEmpty) {
    // Width and height are kept even if only one of them is 0, and the format still changes from
    // 32 to 24 bits.
    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{0, 3}, std::pair{4, 0}}) {
        const TBitmap grey = KBildbearbeitung::MakeGreyScale(TBitmap(width, height, TPixelFormat::pf32bit));
        EXPECT_EQ(grey.Width(), width);
        EXPECT_EQ(grey.Height(), height);
        EXPECT_EQ(grey.PixelFormat(), TPixelFormat::pf24bit);
    }
}

// ---- delivery through the engine

struct Delivery {
    int results = 0;
    int progress = 0;
    std::int32_t width = -1, height = -1;
    TPixelFormat format = TPixelFormat::pf32bit;
    TColor firstPixel = 0;

    // The callbacks capture this object by address, so it must stay in place while the manager can
    // still call them. Progress is switched on so that a count of 0 says something about the tools
    // and not about the setting.
    void attach(KManage& manage) {
        manage.SetShowProgress(true);
        manage.FOnProgress = [this](std::uint8_t) { ++progress; };
        manage.FOnResult = [this](const TBitmap* bitmap, const std::string& text, bool isText) {
            // Counted before the checks, because a failed ASSERT leaves the callback at once and
            // the delivery should still be counted. The size, format and first pixel are copied
            // out, so the bitmap pointer is not used after the call.
            ++results;
            EXPECT_FALSE(isText);
            EXPECT_TRUE(text.empty());
            ASSERT_NE(bitmap, nullptr);
            width = bitmap->Width();
            height = bitmap->Height();
            format = bitmap->PixelFormat();
            // An empty bitmap has no pixel at 0, 0 to read; firstPixel then keeps its earlier
            // value.
            if (!bitmap->Empty())
                firstPixel = bitmap->Pixel(0, 0);
        };
    }
};

TEST(KManagePictureTools, DeliverExactlyOneTwentyFourBitPicture) {
    const TBitmap source = pictureOf({RGB(100, 150, 200), RGB(1, 2, 3)}, TPixelFormat::pf32bit);
    // Each case gets a new manager and a new recorder, so the counts belong to that one call.
    // Greyscale without a source counts as a success: it delivers one empty 24-bit picture, not an
    // error and not silence.
    const struct {
        const char* name;
        std::function<void(KManage&)> run;
        std::int32_t width, height;
    } cases[] = {
        {"gradient",
         [](KManage& m) {
             m.ColourGradient(RGB(10, 20, 30), 0, TRect{0, 0, 12, 9});
         },
         12, 9},
        {"random picture", [](KManage& m) { m.RandomPicture(8, 3); }, 8, 3},
        {"greyscale", [&](KManage& m) { m.GreyScale(&source); }, 2, 1},
        {"greyscale of nothing", [](KManage& m) { m.GreyScale(nullptr); }, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KManage manage;
        Delivery delivery;
        delivery.attach(manage);
        c.run(manage);
        EXPECT_EQ(delivery.results, 1);
        EXPECT_EQ(delivery.progress, 0);
        EXPECT_EQ(delivery.width, c.width);
        EXPECT_EQ(delivery.height, c.height);
        EXPECT_EQ(delivery.format, TPixelFormat::pf24bit);
    }
    // One manager runs two tools in turn, and the second delivery must replace the first pixel of
    // the first. 140 is the cut-off 140.5 of the source colour 100, 150, 200; the gradient shows
    // its unchanged start colour in column 0.
    KManage manage;
    Delivery delivery;
    delivery.attach(manage);
    manage.GreyScale(&source);
    EXPECT_EQ(delivery.firstPixel, RGB(140, 140, 140));
    manage.ColourGradient(RGB(10, 20, 30), 0, TRect{0, 0, 12, 9});
    EXPECT_EQ(delivery.firstPixel, RGB(10, 20, 30));
}

TEST(KManagePictureTools, FailuresDeliverNothing) {
    // The tool's error must reach the caller through the manager with its message intact. The
    // zero-width error is caught here as a PixtarnError, whereas the direct test above catches it
    // as EInvalidOp, so handlers for either type have to keep working.
    const struct {
        const char* name;
        std::function<void(KManage&)> run;
        const char* message;
    } cases[] = {
        {"zero-width gradient",
         [](KManage& m) {
             m.ColourGradient(0, 0, TRect{0, 0, 0, 50});
         },
         "Ungültige Gleitkommaoperation"},
        {"negative gradient width",
         [](KManage& m) {
             m.ColourGradient(0, 0, TRect{0, 0, -4, 5});
         },
         "negativ"},
        {"negative gradient height",
         [](KManage& m) {
             m.ColourGradient(0, 0, TRect{0, 0, 4, -5});
         },
         "negativ"},
        {"negative random width", [](KManage& m) { m.RandomPicture(-1, 1); }, "negativ"},
        {"negative random height", [](KManage& m) { m.RandomPicture(1, -1); }, "negativ"},
        {"oversized random picture", [](KManage& m) { m.RandomPicture(1 << 20, 1 << 20); }, "zu groß"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KManage manage;
        Delivery delivery;
        delivery.attach(manage);
        try {
            c.run(manage);
            ADD_FAILURE() << "no error";
        } catch (const PixtarnError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        // Checked after the exception has been caught: a refused call must not hand out an empty
        // or half-finished picture first.
        EXPECT_EQ(delivery.results, 0);
    }
}

} // namespace
