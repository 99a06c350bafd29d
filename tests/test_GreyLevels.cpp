/*
 * Checks software arithmetic with a 64-bit significand against the machine's own long double, and
 * the turning of colours into grey levels against the same reference. ExtendedReal is compared bit
 * by bit where long double has that format, and with written-out patterns on any machine.
 * StepByStep must match the weighted sum taken in long double and, like the table, the listed
 * colours. The fast row functions are held to GreyRowPlain, whose output one test ties back to the
 * table. Random input comes from fixed seeds, so a failure repeats.
 */
#include "picturetools/ExtendedReal.h"
#include "picturetools/GreyLevels.h"
#include "picturetools/GreyRow.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Only where long double is the 80-bit format can it serve as the reference.
bool longDoubleIsExtended() {
    // A long double that is a plain double has 53 digits and an IEEE quad has 113; either would
    // round elsewhere, so the comparing tests skip there.
    return std::numeric_limits<long double>::digits == 64;
}

// Stands for significand x 2^exponent. The top bit of the significand is set unless the value is
// zero, so each value has one form: 1 is 2^63 with exponent -63.
struct Parts {
    std::uint64_t significand;
    int exponent;
};

// Splits a non-negative value without rounding. For 3, frexp gives 0.75 and 2; 0.75 x 2^64 is
// 0xC000000000000000 and the exponent becomes 2 - 64 = -62.
Parts partsOf(long double value) {
    // Zero has no leading bit to normalise; without this branch it would come out with exponent
    // -64.
    if (value == 0)
        return {0, 0};
    int exponent = 0;
    const long double fraction = std::frexp(value, &exponent);
    // The fraction lies in [0.5, 1), so the scaled value lies in [2^63, 2^64) and fits the
    // integer; with 64 digits nothing is cut off.
    return {static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 64};
}

void expectSame(const ExtendedReal& emulated, long double reference) {
    const Parts parts = partsOf(reference);
    EXPECT_EQ(emulated.Significand(), parts.significand);
    // A zero significand means zero whatever the exponent, so the exponent is compared for other
    // values only.
    if (parts.significand != 0) {
        EXPECT_EQ(emulated.Exponent(), parts.exponent);
    }
}

TEST(ExtendedReal, RoundsLikeTheHardwareFormat) {
    if (!longDoubleIsExtended())
        GTEST_SKIP() << "long double is not the 80-bit format here";
    std::mt19937 random(1234);
    // Ratios of every size, including numbers 2^64 apart so that a sum loses a whole operand to rounding.
    const std::uint32_t sizes[] = {1, 3, 100, 65521, 4294967291u};
    // The divisors 1, 5, 25 and 125 step the four indices like the digits of a base-5 number: all
    // 625 combinations of sizes come up, each 32 times in 20000 trials.
    for (int trial = 0; trial < 20000; ++trial) {
        // The +1 keeps numerators and denominators at 1 or more, so no division by zero arises;
        // the largest result, 4294967291, still fits 32 bits.
        const std::uint32_t n1 = random() % sizes[trial % 5] + 1;
        const std::uint32_t d1 = random() % sizes[(trial / 5) % 5] + 1;
        const std::uint32_t n2 = random() % sizes[(trial / 25) % 5] + 1;
        const std::uint32_t d2 = random() % sizes[(trial / 125) % 5] + 1;
        // The random shift varies the factor's bit length from 32 bits down to nothing, so small
        // factors and zero come up as well as large ones.
        const std::uint32_t factor = random() >> (random() % 32);
        SCOPED_TRACE(std::to_string(n1) + "/" + std::to_string(d1) + " and " + std::to_string(n2) + "/" +
                     std::to_string(d2) + " times " + std::to_string(factor));
        const ExtendedReal a = ExtendedReal::Nearest(n1, d1);
        const ExtendedReal b = ExtendedReal::Nearest(n2, d2);
        // Both integers convert exactly, so the quotient is rounded once, as Nearest has to round
        // it.
        const long double la = static_cast<long double>(n1) / d1;
        const long double lb = static_cast<long double>(n2) / d2;
        expectSame(a, la);
        expectSame(a.Times(factor), la * factor);
        expectSame(a.Plus(b), la + lb);
        // Two roundings in a row, product first and then sum; fusing them into one could give
        // another last bit.
        expectSame(a.Times(factor).Plus(b), la * factor + lb);
        // Both operands are below 2^32, so the product stays below 2^64 and the cast to the
        // integer is defined.
        EXPECT_EQ(a.Times(factor).Truncated(), static_cast<std::uint64_t>(la * factor));
        // Stops at the first bad trial; the EXPECT checks alone would let thousands of further
        // trials report as well.
        if (HasFailure())
            return;
    }
}

