#include "platform/PieceDeflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Text that repeats with changes, then noise, so both matches across pieces and stored-like data occur.
std::vector<std::uint8_t> mixedBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::mt19937 random(static_cast<unsigned>(size));
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = (i / 100000) % 3 == 2 ? static_cast<std::uint8_t>(random())
                                         : static_cast<std::uint8_t>("Bilddaten "[i % 10] + (i / 7919) % 5);
    return bytes;
}

std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& compressed, std::size_t size) {
    std::vector<std::uint8_t> out(size + 1);
    uLongf length = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &length, compressed.data(), static_cast<uLong>(compressed.size())), Z_OK);
    out.resize(length);
    return out;
}

} // namespace

TEST(PieceDeflate, PiecesJoinIntoOneStreamThatGivesTheBytesBack) {
    for (const std::uint64_t size :
         {std::uint64_t{1}, std::uint64_t{1000}, kMiB - 1, kMiB, kMiB + 1, 5 * kMiB + 12345}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> original = mixedBytes(size);
        std::vector<std::uint8_t> compressed;
        std::uint64_t lastDone = 0;
        DeflateInPieces(
            size,
            [&](std::uint64_t offset, std::span<std::uint8_t> into) {
                ASSERT_LE(offset + into.size(), size);
                std::copy_n(original.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
            },
            [&](std::span<const std::uint8_t> part, std::uint64_t done) {
                EXPECT_GT(done, lastDone);
                lastDone = done;
                compressed.insert(compressed.end(), part.begin(), part.end());
            });
        EXPECT_EQ(lastDone, size);
        EXPECT_EQ(inflated(compressed, size), original);
        if (size > kMiB) {
            EXPECT_LT(compressed.size(), size / 2);
        }
    }
}

TEST(PieceDeflate, AFailureOnEitherSideStopsTheWorkAndComesOut) {
    const std::uint64_t size = 6 * kMiB;
    const auto fill = [](std::uint64_t, std::span<std::uint8_t> into) { std::fill(into.begin(), into.end(), 7); };
    int taken = 0;
    EXPECT_THROW(DeflateInPieces(size, fill,
                                 [&](std::span<const std::uint8_t>, std::uint64_t) {
                                     if (++taken == 2)
                                         throw std::runtime_error("Datenträger voll");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(taken, 2);
    const auto failingFill = [&](std::uint64_t offset, std::span<std::uint8_t> into) {
        if (offset > 3 * kMiB)
            throw std::runtime_error("Bild nicht lesbar");
        fill(offset, into);
    };
    EXPECT_THROW(DeflateInPieces(size, failingFill, [](std::span<const std::uint8_t>, std::uint64_t) {}),
                 std::runtime_error);
}
