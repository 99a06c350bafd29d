// Non-negative numbers in the 80-bit extended format (64-bit significand, rounding to nearest, ties to
// even), emulated with integers so that every platform rounds alike.
#pragma once

#include <cstdint>

class ExtendedReal {
public:
    ExtendedReal() = default;

    // The representable number nearest to numerator / denominator; both below 2^32, denominator not 0.
    static ExtendedReal Nearest(std::uint32_t numerator, std::uint32_t denominator);

    ExtendedReal Times(std::uint32_t factor) const;
    ExtendedReal Plus(const ExtendedReal& other) const;
    // Toward zero; saturates for numbers of 2^64 and more.
    std::uint64_t Truncated() const;

    // The number is Significand() x 2^Exponent(); the significand's top bit is set unless it is 0.
    std::uint64_t Significand() const { return FSignificand; }
    int Exponent() const { return FExponent; }

private:
    ExtendedReal(std::uint64_t significand, int exponent) : FSignificand(significand), FExponent(exponent) {}
    struct Wide;
    static ExtendedReal rounded(Wide exact, int exponent);

    std::uint64_t FSignificand = 0;
    int FExponent = 0;
};