TEST(ExtendedReal, ExactHalvesGoToTheEvenNeighbour) {
    // One ulp of 2^33 is 2^-30, so adding 2^-31 lands exactly halfway.
    const ExtendedReal big = ExtendedReal::Nearest(1u << 31, 1).Times(4);
    const ExtendedReal half = ExtendedReal::Nearest(1, 1u << 31);
    const ExtendedReal oneUlp = half.Times(2);
    // big is 2^33 with significand 2^63. One whole ulp more makes the significand 2^63 + 1, the
    // odd neighbour that the second tie below needs.
    const ExtendedReal odd = big.Plus(oneUlp);
    ASSERT_EQ(odd.Significand(), (std::uint64_t{1} << 63) + 1);

    // The exact sum is 2^63 + 0.5 ulps, and the even neighbour lies below.
    EXPECT_EQ(big.Plus(half).Significand(), std::uint64_t{1} << 63);
    // The exact sum is 2^63 + 1.5 ulps, and here the even neighbour lies above. Rounding halves
    // always up would fail the check before this one, always down would fail this one.
    EXPECT_EQ(odd.Plus(half).Significand(), (std::uint64_t{1} << 63) + 2);
    EXPECT_EQ(odd.Plus(half).Exponent(), 33 - 63);
    // Anything beyond the half rounds up, however far below it lies.
    EXPECT_EQ(big.Plus(half.Plus(ExtendedReal::Nearest(1, 4294967291u).Times(1))).Significand(),
              (std::uint64_t{1} << 63) + 1);
    // Zero has no leading bit to line up with, so adding to it must hand back the other operand
    // unchanged.
    EXPECT_EQ(ExtendedReal().Plus(half).Significand(), half.Significand());
    EXPECT_EQ(half.Times(0).Significand(), 0u);
}

// The patterns are written out, so the check also works where long double is another format. For
// 11 hundredths, 0.11 x 8 = 0.88 is the first doubling to reach 0.5, so the exponent is -64 - 3 =
// -67.
TEST(ExtendedReal, WeightsAreTheNearestExtendedValues) {
    const struct {
        std::uint32_t hundredths;
        std::uint64_t significand;
        int exponent;
    } cases[] = {
        // 0.11 x 2^67, 0.59 x 2^64 and 0.3 x 2^65, each rounded to the nearest integer.
        {11, 0xE147AE147AE147AEu, -67},
        {59, 0x970A3D70A3D70A3Du, -64},
        {30, 0x999999999999999Au, -65},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hundredths);
        const ExtendedReal weight = ExtendedReal::Nearest(c.hundredths, 100);
        EXPECT_EQ(weight.Significand(), c.significand);
        EXPECT_EQ(weight.Exponent(), c.exponent);
        // 100.0L makes this a single long double division; dividing by 100.0 would round to double
        // first and lose the last bits.
        if (longDoubleIsExtended())
            expectSame(weight, c.hundredths / 100.0L);
    }
}

struct GreyCase {
    int red, green, blue, grey;
};

// The weighted sum is cut, not rounded: red 255 gives 76.5 and so 76. Whole sums are the delicate
// ones: grey 15 should give 15, but the rounded sum falls just short and 14 is expected, while 16
// stays 16.
TEST(GreyLevels, KnownColours) {
    const GreyCase cases[] = {
        {255, 255, 255, 255}, {0, 0, 0, 0},     {255, 0, 0, 76},    {0, 255, 0, 150}, {0, 0, 255, 28},
        {100, 150, 200, 140}, {15, 15, 15, 14}, {16, 16, 16, 16},   {0, 10, 10, 6},   {23, 23, 23, 23},
        {10, 0, 0, 3},        {0, 0, 100, 11},  {30, 200, 50, 132},
    };
    const GreyLevels& levels = GreyLevels::Table();
    for (const GreyCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue));
        const auto r = static_cast<std::uint8_t>(c.red);
        const auto g = static_cast<std::uint8_t>(c.green);
        const auto b = static_cast<std::uint8_t>(c.blue);
        EXPECT_EQ(levels.Of(r, g, b), c.grey);
        EXPECT_EQ(GreyLevels::StepByStep(r, g, b), c.grey);
    }
}

