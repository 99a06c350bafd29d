#include "platform/RandomGenerator.h"

#include <array>
#include <bit>
#include <chrono>
#include <cstring>

namespace {

struct State {
    std::array<std::uint64_t, 4> s{0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 1};
    std::uint64_t word = 0;
    int bytesLeft = 0;
};

State& state() {
    static State generator;
    return generator;
}

std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t next64(State& g) {
    auto& s = g.s;
    const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

} // namespace

namespace RandomGenerator {

void Seed(std::uint64_t seed) {
    State& g = state();
    for (auto& word : g.s)
        word = splitmix64(seed);
    g.bytesLeft = 0;
}

void Randomize() {
    Seed(static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

// Every byte of a 64-bit output is uniform, so one output serves eight draws.
std::uint8_t NextByte() {
    State& g = state();
    if (g.bytesLeft == 0) {
        g.word = next64(g);
        g.bytesLeft = 8;
    }
    const auto byte = static_cast<std::uint8_t>(g.word);
    g.word >>= 8;
    --g.bytesLeft;
    return byte;
}

void NextBytes(std::uint8_t* bytes, std::size_t count) {
    for (; count > 0 && state().bytesLeft > 0; --count)
        *bytes++ = NextByte();
    // A local copy of the state can stay in registers: stores through a byte pointer might alias the original.
    State local = state();
    for (; count >= 8; count -= 8, bytes += 8) {
        const std::uint64_t word = next64(local);
        // NextByte hands out the low byte first, which is the memory order of a little-endian word.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(bytes, &word, 8);
        } else {
            for (int i = 0; i < 8; ++i)
                bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
        }
    }
    state() = local;
    for (; count > 0; --count)
        *bytes++ = NextByte();
}

} // namespace RandomGenerator
