/*
 * Pins the table of colour names: first its order and the form of its values, then the lookup by
 * name. Fixed colours are compared as RGB values, system colours as references that carry an
 * index.
 */
#include "platform/ColourNames.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ColourNamesTest, FiftyNamesTwentyFixedThenThirtyDistinctSystemColours) {
    const auto names = ColourNames();
    ASSERT_EQ(names.size(), 50u);
    std::set<std::string_view> seenNames;
    std::set<int> systemIndices;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].Name);
        EXPECT_TRUE(seenNames.insert(names[i].Name).second);
        EXPECT_EQ(IsSystemColourReference(names[i].Value), i >= 20);
        if (i >= 20) {
            // The low byte holds the index and the two bytes above it must be zero. clMenuBar uses
            // index 30, so kSystemColourCount has to be greater than that.
            EXPECT_EQ(names[i].Value & 0x00FFFF00u, 0u);
            const int index = static_cast<int>(names[i].Value & 0xFFu);
            EXPECT_LT(index, kSystemColourCount);
            EXPECT_NE(index, 25); // the desktop numbering leaves 25 unused
            EXPECT_TRUE(systemIndices.insert(index).second);
        }
    }
    EXPECT_EQ(names.front().Name, "clBlack");
    EXPECT_EQ(names[15].Name, "clWhite");
    EXPECT_EQ(names[19].Name, "clMedGray");
    EXPECT_EQ(names.back().Name, "clWindowText");
}

TEST(ColourNamesTest, NamesAreFoundWhateverTheirLetterCase) {
    // An empty optional means not found. The lookup ignores letter case but compares the whole
    // name, so the trailing blank in "clRed " already makes it unknown.
    const struct {
        const char* name;
        std::optional<TColor> expected;
    } cases[] = {
        {"clBlack", RGB(0, 0, 0)},
        {"clMaroon", RGB(128, 0, 0)},
        {"clNavy", RGB(0, 0, 128)},
        {"clSilver", RGB(192, 192, 192)},
        {"clFuchsia", RGB(255, 0, 255)},
        {"clMoneyGreen", RGB(192, 220, 192)},
        {"clSkyBlue", RGB(166, 202, 240)},
        {"clCream", RGB(255, 251, 240)},
        {"clMedGray", RGB(160, 160, 164)},
        {"clBtnFace", SystemColourReference(15)},
        {"clScrollBar", SystemColourReference(0)},
        {"clMenuBar", SystemColourReference(30)},
        {"cl3DDkShadow", SystemColourReference(21)},
        {"CLBTNFACE", SystemColourReference(15)},
        {"clred", RGB(255, 0, 0)},
        {"clRosa", std::nullopt},
        {"clRed ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindColourName(c.name), c.expected);
    }
}

} // namespace