// The weights add up to 1, so a grey pixel would keep its level in exact arithmetic. For the
// levels listed, rounding leaves the sum just under the whole number and the cut takes one off.
// Both the table and StepByStep have to reproduce that.
TEST(GreyLevels, TwentyOneGreyLevelsComeOutOneLower) {
    const std::set<int> lowered = {15,  30,  51,  55,  59,  60,  97,  102, 110, 118, 120,
                                   189, 194, 199, 204, 215, 220, 236, 240, 241, 245};
    const GreyLevels& levels = GreyLevels::Table();
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        const auto level = static_cast<std::uint8_t>(v);
        const int expected = lowered.count(v) ? v - 1 : v;
        EXPECT_EQ(levels.Of(level, level, level), expected);
        EXPECT_EQ(GreyLevels::StepByStep(level, level, level), expected);
    }
}

TEST(GreyLevels, StepByStepMatchesTheHardwareFormat) {
    if (!longDoubleIsExtended())
        GTEST_SKIP() << "long double is not the 80-bit format here";
    std::mt19937 random(99);
    for (int trial = 0; trial < 200000; ++trial) {
        const std::uint32_t colour = random() & 0xFFFFFF;
        const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = colour >> 16;
        // The order matters: blue plus green is rounded before red is added. Another order may
        // round differently and move a whole sum across the cut.
        const long double sum = b * 0.11L + g * 0.59L + r * 0.3L;
        ASSERT_EQ(GreyLevels::StepByStep(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                         static_cast<std::uint8_t>(b)),
                  static_cast<int>(sum))
            << r << ", " << g << ", " << b;
    }
}

TEST(GreyRow, EightAtATimeMatchesOneAtATime) {
    const GreyLevels& levels = GreyLevels::Table();
    std::mt19937 random(5);
    for (int bytesPerPixel : {3, 4})
        for (std::int32_t width = 0; width <= 41; ++width) {
            SCOPED_TRACE(std::to_string(bytesPerPixel) + " bytes per pixel, width " + std::to_string(width));
            // Grey pixels have whole sums, which take the table's way; the rest are arbitrary colours.
            std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * bytesPerPixel);
            for (std::size_t i = 0; i < row.size(); i += static_cast<std::size_t>(bytesPerPixel)) {
                const std::uint32_t draw = random();
                const bool grey = draw % 3 == 0;
                // A grey pixel repeats one byte of the draw in all its channels; any other pixel
                // takes a different byte of the draw for each.
                for (int k = 0; k < bytesPerPixel; ++k)
                    row[i + static_cast<std::size_t>(k)] =
                        static_cast<std::uint8_t>(grey ? draw >> 8 : draw >> (8 * k));
            }
            // One spare byte of 0xEE follows the output as a guard. It also leaves a byte in the
            // buffer at width 0.
            std::vector<std::uint8_t> fast(row.size() / static_cast<std::size_t>(bytesPerPixel) * 3 + 1, 0xEE);
            std::vector<std::uint8_t> plain = fast;
            GreyRow(row.data(), bytesPerPixel, width, fast.data(), levels);
            GreyRowPlain(row.data(), bytesPerPixel, width, plain.data(), levels);
            EXPECT_EQ(fast, plain);
            EXPECT_EQ(fast.back(), 0xEE) << "wrote past the row";
            for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
                const std::uint8_t* p = row.data() + x * static_cast<std::size_t>(bytesPerPixel);
                // Source pixels are stored blue, green, red, while Of takes red first, hence the
                // reversed indices.
                ASSERT_EQ(plain[3 * x], levels.Of(p[2], p[1], p[0])) << "pixel " << x;
            }
        }
}

} // namespace

