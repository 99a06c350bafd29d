#include "platform/RandomGenerator.h"

#include "platform/CpuFeatures.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <memory>

#ifdef PIXTARN_HAVE_AVX512_PATH
#include <immintrin.h>
#endif

namespace {

using Words = std::array<std::uint64_t, 4>;

// Large draws run eight copies of the generator side by side, each kLaneWords outputs ahead of the one before.
constexpr std::size_t kLanes = 8;
constexpr std::size_t kLaneWords = 4096;
constexpr std::size_t kGroupBytes = kLanes * kLaneWords * 8;

struct State {
    Words s{0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 1};
    std::uint64_t word = 0;
    int bytesLeft = 0;
    // Bytes that NextBytes drew ahead as part of a whole group; they are handed out before anything new is drawn.
    std::unique_ptr<std::uint8_t[]> ahead;
    std::size_t aheadBegin = 0;
    std::size_t aheadEnd = 0;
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

std::uint64_t next64(Words& s) {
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

void storeWord(std::uint8_t* bytes, std::uint64_t word) {
    // NextByte hands out the low byte first, which is the memory order of a little-endian word.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, &word, 8);
    } else {
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
}

void drawWords(Words& s, std::uint8_t* bytes, std::size_t words) {
    for (std::size_t i = 0; i < words; ++i, bytes += 8)
        storeWord(bytes, next64(s));
}

// The state transition is linear over single bits, so kLaneWords steps are one fixed 256 x 256 bit matrix; its
// columns are where each one-bit state ends up.
class LaneJump {
public:
    LaneJump() {
        for (std::size_t bit = 0; bit < 256; ++bit) {
            Words s{};
            s[bit / 64] = std::uint64_t{1} << (bit % 64);
            for (std::size_t i = 0; i < kLaneWords; ++i)
                next64(s);
            FColumns[bit] = s;
        }
    }

    Words Apply(const Words& s) const {
        // Four named sums stay in registers; an array of them went through memory at every bit.
        std::uint64_t sum0 = 0, sum1 = 0, sum2 = 0, sum3 = 0;
        for (std::size_t bit = 0; bit < 256; ++bit) {
            const std::uint64_t take = 0 - ((s[bit / 64] >> (bit % 64)) & 1);
            sum0 ^= FColumns[bit][0] & take;
            sum1 ^= FColumns[bit][1] & take;
            sum2 ^= FColumns[bit][2] & take;
            sum3 ^= FColumns[bit][3] & take;
        }
        return {sum0, sum1, sum2, sum3};
    }

private:
    std::array<Words, 256> FColumns;
};

// Where each lane starts: every one kLaneWords words after the one before.
std::array<Words, kLanes> laneStarts(const Words& s, const LaneJump& jump) {
    std::array<Words, kLanes> starts{s};
    for (std::size_t k = 1; k < kLanes; ++k)
        starts[k] = jump.Apply(starts[k - 1]);
    return starts;
}

#ifdef PIXTARN_HAVE_AVX512_PATH

template <int k> __attribute__((target("avx2"), always_inline)) inline __m256i rotlLanes(__m256i x) {
    return _mm256_or_si256(_mm256_slli_epi64(x, k), _mm256_srli_epi64(x, 64 - k));
}

// next64 in each of four lanes; no 64-bit multiply in AVX2, so x * 5 and x * 9 are shifts and adds.
__attribute__((target("avx2"), always_inline)) inline __m256i nextLanes(__m256i (&s)[4]) {
    const __m256i times5 = _mm256_add_epi64(_mm256_slli_epi64(s[1], 2), s[1]);
    const __m256i rotated = rotlLanes<7>(times5);
    const __m256i result = _mm256_add_epi64(_mm256_slli_epi64(rotated, 3), rotated);
    const __m256i t = _mm256_slli_epi64(s[1], 17);
    s[2] = _mm256_xor_si256(s[2], s[0]);
    s[3] = _mm256_xor_si256(s[3], s[1]);
    s[1] = _mm256_xor_si256(s[1], s[2]);
    s[0] = _mm256_xor_si256(s[0], s[3]);
    s[2] = _mm256_xor_si256(s[2], t);
    s[3] = rotlLanes<45>(s[3]);
    return result;
}

__attribute__((target("avx2"))) void loadLanes(const std::array<Words, kLanes>& starts, std::size_t first,
                                               __m256i (&lanes)[4]) {
    for (std::size_t i = 0; i < 4; ++i)
        lanes[i] = _mm256_setr_epi64x(
            static_cast<long long>(starts[first][i]), static_cast<long long>(starts[first + 1][i]),
            static_cast<long long>(starts[first + 2][i]), static_cast<long long>(starts[first + 3][i]));
}

// Four steps of four lanes, turned around so that each lane's four words are stored together.
__attribute__((target("avx2"), always_inline)) inline void drawFourSteps(__m256i (&lanes)[4], std::uint8_t* bytes) {
    constexpr std::size_t laneBytes = kLaneWords * 8;
    const __m256i w0 = nextLanes(lanes), w1 = nextLanes(lanes), w2 = nextLanes(lanes), w3 = nextLanes(lanes);
    const __m256i even01 = _mm256_unpacklo_epi64(w0, w1), odd01 = _mm256_unpackhi_epi64(w0, w1);
    const __m256i even23 = _mm256_unpacklo_epi64(w2, w3), odd23 = _mm256_unpackhi_epi64(w2, w3);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), _mm256_permute2x128_si256(even01, even23, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + laneBytes), _mm256_permute2x128_si256(odd01, odd23, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + 2 * laneBytes),
                        _mm256_permute2x128_si256(even01, even23, 0x31));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + 3 * laneBytes),
                        _mm256_permute2x128_si256(odd01, odd23, 0x31));
}

