/*
 * Tests hiding text in the lowest bits of a picture's colour channels and reading it back. On
 * random pictures the codec runs beside ReferenceCodec and must agree with it in pixels, text and
 * progress reports; small hand-made pictures pin down the bit layout, the cut at the end and the
 * report counts. Reading is tried on bitmaps, on row views stored from the top or the bottom, and
 * directly in the bytes of a mapped file. UseReadWay sets a choice that outlasts the call, so
 * tests that switch it select Avx2Tiles again at their end.
 */
#include "engine/HidingCodec.h"
#include "engine/UKConvert.h"
#include "platform/BmpCodec.h"
#include "platform/MappedFile.h"
#include "platform/PixtarnError.h"
#include "tests/CorpusCatalog.h"
#include "tests/ReferenceCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// Draws from the caller's generator, so the pictures depend on the order of the calls; adding a
// call in a loop changes all later pictures of that test.
TBitmap randomPicture(std::int32_t width, std::int32_t height, TPixelFormat format, std::mt19937& rng) {
    TBitmap picture(width, height, format);
    // Fills the whole stride, padding included, so code that mistakes padding for pixels meets
    // random bits instead of zeros.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::size_t i = 0; i < picture.Stride(); ++i)
            picture.Row(y)[i] = static_cast<std::uint8_t>(rng());
    return picture;
}

// Any byte may occur, zero included, so the text has to be handled by its length and not up to a
// terminator.
std::string randomText(std::size_t length, std::mt19937& rng) {
    std::string text(length, '\0');
    for (auto& c : text)
        c = static_cast<char>(rng());
    return text;
}

} // namespace

TEST(HidingCodec, MatchesTheLiteralAlgorithmOnRandomPictures) {
    std::mt19937 rng(20261215);
    int runs = 0;
    for (const auto format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        for (const std::int32_t height : {1, 2, 3, 4, 5, 7, 64, 131}) {
            for (const std::int32_t width : {1, 2, 3, 5, 63, 64, 65, 130}) {
                const TBitmap original = randomPicture(width, height, format, rng);
                // A character takes three pixels and a remainder of one or two holds no whole one:
                // 5 x 2 pixels give 10 / 3 = 3 characters.
                const std::size_t capacity = static_cast<std::size_t>(width) * height / 3;
                // Empty, one character, half full, exactly full, one too many and far too many. In
                // a single-pixel picture the capacity is 0, so even one character is too long.
                for (const std::size_t length :
                     {std::size_t{0}, std::size_t{1}, capacity / 2, capacity, capacity + 1, capacity + 25}) {
                    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " bpp " +
                                 std::to_string(static_cast<int>(format)) + " text " + std::to_string(length));
                    const std::string text = randomText(length, rng);
                    TBitmap fast(original), slow(original);
                    int fastReports = 0, slowReports = 0;
                    HidingCodec::HideText(fast, text, [&] { ++fastReports; });
                    ReferenceCodec::HideText(slow, text, [&] { ++slowReports; });
                    ASSERT_TRUE(fast.SamePixels(slow));
                    ASSERT_EQ(fastReports, slowReports);
                    // As a writer asks: blocks of rows from the bottom up, and rows in pieces of their columns.
                    TBitmap inBlocks(original), inPieces(original);
                    const std::size_t stride = inBlocks.Stride();
                    std::vector<std::uint8_t> block(3 * stride);
                    // Blocks of three rows from the bottom; the last may be shorter. Height 7
                    // gives rows 6 to 4, rows 3 to 1, then row 0 alone.
                    for (std::int32_t y = height - 1; y >= 0; y -= 3) {
                        const std::int32_t count = std::min(3, y + 1);
                        // The block runs upwards: its row i holds picture row y - i, so the lowest
                        // row comes first. Copying back has to use the same mapping.
                        for (std::int32_t i = 0; i < count; ++i)
                            std::memcpy(block.data() + i * stride, inBlocks.Row(y - i), stride);
                        // The piece gives the picture row of the block's first row, the number of
                        // rows, the first column and the number of columns. The full height goes
                        // along separately, because the block does not show how high the picture
                        // is.
                        HidingCodec::HideTextInRows(block.data(), stride, RowPiece{y, count, 0, width}, height, format,
                                                    text);
                        for (std::int32_t i = 0; i < count; ++i)
                            std::memcpy(inBlocks.Row(y - i), block.data() + i * stride, stride);
                    }
                    // Single rows in pieces of two columns, the last one column wide when the
                    // width is odd. Every piece gets the whole text, so the codec must work out
                    // from the position which bits belong there.
                    for (std::int32_t y = height - 1; y >= 0; --y)
                        for (std::int32_t x = 0; x < width; x += 2)
                            HidingCodec::HideTextInRows(inPieces.Row(y) + x * inPieces.BytesPerPixel(),
                                                        inPieces.Stride(), RowPiece{y, 1, x, std::min(2, width - x)},
                                                        height, format, text);
                    ASSERT_TRUE(inBlocks.SamePixels(slow)) << "blocks of rows";
                    ASSERT_TRUE(inPieces.SamePixels(slow)) << "rows in pieces";

                    int fastColumns = 0, slowColumns = 0;
                    ASSERT_EQ(HidingCodec::RevealText(fast, [&] { ++fastColumns; }),
                              ReferenceCodec::RevealText(slow, [&] { ++slowColumns; }));
                    // Checked against the width as well, since the two readers could otherwise
                    // agree on a wrong count.
                    ASSERT_EQ(fastColumns, width);
                    ASSERT_EQ(slowColumns, width);
                    ++runs;
                }
            }
        }
    }
    // Formats, heights, widths and text lengths multiplied: 768 runs, so a loop that was shortened
    // by mistake shows up.
    EXPECT_EQ(runs, 2 * 8 * 8 * 6);
}