// Rows of one or two pixels go eight pixels at a time across rows, in place and from 32-bit rows into 24-bit ones;
// every grey level and whole-sum colours meet the one-by-one fixes at every place of a step.
TEST(GreyRow, NarrowRowsMatchOneAtATime) {
    const GreyLevels& levels = GreyLevels::Table();
    std::mt19937 random(7);
    for (const std::int32_t width : {1, 2})
        for (const int bytesPerPixel : {3, 4}) {
            SCOPED_TRACE(std::to_string(width) + " pixels of " + std::to_string(bytesPerPixel) + " bytes");
            // Strides are rounded up to a multiple of four: one 24-bit pixel takes 3 bytes and
            // gets 4, two take 6 and get 8.
            const std::size_t fromStride = (static_cast<std::size_t>(width * bytesPerPixel) + 3) & ~std::size_t{3};
            const std::size_t toStride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
            // 600 to 607 rows, so the count need not divide evenly into groups of eight pixels.
            const std::int32_t height = 600 + static_cast<std::int32_t>(random() % 8);
            std::vector<std::uint8_t> rows(fromStride * static_cast<std::size_t>(height));
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const std::size_t pixel = i / static_cast<std::size_t>(bytesPerPixel);
                const std::uint32_t draw = random();
                // 32-bit rows have no padding, so their first 256 pixels run through the greys 0
                // to 255. After that about a third of the bytes are held to 0 to 25 and the others
                // are arbitrary.
                rows[i] = static_cast<std::uint8_t>(pixel < 256 ? pixel : draw % 3 == 0 ? draw % 26 : draw);
            }
            std::vector<std::uint8_t> plain(toStride * static_cast<std::size_t>(height), 0);
            for (std::int32_t y = 0; y < height; ++y)
                GreyRowPlain(rows.data() + static_cast<std::size_t>(y) * fromStride, bytesPerPixel, width,
                             plain.data() + static_cast<std::size_t>(y) * toStride, levels);
            std::vector<std::uint8_t> fast(plain.size() + 1, 0xEE);
            GreyRows(rows.data(), fromStride, bytesPerPixel, width, height, fast.data(), toStride, levels);
            EXPECT_EQ(fast.back(), 0xEE) << "wrote past the rows";
            fast.pop_back();
            if (bytesPerPixel == 3) {
                // 24-bit rows have the same stride before and after, so they can be converted in
                // place. This overwrites the source and therefore has to follow the plain
                // conversion.
                GreyRows(rows.data(), fromStride, 3, width, height, rows.data(), fromStride, levels);
                fast = rows;
            }
            // Only the width * 3 pixel bytes of each row are compared; the padding behind them may
            // differ.
            for (std::int32_t y = 0; y < height; ++y)
                ASSERT_TRUE(std::equal(plain.begin() + y * static_cast<std::ptrdiff_t>(toStride),
                                       plain.begin() + y * static_cast<std::ptrdiff_t>(toStride) + width * 3,
                                       fast.begin() + y * static_cast<std::ptrdiff_t>(toStride)))
                    << "row " << y;
        }
}

TEST(GreyRow, EveryGreyLevelAtEveryPlaceInAStep) {
    const GreyLevels& levels = GreyLevels::Table();
    for (int bytesPerPixel : {3, 4})
        for (int shift = 0; shift < 8; ++shift) {
            SCOPED_TRACE(std::to_string(bytesPerPixel) + " bytes per pixel, levels shifted by " +
                         std::to_string(shift));
            // Grey pixels of every level, then a whole-sum colour that is not grey, so both fixes meet in one step.
            std::vector<std::uint8_t> row;
            for (int v = 0; v < 256 + shift; ++v)
                row.insert(row.end(), static_cast<std::size_t>(bytesPerPixel),
                           static_cast<std::uint8_t>(v < shift ? 7 : v - shift));
            // The row has 257 + shift pixels, so this colour closes a full group of eight only at
            // shift 7, where the width is 264; otherwise it ends a shorter remainder.
            row.insert(row.end(), {10, 0, 3}); // 0.11 x 10 + 0.3 x 3 = 2
            // Gives the last 32-bit pixel its fourth byte; for 24-bit rows nothing is added.
            row.resize(row.size() + static_cast<std::size_t>(bytesPerPixel - 3));
            const auto width = static_cast<std::int32_t>(row.size() / static_cast<std::size_t>(bytesPerPixel));
            std::vector<std::uint8_t> fast(static_cast<std::size_t>(width) * 3), plain(fast.size());
            GreyRow(row.data(), bytesPerPixel, width, fast.data(), levels);
            GreyRowPlain(row.data(), bytesPerPixel, width, plain.data(), levels);
            ASSERT_EQ(fast, plain);
        }
}
