/*
 * Checks colour packing and the in-memory pictures of TBitmap against values worked out by hand.
 * The picture tests build small bitmaps, change them through SetPixel, FillRect, resizing or raw
 * rows, and read them back through Pixel or Row. Fresh area is expected to be white at both
 * depths, so untouched pixels serve as the control. The resolver for system colours belongs to no
 * bitmap, so the test that replaces it has to put the default back before another test relies on
 * it.
 */
#include "platform/PixtarnError.h"
#include "platform/TBitmap.h"
#include "platform/TColor.h"
#include "tests/DeepCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

TEST(TColor, PacksAndResolvesSystemColours) {
    const TColor c = RGB(10, 20, 30);
    // Red sits in the lowest byte and blue in the third: 10, 20 and 30 are 0x0A, 0x14 and 0x1E,
    // which gives 0x001E140A.
    EXPECT_EQ(c, 0x001E140Au);
    EXPECT_EQ(GetRValue(c), 10);
    EXPECT_EQ(GetGValue(c), 20);
    EXPECT_EQ(GetBValue(c), 30);
    EXPECT_EQ(ColorToRGB(c), c);
    // A top byte of 0xFF marks a reference whose low end holds the index. A plain colour has 0
    // there and passes through ColorToRGB unchanged.
    EXPECT_EQ(SystemColourReference(15), 0xFF00000Fu);
    EXPECT_EQ(ColorToRGB(SystemColourReference(15)), DefaultSystemColour(15));
    SetSystemColourResolver([](int index) { return RGB(static_cast<std::uint8_t>(index), 1, 2); });
    EXPECT_EQ(ColorToRGB(SystemColourReference(13)), RGB(13, 1, 2));
    // An empty resolver brings the defaults back; otherwise the lambda would stay in force and
    // disturb the FillRect test.
    SetSystemColourResolver({});
    EXPECT_EQ(ColorToRGB(SystemColourReference(13)), DefaultSystemColour(13));
}

TEST(TBitmap, PixelsReadBackAtBothDepths) {
    for (const auto format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        TBitmap picture(5, 3, format);
        EXPECT_EQ(picture.Pixel(4, 2), RGB(255, 255, 255));
        picture.SetPixel(4, 2, RGB(1, 2, 3));
        // Red and blue differ here, so an exchange of the two bytes would show.
        picture.SetPixel(0, 0, RGB(254, 0, 255));
        EXPECT_EQ(picture.Pixel(4, 2), RGB(1, 2, 3));
        EXPECT_EQ(picture.Pixel(0, 0), RGB(254, 0, 255));
        EXPECT_EQ(picture.Pixel(1, 0), RGB(255, 255, 255));
    }
}

TEST(TBitmap, CopiesAreIndependent) {
    TBitmap original(2, 2);
    TBitmap copy(original);
    copy.SetPixel(1, 1, RGB(0, 0, 0));
    EXPECT_EQ(original.Pixel(1, 1), RGB(255, 255, 255));
    TBitmap assigned;
    assigned = copy;
    EXPECT_EQ(assigned.Pixel(1, 1), RGB(0, 0, 0));
    assigned.SetPixel(0, 0, RGB(1, 2, 3));
    EXPECT_EQ(copy.Pixel(0, 0), RGB(255, 255, 255));
}