// kGroupBytes draws from s, lane k making the words from k * kLaneWords on; s ends where the last lane ends.
// The eight lanes run as two sets of four, whose steps do not wait on each other.
__attribute__((target("avx2"))) void drawGroupAvx2(Words& s, const LaneJump& jump, std::uint8_t* bytes) {
    const std::array<Words, kLanes> starts = laneStarts(s, jump);
    __m256i low[4], high[4];
    loadLanes(starts, 0, low);
    loadLanes(starts, 4, high);
    for (std::size_t i = 0; i < kLaneWords; i += 4, bytes += 32) {
        drawFourSteps(low, bytes);
        drawFourSteps(high, bytes + 4 * kLaneWords * 8);
    }
    for (std::size_t i = 0; i < 4; ++i)
        s[i] = static_cast<std::uint64_t>(_mm256_extract_epi64(high[i], 3));
}

// GCC 12's AVX-512 headers fill unused operands with a deliberately uninitialised value, which its own warning
// then reports at every use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"

// next64 in each of eight lanes, with AVX-512's rotations and three-way exclusive or.
__attribute__((target("avx512f"), always_inline)) inline __m512i nextLanes(__m512i (&s)[4]) {
    const __m512i times5 = _mm512_add_epi64(_mm512_slli_epi64(s[1], 2), s[1]);
    const __m512i rotated = _mm512_rol_epi64(times5, 7);
    const __m512i result = _mm512_add_epi64(_mm512_slli_epi64(rotated, 3), rotated);
    const __m512i t = _mm512_slli_epi64(s[1], 17);
    // The same exclusive ors as next64, each new word from the old ones in one three-way instruction.
    constexpr int threeWayXor = 0x96;
    const __m512i s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3];
    s[0] = _mm512_ternarylogic_epi64(s0, s3, s1, threeWayXor);
    s[1] = _mm512_ternarylogic_epi64(s1, s2, s0, threeWayXor);
    s[2] = _mm512_ternarylogic_epi64(s2, s0, t, threeWayXor);
    s[3] = _mm512_rol_epi64(_mm512_xor_si512(s3, s1), 45);
    return result;
}

// The eight lanes in one register each step; eight steps are turned around in three rounds of pairing.
__attribute__((target("avx512f"))) void drawGroupAvx512(Words& s, const LaneJump& jump, std::uint8_t* bytes) {
    const std::array<Words, kLanes> starts = laneStarts(s, jump);
    __m512i lanes[4];
    for (std::size_t i = 0; i < 4; ++i) {
        alignas(64) std::uint64_t words[kLanes];
        for (std::size_t k = 0; k < kLanes; ++k)
            words[k] = starts[k][i];
        lanes[i] = _mm512_load_si512(words);
    }
    constexpr std::size_t laneBytes = kLaneWords * 8;
    for (std::size_t i = 0; i < kLaneWords; i += 8, bytes += 64) {
        // Whole unrolling keeps the arrays in registers.
        __m512i w[8];
#pragma GCC unroll 8
        for (auto& word : w)
            word = nextLanes(lanes);
        // Pairs of steps, then pairs of pairs, then all eight: lane k's eight words end up in one register.
        __m512i pairs[8], quads[8];
#pragma GCC unroll 4
        for (int p = 0; p < 4; ++p) {
            pairs[2 * p] = _mm512_unpacklo_epi64(w[2 * p], w[2 * p + 1]);
            pairs[2 * p + 1] = _mm512_unpackhi_epi64(w[2 * p], w[2 * p + 1]);
        }
#pragma GCC unroll 2
        for (int q = 0; q < 2; ++q)
#pragma GCC unroll 2
            for (int half = 0; half < 2; ++half) {
                quads[4 * q + 2 * half] = _mm512_shuffle_i64x2(pairs[4 * q + half], pairs[4 * q + half + 2], 0x88);
                quads[4 * q + 2 * half + 1] = _mm512_shuffle_i64x2(pairs[4 * q + half], pairs[4 * q + half + 2], 0xDD);
            }
        // quads[0..3] hold lanes {0, 4}, {2, 6}, {1, 5}, {3, 7} of steps 0-3; quads[4..7] the same of steps 4-7.
        constexpr int laneOf[4][2] = {{0, 4}, {2, 6}, {1, 5}, {3, 7}};
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            _mm512_storeu_si512(bytes + laneOf[q][0] * laneBytes, _mm512_shuffle_i64x2(quads[q], quads[q + 4], 0x88));
            _mm512_storeu_si512(bytes + laneOf[q][1] * laneBytes, _mm512_shuffle_i64x2(quads[q], quads[q + 4], 0xDD));
        }
    }
    for (std::size_t i = 0; i < 4; ++i) {
        alignas(64) std::uint64_t words[kLanes];
        _mm512_store_si512(words, lanes[i]);
        s[i] = words[kLanes - 1];
    }
}

