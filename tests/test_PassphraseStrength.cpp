#include "cipher/PassphraseStrength.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PassphraseStrength, RatesByLengthAndKindsAtEveryBorder) {
    struct Row {
        std::size_t length;
        int kinds;
        PassphraseStrength expected;
    };
    const Row rows[] = {
        {0, 0, PassphraseStrength::Weak},    {9, 4, PassphraseStrength::Weak},    {10, 2, PassphraseStrength::Medium},
        {10, 1, PassphraseStrength::Weak},   {15, 1, PassphraseStrength::Weak},   {16, 1, PassphraseStrength::Medium},
        {13, 4, PassphraseStrength::Medium}, {14, 3, PassphraseStrength::Strong}, {14, 2, PassphraseStrength::Medium},
        {23, 2, PassphraseStrength::Medium}, {24, 1, PassphraseStrength::Strong}, {100, 2, PassphraseStrength::Strong},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.length) + " characters of " + std::to_string(row.kinds) + " kinds");
        EXPECT_EQ(RatePassphrase(row.length, row.kinds), row.expected);
    }
}

} // namespace