namespace {

// The ways a reading test goes through. A way the machine cannot run is turned down by UseReadWay,
// and the tests then pass over it.
const struct {
    HidingCodec::ReadWay way;
    const char* name;
} kReadWays[] = {{HidingCodec::ReadWay::OneByOne, "one by one"}, {HidingCodec::ReadWay::Avx2Tiles, "AVX2 tiles"}};

// The picture's rows copied tightly (no padding, nothing after the last pixel, so a read past it shows in the
// sanitizer build), stored from the top or from the bottom.
struct TightRows {
    std::vector<std::uint8_t> Bytes;
    // Points into Bytes, so it may be used only while this object lives. A copied TightRows would
    // still point at the bytes of the first.
    PixelRows Rows;

    TightRows(const TBitmap& picture, bool topDown) {
        const auto rowBytes = static_cast<std::size_t>(picture.Width()) * picture.BytesPerPixel();
        Bytes.resize(rowBytes * static_cast<std::size_t>(picture.Height()));
        for (std::int32_t y = 0; y < picture.Height(); ++y) {
            // Row y keeps its place in top-down storage; bottom-up, row 0 goes last.
            const std::int32_t stored = topDown ? y : picture.Height() - 1 - y;
            std::copy_n(picture.Row(y), rowBytes, Bytes.begin() + stored * static_cast<std::ptrdiff_t>(rowBytes));
        }
        const auto step = static_cast<std::ptrdiff_t>(rowBytes);
        // The view starts at picture row 0 and steps to the next row down. For 3 x 2 pixels of 24
        // bits stored bottom-up, a row has 9 bytes, so it starts at byte 9 and steps by -9.
        Rows = {Bytes.data() + (topDown ? 0 : (picture.Height() - 1) * step), topDown ? step : -step, picture.Width(),
                picture.Height(), picture.PixelFormat()};
    }
};

} // namespace