#pragma GCC diagnostic pop

#endif

using DrawGroup = void (*)(Words&, const LaneJump&, std::uint8_t*);

// Null for one word after another.
DrawGroup drawerFor(RandomGenerator::DrawWay way) {
#ifdef PIXTARN_HAVE_AVX512_PATH
    if (way == RandomGenerator::DrawWay::Avx512Lanes && RunningCpu().Avx512f)
        return drawGroupAvx512;
    if (way == RandomGenerator::DrawWay::Avx2Lanes && RunningCpu().Avx2)
        return drawGroupAvx2;
#endif
    (void)way;
    return nullptr;
}

DrawGroup& groupDrawer() {
    static DrawGroup drawer = [] {
        const DrawGroup widest = drawerFor(RandomGenerator::DrawWay::Avx512Lanes);
        return widest ? widest : drawerFor(RandomGenerator::DrawWay::Avx2Lanes);
    }();
    return drawer;
}

// Built on first use: some 10^6 steps, far less than the draws that need it.
const LaneJump& laneJump() {
    static const LaneJump jump;
    return jump;
}

} // namespace

namespace RandomGenerator {

void Seed(std::uint64_t seed) {
    State& g = state();
    for (auto& word : g.s)
        word = splitmix64(seed);
    g.bytesLeft = 0;
    g.aheadBegin = g.aheadEnd = 0;
}

void Randomize() {
    Seed(static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

// Every byte of a 64-bit output is uniform, so one output serves eight draws.
std::uint8_t NextByte() {
    State& g = state();
    if (g.aheadBegin < g.aheadEnd)
        return g.ahead[g.aheadBegin++];
    if (g.bytesLeft == 0) {
        g.word = next64(g.s);
        g.bytesLeft = 8;
    }
    const auto byte = static_cast<std::uint8_t>(g.word);
    g.word >>= 8;
    --g.bytesLeft;
    return byte;
}

void NextBytes(std::uint8_t* bytes, std::size_t count) {
    State& g = state();
    for (; count > 0 && g.bytesLeft > 0; --count)
        *bytes++ = NextByte();
    const std::size_t fromAhead = std::min(count, g.aheadEnd - g.aheadBegin);
    if (fromAhead > 0)
        std::memcpy(bytes, g.ahead.get() + g.aheadBegin, fromAhead);
    g.aheadBegin += fromAhead;
    bytes += fromAhead;
    count -= fromAhead;

    // A local copy of the state can stay in registers: stores through a byte pointer might alias the original.
    Words s = g.s;
    if (const DrawGroup drawGroup = groupDrawer(); drawGroup && count >= kGroupBytes / kLanes) {
        const LaneJump& jump = laneJump();
        for (; count >= kGroupBytes; count -= kGroupBytes, bytes += kGroupBytes)
            drawGroup(s, jump, bytes);
        // A rest of a lane or more is worth a whole group; what is left of it is drawn ahead for the next call.
        if (count >= kGroupBytes / kLanes) {
            if (!g.ahead)
                g.ahead = std::make_unique_for_overwrite<std::uint8_t[]>(kGroupBytes);
            drawGroup(s, jump, g.ahead.get());
            std::memcpy(bytes, g.ahead.get(), count);
            g.aheadBegin = count;
            g.aheadEnd = kGroupBytes;
            count = 0;
        }
    }
    drawWords(s, bytes, count / 8);
    g.s = s;
    bytes += count / 8 * 8;
    for (count %= 8; count > 0; --count)
        *bytes++ = NextByte();
}

bool UseDrawWay(DrawWay way) {
    const DrawGroup drawer = drawerFor(way);
    if (way != DrawWay::OneByOne && !drawer)
        return false;
    groupDrawer() = drawer;
    return true;
}

} // namespace RandomGenerator
