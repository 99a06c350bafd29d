#include "platform/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::uint64_t nextEightDraws() {
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
        word |= std::uint64_t{RandomGenerator::NextByte()} << (8 * i);
    return word;
}

struct Way {
    const char* name;
    RandomGenerator::DrawWay way;
};
constexpr Way kWays[] = {{"one by one", RandomGenerator::DrawWay::OneByOne},
                         {"AVX2 lanes", RandomGenerator::DrawWay::Avx2Lanes},
                         {"AVX-512 lanes", RandomGenerator::DrawWay::Avx512Lanes}};

// Runs check once with each way of drawing the processor has, then goes back to the widest.
template <typename Check> void forEachDrawWay(Check check) {
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        if (RandomGenerator::UseDrawWay(way.way))
            check();
    }
    if (!RandomGenerator::UseDrawWay(RandomGenerator::DrawWay::Avx512Lanes))
        RandomGenerator::UseDrawWay(RandomGenerator::DrawWay::Avx2Lanes);
}

// Seeded draws make the same pictures again: these values were taken from the first implementation.
TEST(RandomGenerator, SeededDrawsKeepTheirValues) {
    forEachDrawWay([] {
        const struct {
            std::uint64_t seed, first, afterAMillion;
        } cases[] = {
            {0x0ull, 0x99EC5F36CB75F2B4ull, 0x557D6EA2642A77E5ull},
            {0x1ull, 0xB3F2AF6D0FC710C5ull, 0xC3F096A408FE77E9ull},
            {0x1267ull, 0xF923A38F1536545Bull, 0x978B72C590569DF8ull},
            {0xFFFFFFFFFFFFFFFFull, 0x8F5520D52A7EAD08ull, 0x648FAA47B2311450ull},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE("seed " + std::to_string(c.seed));
            RandomGenerator::Seed(c.seed);
            EXPECT_EQ(nextEightDraws(), c.first);
            for (int i = 8; i < 1000003; ++i)
                RandomGenerator::NextByte();
            EXPECT_EQ(nextEightDraws(), c.afterAMillion);

            // The same through one large draw, which runs side by side where the processor can.
            RandomGenerator::Seed(c.seed);
            std::vector<std::uint8_t> bytes(1000003);
            RandomGenerator::NextBytes(bytes.data(), bytes.size());
            EXPECT_EQ(nextEightDraws(), c.afterAMillion);
        }
    });
}

// NextBytes hands out exactly the draws of as many NextByte calls, however calls of both are mixed: counts that
// start inside a word, around the sizes where large draws change their way, and draws taken ahead by one call
// and handed out by the next.
TEST(RandomGenerator, NextBytesDrawsWhatNextByteDraws) {
    forEachDrawWay([] {
        // Lanes of 4096 words, eight to a group.
        constexpr std::size_t kLane = 32768;
        constexpr std::size_t kGroup = 8 * kLane;
        const struct {
            int alreadyDrawn;
            std::vector<std::size_t> counts; // a count of 1 is drawn by NextByte
        } cases[] = {
            {0, {1 << 20}},
            {3, {5, 300000, 7, 140000, 1, 1, 3}},
            {7, {kLane - 1, kLane, kLane + 1, 1, kLane + 9}},
            {1, {kGroup - 1, kGroup, kGroup + 1, kGroup + kLane - 1, kGroup + kLane + 3}},
            {5, {kGroup + kLane, 1, 1, 1, 17, kGroup - kLane, 2 * kGroup + 13}},
            {2, {kGroup / 2 + 3, 1, kGroup / 2, kGroup / 2 - 4, kGroup + 100}},
            {0, {0, 8, 0, 16, 1, 23, 65}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE("already drawn " + std::to_string(c.alreadyDrawn) + ", first count " +
                         std::to_string(c.counts.front()));
            RandomGenerator::Seed(4711);
            for (int i = 0; i < c.alreadyDrawn; ++i)
                RandomGenerator::NextByte();
            std::vector<std::uint8_t> drawn;
            for (const std::size_t count : c.counts) {
                if (count == 1) {
                    drawn.push_back(RandomGenerator::NextByte());
                    continue;
                }
                // Bytes around each draw show a write past either end.
                std::vector<std::uint8_t> bytes(count + 2, 0xA5);
                RandomGenerator::NextBytes(bytes.data() + 1, count);
                ASSERT_EQ(bytes.front(), 0xA5);
                ASSERT_EQ(bytes.back(), 0xA5);
                drawn.insert(drawn.end(), bytes.begin() + 1, bytes.end() - 1);
            }
            const std::uint64_t after = nextEightDraws();

            RandomGenerator::Seed(4711);
            for (int i = 0; i < c.alreadyDrawn; ++i)
                RandomGenerator::NextByte();
            std::size_t mismatches = 0;
            for (std::size_t i = 0; i < drawn.size(); ++i)
                if (drawn[i] != RandomGenerator::NextByte() && ++mismatches < 5)
                    ADD_FAILURE() << "draw " << i;
            EXPECT_EQ(mismatches, 0u);
            EXPECT_EQ(nextEightDraws(), after) << "the calls used a different number of draws";
        }
    });
}

TEST(RandomGenerator, SeedingForgetsDrawsTakenAhead) {
    RandomGenerator::Seed(99);
    std::vector<std::uint8_t> bytes(200000);
    RandomGenerator::NextBytes(bytes.data(), bytes.size());
    RandomGenerator::Seed(4711);
    const std::uint64_t afterReseed = nextEightDraws();
    RandomGenerator::Seed(4711);
    EXPECT_EQ(nextEightDraws(), afterReseed);
    EXPECT_EQ(afterReseed, 0xF923A38F1536545Bull);
}

} // namespace