// Shapes around the fast way's tiles of 16 rows by 32 columns, its bands of 64 columns and the rows it asks
// for ahead: whole and cut tiles, single pixels, pixel counts that leave one or two packets over; and columns
// one pixel wide over several of the pieces of 65536 rows such a column is read in.
TEST(HidingCodec, EveryReadWayMatchesTheLiteralWalk) {
    std::mt19937 rng(20261218);
    std::vector<std::pair<std::int32_t, std::int32_t>> shapes;
    for (const std::int32_t height : {1, 2, 15, 16, 17, 32, 47, 48, 49, 64, 65, 97})
        for (const std::int32_t width : {1, 3, 31, 32, 33, 64, 95, 96, 97, 130, 161})
            shapes.emplace_back(width, height);
    // 131077 rows: two full pieces of 65536 and a rest of five.
    shapes.emplace_back(1, 2 * 65536 + 5);
    shapes.emplace_back(2, 2 * 65536 + 5); // read a column at a time
    int compared = 0;
    for (const auto format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        for (const auto& [width, height] : shapes) {
            const TBitmap picture = randomPicture(width, height, format, rng);
            int literalColumns = 0;
            // The literal walk is done once per picture; both storage orders and each way are
            // measured against this one result.
            const std::string literal = ReferenceCodec::RevealText(picture, [&] { ++literalColumns; });
            for (const bool topDown : {true, false}) {
                const TightRows rows(picture, topDown);
                for (const auto& way : kReadWays) {
                    if (!HidingCodec::UseReadWay(way.way)) {
                        // Only the AVX2 way may be unavailable. If the plain way were turned down
                        // too, the test would compare nothing and still pass.
                        ASSERT_NE(way.way, HidingCodec::ReadWay::OneByOne);
                        continue;
                    }
                    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " bpp " +
                                 std::to_string(static_cast<int>(format)) + (topDown ? " top-down " : " bottom-up ") +
                                 way.name);
                    int columns = 0;
                    ASSERT_EQ(HidingCodec::RevealText(rows.Rows, [&] { ++columns; }), literal);
                    ASSERT_EQ(columns, literalColumns);
                    ++compared;
                }
            }
        }
    }
    HidingCodec::UseReadWay(HidingCodec::ReadWay::Avx2Tiles);
    // 134 shapes in two formats and two storage orders make 536 comparisons for one way. It is a
    // lower bound because a machine with AVX2 doubles it.
    EXPECT_GE(compared, 2 * (12 * 11 + 2) * 2);
}

// Pictures a few rows high are read in bands of some 65536 packets: widths around such a band and past it, and
// no report where none is asked for. A picture one pixel wide whose rows lie close together is read down the
// column as if it were a row: rows tight or four bytes apart, stored from the top or from the bottom.
TEST(HidingCodec, ShortAndNarrowPicturesReadAsTheLiteralWalk) {
    std::mt19937 rng(20270103);
    for (const auto format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        // Each entry is width, then height. The first is spelled std::pair to give the type for
        // the bare braces after it.
        for (const auto& [width, height] : {std::pair{65535, 1},
                                            {65536, 1},
                                            {65569, 1},
                                            {200003, 1},
                                            {32767, 2},
                                            {32800, 2},
                                            {70001, 2},
                                            {21845, 3},
                                            {50000, 3},
                                            {9000, 15},
                                            {1, 31},
                                            {1, 32},
                                            {1, 33},
                                            {1, 64},
                                            {1, 65},
                                            {1, 100003},
                                            {2, 100003}}) {
            const TBitmap picture = randomPicture(width, height, format, rng);
            const std::string literal = ReferenceCodec::RevealText(picture, [] {});
            const TightRows top(picture, true), bottom(picture, false);
            // The rows four bytes apart, as in a BMP file, stored from the bottom.
            TBitmap flipped(width, height, format);
            // Row y goes to height - 1 - y with its padding, so the picture's top row ends up last
            // in memory.
            for (std::int32_t y = 0; y < height; ++y)
                std::copy_n(picture.Row(y), picture.Stride(), flipped.Row(height - 1 - y));
            // Starts at the last stored row, which is the picture's row 0, and steps backwards by
            // the padded stride. The view therefore shows the picture upright and must read like
            // the other two.
            const PixelRows padded{flipped.Row(height - 1), -static_cast<std::ptrdiff_t>(flipped.Stride()), width,
                                   height, format};
            for (const auto& [rows, stored] : {std::pair{top.Rows, "tight top-down"},
                                               {bottom.Rows, "tight bottom-up"},
                                               {padded, "padded bottom-up"}}) {
                for (const auto& way : kReadWays) {
                    if (!HidingCodec::UseReadWay(way.way))
                        continue;
                    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " bpp " +
                                 std::to_string(static_cast<int>(format)) + " " + stored + " " + way.name);
                    int columns = 0;
                    ASSERT_EQ(HidingCodec::RevealText(rows, [&] { ++columns; }), literal);
                    ASSERT_EQ(columns, width);
                    // An empty function stands for no report wanted; it must not be called, and
                    // the text must stay the same.
                    ASSERT_EQ(HidingCodec::RevealText(rows, {}), literal);
                }
            }
        }
    }
    HidingCodec::UseReadWay(HidingCodec::ReadWay::Avx2Tiles);
}

