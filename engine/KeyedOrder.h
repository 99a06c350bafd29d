// A keyed shuffle of 0 .. count - 1 that gives any position's element directly, without a table: a four-round
// Feistel network on the smallest power of two that holds count, walking on until it lands below count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

class KeyedOrder {
public:
    using RoundKeys = std::array<std::uint32_t, 4>;

    // count from 1 to 2^31.
    KeyedOrder(const RoundKeys& keys, std::uint32_t count) : FKeys(keys), FCount(count) {
        int bits = 2;
        while ((std::uint64_t{1} << bits) < count)
            ++bits;
        FHighBits = bits / 2;
        FLowBits = bits - FHighBits;
    }

    std::uint32_t operator()(std::uint32_t position) const {
        std::uint32_t value = scramble(position);
        while (value >= FCount)
            value = scramble(value);
        return value;
    }

    // The position that names value: the network run backwards, walking on the same way.
    std::uint32_t Position(std::uint32_t value) const {
        std::uint32_t position = unscramble(value);
        while (position >= FCount)
            position = unscramble(position);
        return position;
    }

private:
    // Chris Wellons' "lowbias32" integer hash.
    static std::uint32_t mix(std::uint32_t x) {
        x ^= x >> 16;
        x *= 0x7feb352dU;
        x ^= x >> 15;
        x *= 0x846ca68bU;
        x ^= x >> 16;
        return x;
    }

    // Each round adds a keyed hash of one part to the other, then the parts trade places (and sizes); backwards
    // the rounds are undone from the last.
    std::uint32_t network(std::uint32_t value, bool backwards) const {
        int highBits = FHighBits;
        int lowBits = FLowBits;
        std::uint32_t high = value >> lowBits;
        std::uint32_t low = value & ((1u << lowBits) - 1);
        for (std::size_t round = 0; round < FKeys.size(); ++round) {
            const std::uint32_t key = FKeys[backwards ? FKeys.size() - 1 - round : round];
            if (backwards) {
                // high came from the earlier low, low from the sum.
                const std::uint32_t earlierHigh = (low - mix(high ^ key)) & ((1u << lowBits) - 1);
                low = high;
                high = earlierHigh;
            } else {
                const std::uint32_t sum = (high + mix(low ^ key)) & ((1u << highBits) - 1);
                high = low;
                low = sum;
            }
            std::swap(highBits, lowBits);
        }
        return (high << lowBits) | low;
    }
    std::uint32_t scramble(std::uint32_t value) const { return network(value, false); }
    std::uint32_t unscramble(std::uint32_t value) const { return network(value, true); }

    RoundKeys FKeys;
    std::uint32_t FCount;
    int FHighBits = 0;
    int FLowBits = 0;
};
