/*
 * Times and Plus build their result in 128 bits and hand it to rounded, so each operation rounds
 * just once. Nearest rounds by itself, from the remainder of its division. Results other than zero
 * are normalised to a set top bit, which Plus and Truncated rely on; zero has significand 0.
 */
#include "picturetools/ExtendedReal.h"

#include <bit>
#include <utility>

// An exact 128-bit intermediate: high and low 64 bits.
struct ExtendedReal::Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    int bitLength() const { return high ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low); }

    bool bit(int index) const { return index >= 64 ? (high >> (index - 64)) & 1 : (low >> index) & 1; }

    bool anyBitBelow(int index) const {
        if (index >= 64)
            return low != 0 || (high & ((std::uint64_t{1} << (index - 64)) - 1)) != 0;
        return index > 0 && (low & ((std::uint64_t{1} << index) - 1)) != 0;
    }

    // shift from 1 to 64; the result must fit in 64 bits.
    std::uint64_t shiftedRight(int shift) const {
        if (shift == 64)
            return high;
        return (high << (64 - shift)) | (low >> shift);
    }

    // shift from 0 to 63.
    static Wide shiftedLeft(std::uint64_t value, int shift) {
        if (shift == 0)
            return {0, value};
        return {value >> (64 - shift), value << shift};
    }

    Wide operator+(const Wide& other) const {
        const std::uint64_t sum = low + other.low;
        return {high + other.high + (sum < low ? 1 : 0), sum};
    }
};

ExtendedReal ExtendedReal::rounded(Wide exact, int exponent) {
    const int length = exact.bitLength();
    // Zero has no top bit to normalise, and the shift by 64 - length would be undefined for it.
    if (length == 0)
        return {};
    if (length <= 64)
        return {exact.low << (64 - length), exponent - (64 - length)};
    int shift = length - 64;
    std::uint64_t kept = exact.shiftedRight(shift);
    const bool roundBit = exact.bit(shift - 1);
    if (roundBit && (exact.anyBitBelow(shift - 1) || (kept & 1))) {
        ++kept;
        // Only 64 set bits wrap to 0; the value is then 2^64, written as 2^63 with the exponent
        // one higher.
        if (kept == 0) {
            kept = std::uint64_t{1} << 63;
            ++shift;
        }
    }
    return {kept, exponent + shift};
}

ExtendedReal ExtendedReal::Nearest(std::uint32_t numerator, std::uint32_t denominator) {
    if (numerator == 0)
        return {};
    // Long division, one quotient bit at a time, until the quotient has 64 bits; the remainder then rounds.
    std::uint64_t quotient = numerator / denominator;
    std::uint64_t remainder = numerator % denominator;
    int exponent = 0;
    // For 11 / 100 this runs 67 times, as 0.11 x 2^67 is the first doubling to reach 2^63, and the
    // exponent ends at -67. The remainder stays below the denominator, so doubling it cannot
    // overflow.
    while (quotient < (std::uint64_t{1} << 63)) {
        remainder <<= 1;
        quotient <<= 1;
        if (remainder >= denominator) {
            remainder -= denominator;
            quotient |= 1;
        }
        --exponent;
    }
    if (2 * remainder > denominator || (2 * remainder == denominator && (quotient & 1))) {
        ++quotient;
        if (quotient == 0) {
            quotient = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    return {quotient, exponent};
}

ExtendedReal ExtendedReal::Times(std::uint32_t factor) const {
    // Split at bit 32, each partial product fits in 64 bits; the whole product needs at most 96.
    const std::uint64_t lowPart = (FSignificand & 0xFFFFFFFFu) * factor;
    const std::uint64_t highPart = (FSignificand >> 32) * factor;
    const Wide exact = Wide{highPart >> 32, highPart << 32} + Wide{0, lowPart};
    return rounded(exact, FExponent);
}

ExtendedReal ExtendedReal::Plus(const ExtendedReal& other) const {
    if (other.FSignificand == 0)
        return *this;
    if (FSignificand == 0)
        return other;
    // With top bits set, the greater exponent marks the greater number; at equal exponents either
    // order gives the same sum.
    const ExtendedReal& larger = FExponent >= other.FExponent ? *this : other;
    const ExtendedReal& smaller = FExponent >= other.FExponent ? other : *this;
    const int distance = larger.FExponent - smaller.FExponent;
    // Scaled by 2^63 the larger operand is exact; bits of the smaller one that fall below bit 0 can only
    // matter as a sticky bit, which sits far below the rounding position.
    Wide smallerPart;
    if (distance <= 63) {
        smallerPart = Wide::shiftedLeft(smaller.FSignificand, 63 - distance);
    } else {
        const int drop = distance - 63;
        // A drop of 64 or more is handled apart because shifting a 64-bit value by its full width
        // is undefined.
        const std::uint64_t kept = drop >= 64 ? 0 : smaller.FSignificand >> drop;
        const bool lost = drop >= 64 || (smaller.FSignificand & ((std::uint64_t{1} << drop) - 1)) != 0;
        smallerPart = {0, kept | (lost ? 1 : 0)};
    }
    return rounded(Wide::shiftedLeft(larger.FSignificand, 63) + smallerPart, larger.FExponent - 63);
}

std::uint64_t ExtendedReal::Truncated() const {
    // With exponent -64 or less the number is below 1, and the shift below would be too wide.
    if (FSignificand == 0 || FExponent <= -64)
        return 0;
    if (FExponent < 0)
        return FSignificand >> -FExponent;
    // A set top bit with exponent 1 already means at least 2^64.
    return FExponent == 0 ? FSignificand : UINT64_MAX;
}