TEST(HidingCodec, TextThatFitsComesBackFollowedByWhatTheRestSpells) {
    std::mt19937 rng(7);
    for (const std::int32_t height : {1, 2, 3}) {
        SCOPED_TRACE(height);
        TBitmap picture = randomPicture(40, height, TPixelFormat::pf24bit, rng);
        const std::string text = "\x00\x80\xff"
                                 "Grüße\r\n" +
                                 std::string(1, '\0');
        HidingCodec::HideText(picture, text, [] {});
        const std::string read = HidingCodec::RevealText(picture, [] {});
        // No length is stored with the text, so reading returns as many characters as the picture
        // can hold: 13, 26 and 40 for heights 1, 2 and 3. Those after the hidden text come from
        // whatever low bits were there.
        ASSERT_EQ(read.size(), static_cast<std::size_t>(40 * height / 3));
        EXPECT_EQ(read.substr(0, text.size()), text);
    }
}

TEST(HidingCodec, KnownLayoutOfTheLetterA) {
    // A is 0100 0001: the first pixel's red, green, blue carry 0, 1, 0.
    TBitmap picture(1, 1);
    // The lowest bits start as 1, 0, 1, the opposite of what A needs, so all three channels have
    // to change.
    picture.SetPixel(0, 0, RGB(255, 254, 255));
    HidingCodec::HideText(picture, "A", [] {});
    EXPECT_EQ(picture.Pixel(0, 0), RGB(254, 255, 254));
    int reports = 0;
    // One pixel carries three bits and no whole character, so the text is empty, but the column is
    // still reported.
    EXPECT_EQ(HidingCodec::RevealText(picture, [&] { ++reports; }), "");
    EXPECT_EQ(reports, 1);
}

TEST(HidingCodec, CutInsideACharacterKeepsTheBitsThatFit) {
    // Capacity 2: the seventh pixel carries bits 7, 6 and 5 of the third character.
    TBitmap picture(7, 1);
    for (std::int32_t x = 0; x < 7; ++x)
        picture.SetPixel(x, 0, RGB(0, 0, 0));
    // Five characters for seven pixels: two fit whole, the third gives its top three bits to the
    // last pixel, and the rest is dropped.
    HidingCodec::HideText(picture, std::string("ab\xA0zz"), [] {});
    EXPECT_EQ(picture.Pixel(6, 0), RGB(1, 0, 1)); // 0xA0 = 101 00000
    EXPECT_EQ(HidingCodec::RevealText(picture, [] {}), "ab");
}

// Three pixels have nine channels for eight bits, so one is left over: the blue of the third
// pixel.
TEST(HidingCodec, ThirdPixelBlueIsNeverChanged) {
    TBitmap picture(9, 1);
    // Blue alternates 0 and 1, so pixels 2, 5 and 8 hold 0, 1, 0. A text of nothing but set bits
    // would turn the zeros into ones if it touched them.
    for (std::int32_t x = 0; x < 9; ++x)
        picture.SetPixel(x, 0, RGB(100, 101, static_cast<std::uint8_t>(x % 2)));
    HidingCodec::HideText(picture, "\xff\xff\xff", [] {});
    for (std::int32_t x = 2; x < 9; x += 3)
        EXPECT_EQ(GetBValue(picture.Pixel(x, 0)), x % 2);
}

