/*
 * Pins which texts TryStrToInt32 takes as a 32-bit number and which it refuses, by running one
 * table of texts and expected values through it.
 */
#include "dialogs/TryStrToInt32.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

struct NumberCase {
    std::string_view text;
    // Empty means that the text must be refused.
    std::optional<std::int32_t> expected;
};

// Hexadecimal digits are taken as a 32-bit pattern, so $FFFFFFFF is -1 and a minus sign before it
// gives 1. Decimal digits must fit the signed range, so 2147483648 is refused while $80000000 is
// INT32_MIN. In the last entry the length 4 keeps the byte 0 inside the text, and the split
// literal keeps the 3 out of the octal escape.
constexpr NumberCase kCases[] = {
    {"12", 12},
    {" 12", 12},
    {"   12", 12},
    {"+12", 12},
    {"-5", -5},
    {"0", 0},
    {"-0", 0},
    {"007", 7},
    {"$C", 12},
    {"$c", 12},
    {"x0c", 12},
    {"X0C", 12},
    {"0x0c", 12},
    {"0X0C", 12},
    {" -$C", -12},
    {"+0x10", 16},
    {"2147483647", 2147483647},
    {"-2147483648", INT32_MIN},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", INT32_MIN},
    {"$FFFFFFFF", -1},
    {"0xffffffff", -1},
    {"-$FFFFFFFF", 1},
    {"$000000000C", 12},
    {"", std::nullopt},
    {" ", std::nullopt},
    {"abc", std::nullopt},
    {"12 ", std::nullopt},
    {"12a", std::nullopt},
    {"1 2", std::nullopt},
    {"\t12", std::nullopt},
    {"- 5", std::nullopt},
    {"+-5", std::nullopt},
    {"--5", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"x", std::nullopt},
    {"$G", std::nullopt},
    {"$FFFFFFFF0", std::nullopt},
    {"$100000000", std::nullopt},
    {"0x 1", std::nullopt},
    {"00x5", std::nullopt},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"1.5", std::nullopt},
    {"1e3", std::nullopt},
    {"12\n", std::nullopt},
    {std::string_view("12\0"
                      "3",
                      4),
     std::nullopt},
};

TEST(TryStrToInt32, AcceptsAndRefusesByTheSizeDialogsRules) {
    for (const NumberCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\"");
        EXPECT_EQ(TryStrToInt32(c.text), c.expected);
    }
}

} // namespace
