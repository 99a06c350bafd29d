#include "picturetools/ColumnsToRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Transpose = void (*)(const std::uint8_t*, std::size_t, std::int32_t, std::int32_t, std::uint8_t*, std::size_t);

// Every pixel lands in its row and column, nothing is written between or after the rows, and the block is read
// no further than the 4 bytes past its end that the callers provide (the sanitizer build checks this). The sizes
// cover the edges of the steps of four columns and eight rows, of the rows fetched ahead and of a row's cache lines.
TEST(ColumnsToRows, PutsEveryPixelInItsRowAndNothingElsewhere) {
    const struct {
        const char* name;
        Transpose transpose;
    } ways[] = {{"fast", ColumnsToRows}, {"plain", ColumnsToRowsPlain}};
    std::mt19937 random(11);
    for (const auto& way : ways)
        for (const std::int32_t columns : {1, 2, 3, 4, 5, 7, 8, 9, 63, 64, 65, 130})
            for (const std::int32_t rows : {1, 3, 4, 5, 7, 8, 9, 16, 17, 23, 24, 25, 33, 100})
                for (const std::size_t gap : {0, 3, 13}) {
                    SCOPED_TRACE(std::string(way.name) + ": " + std::to_string(columns) + " columns of " +
                                 std::to_string(rows) + " rows, rows " + std::to_string(gap) + " bytes apart");
                    const std::size_t columnBytes = static_cast<std::size_t>(rows) * 3 + (gap == 13 ? 6 : 0);
                    std::vector<std::uint8_t> block(columnBytes * static_cast<std::size_t>(columns) + 4);
                    for (auto& byte : block)
                        byte = static_cast<std::uint8_t>(random());
                    const std::size_t rowBytes = static_cast<std::size_t>(columns) * 3;
                    const std::size_t stride = rowBytes + gap;
                    std::vector<std::uint8_t> picture(stride * static_cast<std::size_t>(rows) + 16, 0xEE);
                    way.transpose(block.data(), columnBytes, columns, rows, picture.data(), stride);

                    int wrong = 0;
                    for (std::size_t i = 0; i < picture.size(); ++i) {
                        const std::size_t y = i / stride, inRow = i % stride;
                        const bool isPixel = y < static_cast<std::size_t>(rows) && inRow < rowBytes;
                        const std::uint8_t expected =
                            isPixel ? block[inRow / 3 * columnBytes + y * 3 + inRow % 3] : std::uint8_t{0xEE};
                        if (picture[i] != expected && ++wrong < 4)
                            ADD_FAILURE() << (isPixel ? "pixel byte " : "byte outside the pixels ") << i;
                    }
                    ASSERT_EQ(wrong, 0);
                }
}

} // namespace