TEST(HidingCodec, ChannelValuesChangeOnlyInTheLowestBit) {
    TBitmap picture(3, 1);
    picture.SetPixel(0, 0, RGB(254, 255, 254)); // carries 1, 0, 0 of 0x80
    picture.SetPixel(1, 0, RGB(255, 254, 0));
    HidingCodec::HideText(picture, "\x80", [] {});
    // Bits 1, 0, 0 turn 254 into 255 and 255 into 254, and leave the last 254 alone. Only the
    // lowest bit is replaced, so nothing carries into the upper seven.
    EXPECT_EQ(picture.Pixel(0, 0), RGB(255, 254, 254));
    EXPECT_EQ(picture.Pixel(1, 0), RGB(254, 254, 0));
}

TEST(HidingCodec, ReportCountsWhileHiding) {
    struct Case {
        std::int32_t width;
        std::size_t length;
        int reports;
    };
    // The counts follow the smaller of the text length and width / 3 + 1, divided by 10 and cut.
    // 300 pixels with 19 characters give 1. 27 pixels hold 9 characters, yet a text of 20 gives 1,
    // because the tenth counts although no pixel is left for it.
    const Case cases[] = {{300, 9, 0}, {300, 10, 1}, {300, 19, 1}, {300, 20, 2}, {300, 25, 2},
                          {27, 20, 1}, {30, 25, 1},  {300, 0, 0},  {300, 30, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " pixels, " + std::to_string(c.length) + " characters");
        TBitmap picture(c.width, 1);
        int reports = 0;
        HidingCodec::HideText(picture, std::string(c.length, 'x'), [&] { ++reports; });
        EXPECT_EQ(reports, c.reports);
    }
}

// Reports follow the columns, not the characters: five columns of one pixel hold a single
// character and still give five reports.
TEST(HidingCodec, OneReportPerColumnWhileReading) {
    for (const std::int32_t height : {1, 2, 3, 100}) {
        int reports = 0;
        HidingCodec::RevealText(TBitmap(5, height), [&] { ++reports; });
        EXPECT_EQ(reports, 5);
    }
    int reports = 0;
    // A picture without columns gives no text and no report.
    EXPECT_EQ(HidingCodec::RevealText(TBitmap(), [&] { ++reports; }), "");
    EXPECT_EQ(reports, 0);
}

// A reader that shows the text while the rest of the picture is read sees it grow from the start to all of it,
// each band's characters before the band's column reports.
TEST(HidingCodec, TheTextReadSoFarGrowsFromTheStartToAllOfIt) {
    std::mt19937 rng(3);
    for (const auto& [width, height] : {std::pair{300, 200}, {1, 70000}, {70000, 1}, {2, 2}}) {
        for (const auto& way : kReadWays) {
            if (!HidingCodec::UseReadWay(way.way))
                continue;
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " + way.name);
            const TBitmap picture = randomPicture(width, height, TPixelFormat::pf24bit, rng);
            std::vector<std::string> seen;
            std::vector<int> reportsBefore;
            int reports = 0;
            // The second callback gets a view of the text so far. Each view is copied together
            // with the number of reports made before it, so the order of the two callbacks can be
            // checked afterwards.
            const std::string read = HidingCodec::RevealText(
                picture, [&] { ++reports; },
                [&](std::string_view soFar) {
                    seen.emplace_back(soFar);
                    reportsBefore.push_back(reports);
                });
            ASSERT_FALSE(seen.empty());
            // The first piece of text has to arrive before any column is reported.
            EXPECT_EQ(reportsBefore.front(), 0);
            EXPECT_EQ(seen.back(), read);
            // Each view must be a prefix of the final text: characters once shown may not change
            // later.
            for (std::size_t index = 0; index < seen.size(); ++index)
                EXPECT_EQ(read.compare(0, seen[index].size(), seen[index]), 0) << "view " << index;
            // Compares lengths only. Two views of equal length are allowed, a shrinking one is
            // not.
            EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(),
                                       [](const std::string& a, const std::string& b) { return a.size() < b.size(); }));
        }
    }
    HidingCodec::UseReadWay(HidingCodec::ReadWay::Avx2Tiles);
}

// Twelve pixels hold four characters. Hiding two more touches only the first six pixels and writes
// no end mark, so the old c and d are read again.
TEST(HidingCodec, ShorterTextOverLongerLeavesTheRest) {
    TBitmap picture(4, 3);
    HidingCodec::HideText(picture, "abcd", [] {});
    HidingCodec::HideText(picture, "xy", [] {});
    EXPECT_EQ(HidingCodec::RevealText(picture, [] {}), "xycd");
}