TEST(TBitmap, SamePixelsSeesEveryPixelByteAndNoPadding) {
    // Five pixels make rows of 15 bytes padded to 16 at 24 bits, and of 20 bytes at 32 bits.
    const struct {
        const char* name;
        TPixelFormat format;
        std::function<void(TBitmap&)> change;
        bool same;
    } cases[] = {
        {"unchanged", TPixelFormat::pf24bit, [](TBitmap&) {}, true},
        {"first byte", TPixelFormat::pf24bit, [](TBitmap& p) { p.Row(0)[0] ^= 1; }, false},
        {"last byte of a row", TPixelFormat::pf24bit, [](TBitmap& p) { p.Row(1)[14] ^= 1; }, false},
        {"last byte of the last row", TPixelFormat::pf24bit, [](TBitmap& p) { p.Row(2)[14] ^= 1; }, false},
        {"padding", TPixelFormat::pf24bit, [](TBitmap& p) { p.Row(1)[15] ^= 1; }, true},
        {"fourth byte at 32 bits", TPixelFormat::pf32bit, [](TBitmap& p) { p.Row(1)[19] ^= 1; }, false},
        {"another size", TPixelFormat::pf24bit, [](TBitmap& p) { p.SetSize(5, 2); }, false},
        {"another depth", TPixelFormat::pf24bit, [](TBitmap& p) { p = TBitmap(5, 3, TPixelFormat::pf32bit); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap original(5, 3, c.format);
        for (std::int32_t y = 0; y < 3; ++y)
            for (std::int32_t x = 0; x < 5; ++x)
                original.SetPixel(x, y, RGB(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7));
        // The copy needs storage of its own: the cases write through Row, and shared bytes would
        // change both pictures and make them compare equal.
        TBitmap changed = deepCopy(original);
        c.change(changed);
        EXPECT_EQ(changed.SamePixels(original), c.same);
        EXPECT_EQ(original.SamePixels(changed), c.same);
    }
}

TEST(TBitmap, NewPixelsAreWhiteWithTheFourthByteZero) {
    TBitmap picture(2, 2, TPixelFormat::pf32bit);
    // After growing, row 0 mixes two kept pixels with a new one and row 2 is wholly new. Three
    // pixels of four bytes make the 12 bytes compared.
    picture.SetSize(3, 3);
    for (std::int32_t y = 0; y < 3; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(std::vector<std::uint8_t>(picture.Row(y), picture.Row(y) + 12),
                  (std::vector<std::uint8_t>{255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0}));
    }
}

TEST(TBitmap, ResizeKeepsTopLeftAndWhitensNewArea) {
    TBitmap picture(200, 100, TPixelFormat::pf32bit);
    for (std::int32_t y = 0; y < 100; ++y)
        for (std::int32_t x = 0; x < 200; ++x)
            picture.SetPixel(x, y, RGB(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7));
    // The picture ends with the 80,000 bytes it began with, but its rows shrink from 800 to 400
    // bytes. Pixels must be kept row by row; one straight copy of the buffer would misplace them.
    picture.SetWidth(100);
    picture.SetHeight(200);
    EXPECT_EQ(picture.Width(), 100);
    EXPECT_EQ(picture.Height(), 200);
    EXPECT_EQ(picture.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(picture.Pixel(99, 99), RGB(99, 99, 7));
    EXPECT_EQ(picture.Pixel(0, 100), RGB(255, 255, 255));
    EXPECT_EQ(picture.Pixel(99, 199), RGB(255, 255, 255));
    picture.SetSize(0, 5);
    EXPECT_TRUE(picture.Empty());
}

TEST(TBitmap, ConversionTo24BitKeepsColours) {
    TBitmap picture(3, 2, TPixelFormat::pf32bit);
    picture.SetPixel(2, 1, RGB(9, 8, 7));
    picture.ConvertTo24Bit();
    EXPECT_EQ(picture.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(picture.Pixel(2, 1), RGB(9, 8, 7));
    EXPECT_EQ(picture.Pixel(0, 0), RGB(255, 255, 255));
}

TEST(TBitmap, FillRectIsClippedAndResolvesSystemColours) {
    TBitmap picture(4, 4);
    // The edges are left, top, right and bottom, the last two excluded. Clipped to 4 by 4, this
    // leaves columns 0 to 1 and rows 1 to 3.
    picture.FillRect({-2, 1, 2, 9}, RGB(1, 2, 3));
    EXPECT_EQ(picture.Pixel(0, 1), RGB(1, 2, 3));
    EXPECT_EQ(picture.Pixel(1, 3), RGB(1, 2, 3));
    EXPECT_EQ(picture.Pixel(2, 1), RGB(255, 255, 255));
    EXPECT_EQ(picture.Pixel(0, 0), RGB(255, 255, 255));
    picture.FillRect({3, 0, 4, 1}, SystemColourReference(15));
    EXPECT_EQ(picture.Pixel(3, 0), DefaultSystemColour(15));
}

TEST(TBitmap, ImpossibleSizesAreRefusedWithAnError) {
    EXPECT_THROW(TBitmap(-1, 5), PixtarnError);
    EXPECT_THROW(TBitmap(5, -1), PixtarnError);
    // 32768 by 8193 is 32768 pixels more than 2^28, though either side alone is acceptable as an
    // int.
    EXPECT_THROW(TBitmap(1 << 15, (1 << 13) + 1), PixtarnError);
    // About 2^62 pixels: at three bytes each, the size would overflow even a signed 64-bit
    // product.
    EXPECT_THROW(TBitmap(INT32_MAX, INT32_MAX), PixtarnError);
    TBitmap picture(2, 2);
    EXPECT_THROW(picture.SetSize(100000, 100000), PixtarnError);
    EXPECT_EQ(picture.Width(), 2); // a refused resize changes nothing
    EXPECT_NO_THROW(TBitmap(0, 0));
}
