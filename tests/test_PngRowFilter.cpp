#include "platform/PngRowFilter.h"

#include "tests/RandomPicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The PNG rule spelled out: the first row Sub, then Paeth, on red, green, blue (, alpha).
std::vector<std::uint8_t> literalFilter(const TBitmap& picture) {
    const int step = picture.BytesPerPixel();
    const auto fileByte = [&](std::int32_t x, std::int32_t y, int channel) -> int {
        if (x < 0 || y < 0)
            return 0;
        return picture.Row(y)[x * step + (channel < 3 ? 2 - channel : channel)];
    };
    std::vector<std::uint8_t> bytes;
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        bytes.push_back(y == 0 ? 1 : 4);
        for (std::int32_t x = 0; x < picture.Width(); ++x) {
            for (int channel = 0; channel < step; ++channel) {
                const int a = fileByte(x - 1, y, channel), b = fileByte(x, y - 1, channel),
                          c = fileByte(x - 1, y - 1, channel);
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                bytes.push_back(static_cast<std::uint8_t>(fileByte(x, y, channel) - predicted));
            }
        }
    }
    return bytes;
}

} // namespace

TEST(PngRowFilter, EveryWayAndEveryRangeGivesTheLiteralFilter) {
    std::mt19937 random(5);
    for (const auto way : {PngFilterWay::OneByOne, PngFilterWay::Avx2}) {
        for (const auto format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
            for (const std::int32_t width : {1, 2, 3, 5, 6, 16, 17, 33, 100, 2100}) {
                for (const std::int32_t height : {1, 2, 5}) {
                    SCOPED_TRACE(std::to_string(static_cast<int>(way)) + ": " + std::to_string(width) + "x" +
                                 std::to_string(height) + " at " + std::to_string(static_cast<int>(format)));
                    const TBitmap picture =
                        RandomPicture(width, height, format, static_cast<unsigned>(width * 31 + height));
                    const std::vector<std::uint8_t> expected = literalFilter(picture);
                    ASSERT_EQ(FilteredPngSize(picture), expected.size());
                    std::vector<std::uint8_t> whole(expected.size());
                    if (!FilterPngRows(picture, 0, whole, way))
                        GTEST_SKIP() << "the processor lacks AVX2";
                    EXPECT_EQ(whole, expected);
                    for (int part = 0; part < 20; ++part) {
                        const std::size_t from = random() % expected.size();
                        const std::size_t length = 1 + random() % (expected.size() - from);
                        std::vector<std::uint8_t> range(length);
                        FilterPngRows(picture, from, range, way);
                        ASSERT_EQ(range, std::vector<std::uint8_t>(expected.begin() + static_cast<std::ptrdiff_t>(from),
                                                                   expected.begin() +
                                                                       static_cast<std::ptrdiff_t>(from + length)))
                            << "bytes " << from << " to " << from + length;
                    }
                }
            }
        }
    }
}