TEST(KConvert, BitStrings) {
    struct Case {
        std::int32_t value;
        const char* bits;
    };
    // Eight digits are the least, not the most: 256 takes nine. A negative value gives eight
    // zeros.
    const Case cases[] = {{0, "00000000"}, {-7, "00000000"}, {5, "00000101"}, {255, "11111111"}, {256, "100000000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(KConvert::IntToBin(c.value), c.bits);
        // The way back is tried for non-negative values only; the zeros written for -7 would read
        // as 0.
        if (c.value >= 0) {
            EXPECT_EQ(KConvert::BinToInt(c.bits), c.value);
        }
    }
    EXPECT_EQ(KConvert::BinToInt(""), 0);
    EXPECT_EQ(KConvert::BinToInt("2"), 2); // a decimal digit is taken at its value
    // The letter must be refused even though a valid digit stands before it.
    EXPECT_THROW(KConvert::BinToInt("0a"), PixtarnError);
}

namespace {

// The outcome of reading a file one way: what reveal gives and the capacity, or the refusal's text.
struct ReadOutcome {
    std::string Revealed;
    std::uint64_t Capacity = 0;
    // Empty after a successful read, which is how the corpus test tells the two outcomes apart.
    std::string Refusal;
};

// The reference way: the file is decoded into a bitmap first, and both text and capacity come from
// that bitmap. Only PixtarnError counts as a refusal; any other exception fails the test.
ReadOutcome throughPicture(const std::string& path) {
    try {
        const TBitmap picture = LoadBmpFile(path);
        return {HidingCodec::RevealText(picture, [] {}), HidingCodec::Capacity(picture), {}};
    } catch (const PixtarnError& error) {
        return {{}, 0, error.what()};
    }
}

// Reads the pixels where they lie in the mapped file, and takes the capacity from the dimensions
// alone. Both must equal what the decoded picture gives.
ReadOutcome inPlace(const std::string& path) {
    try {
        const BmpDimensions size = ReadBmpDimensions(path);
        // Has to stay alive until the text is read, since the rows point into its bytes.
        const MappedFile file(path);
        // Comes back empty when the pixels cannot be read where they are; the mapped bytes are
        // then decoded into a bitmap instead.
        const auto rows = BmpRowsInPlace(file.Bytes());
        const std::string revealed =
            rows ? HidingCodec::RevealText(*rows, [] {}) : HidingCodec::RevealText(DecodeBmp(file.Bytes()), [] {});
        return {revealed, HidingCodec::Capacity(size.Width, size.Height), {}};
    } catch (const PixtarnError& error) {
        return {{}, 0, error.what()};
    }
}

} // namespace

TEST(HidingCodec, CorpusFileReadInPlaceGivesWhatItsDecodedPictureGives) {
    SKIP_WITHOUT_CORPUS("bmp");
    int compared = 0, refused = 0;
    for (const CorpusFile& row : ReadCorpusCatalog()) {
        // Catalogue rows marked refuse-depth and files that are not there are left out and count
        // towards neither total.
        if (row.Expect == "refuse-depth" || !std::filesystem::is_regular_file(row.Path))
            continue;
        SCOPED_TRACE(row.Relative);
        const ReadOutcome expected = throughPicture(row.Path);
        const ReadOutcome got = inPlace(row.Path);
        // The messages must agree word for word. Two empty ones mean that both ways accepted the
        // file.
        ASSERT_EQ(got.Refusal, expected.Refusal);
        ASSERT_EQ(got.Capacity, expected.Capacity);
        ASSERT_TRUE(got.Revealed == expected.Revealed);
        ++(expected.Refusal.empty() ? compared : refused);
    }
    // Lower bounds for both kinds, so a catalogue whose files are mostly absent cannot pass by
    // comparing next to nothing.
    EXPECT_GE(compared, 64);
    EXPECT_GE(refused, 49);
}

TEST(HidingCodec, RowsInPlaceFollowTheFilesRowOrder) {
    std::mt19937 rng(20261216);
    for (const auto format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(std::string(topDown ? "top-down " : "bottom-up ") + std::to_string(static_cast<int>(format)));
            // At 24 bits a row has 67 x 3 = 201 bytes, which is no multiple of four, so the rows
            // carry padding that the view has to step over.
            const TBitmap picture = randomPicture(67, 9, format, rng);
            std::vector<std::uint8_t> bytes = EncodeBmp(picture);
            if (topDown) {
                // Negative height: the same rows stored from the top.
                const auto height = static_cast<std::uint32_t>(-picture.Height());
                // The height field is at byte 22 of a BMP file, lowest byte first. -9 is
                // 0xFFFFFFF7 and is written as F7 FF FF FF.
                for (int i = 0; i < 4; ++i)
                    bytes[22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(height >> (8 * i));
                // The encoder's pixel rows are overwritten from byte 54, after the 14-byte and
                // 40-byte headers, with the picture's top row first to suit the negative height.
                for (std::int32_t y = 0; y < picture.Height(); ++y)
                    std::copy_n(picture.Row(y), picture.Stride(),
                                bytes.begin() + 54 + y * std::ptrdiff_t(picture.Stride()));
            }
            const auto rows = BmpRowsInPlace(bytes);
            ASSERT_TRUE(rows.has_value());
            ASSERT_EQ(rows->Width, picture.Width());
            ASSERT_EQ(rows->Height, picture.Height());
            // Only pixel bytes are compared, and row 0 of the view must be the top row whichever
            // way the file stores it.
            for (std::int32_t y = 0; y < picture.Height(); ++y)
                ASSERT_TRUE(std::equal(picture.Row(y), picture.Row(y) + picture.Width() * picture.BytesPerPixel(),
                                       rows->Row(y)));
            EXPECT_EQ(HidingCodec::RevealText(*rows, [] {}), HidingCodec::RevealText(picture, [] {}));
        }
    }
}

// On POSIX systems, touching a mapped page that lies wholly past the file's end raises SIGBUS,
// which ends a program that does not handle it. Here the read has to come back, and CheckUnchanged
// has to refuse the result afterwards.
TEST(HidingCodec, AFileCutShortWhileMappedIsRefusedAfterTheReadInsteadOfEndingTheProgram) {
    std::mt19937 rng(20261217);
    // 3600 bytes by 40 rows make 144000 bytes of pixels, many pages of 4096, so the cuts below
    // leave whole pages with no file behind them.
    const TBitmap picture = randomPicture(1200, 40, TPixelFormat::pf24bit, rng);
    const std::vector<std::uint8_t> bytes = EncodeBmp(picture);
    // The process number keeps test programs running at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("pixtarn-mapped-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        std::uintmax_t newSize; // the size another program gives the file while it is mapped
        bool refused;
    } cases[] = {
        {"cut to nothing", 0, true},
        {"cut to the headers", 54, true},
        {"cut past the first pages", bytes.size() / 2, true},
        {"grown", bytes.size() + 100000, false},
        {"unchanged", bytes.size(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / "picture.bmp";
        // Opening truncates what the last case left, and the temporary stream is closed at the end
        // of this statement, so the file has its full size before it is mapped.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const MappedFile file(path.string());
        const auto rows = BmpRowsInPlace(file.Bytes());
        ASSERT_TRUE(rows.has_value());
        // The size has to change after mapping and after the rows were found; done earlier, the
        // cut file would be met by the opening checks instead.
        std::filesystem::resize_file(path, c.newSize);
        // Must return in every case. After a cut the text is worthless, so it is compared only
        // where the file is accepted.
        const std::string revealed = HidingCodec::RevealText(*rows, [] {});
        if (c.refused) {
            EXPECT_THROW(file.CheckUnchanged(), PixtarnError);
        } else {
            // A file that grew still holds all its rows, so growth is no reason to refuse and the
            // text must be right.
            EXPECT_NO_THROW(file.CheckUnchanged());
            EXPECT_EQ(revealed, HidingCodec::RevealText(picture, [] {}));
        }
    }
    std::filesystem::remove_all(folder);
}
