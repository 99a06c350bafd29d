// Grey level of a colour: blue x 0.11 + green x 0.59 + red x 0.3 in extended arithmetic, truncated.
#pragma once

#include <array>
#include <cstdint>

class GreyLevels {
public:
    // Built once, on first use, from the step-by-step computation.
    static const GreyLevels& Table();

    std::uint8_t Of(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
        // The exact sum is a whole number of hundredths; rounding errors only matter when it is whole.
        const unsigned hundredths = 11u * blue + 59u * green + 30u * red;
        const unsigned whole = hundredths / 100;
        if (hundredths != whole * 100)
            return static_cast<std::uint8_t>(whole);
        return static_cast<std::uint8_t>(whole - LoweredAtWholeSum(red, green, blue));
    }

    // 1 where a colour whose weighted sum is a whole number comes out one level lower, else 0.
    unsigned LoweredAtWholeSum(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
        return (FLowered[blue * kGreenSteps + green / 10u] >> (red / 10u)) & 1u;
    }

    // Bit level % 8 of byte level / 8 is set where the grey colour level, level, level comes out one lower.
    const std::array<std::uint8_t, 32>& GreyLowered() const { return FGreyLowered; }

    // Each product and sum rounded to the extended format in the defining order; slow.
    static std::uint8_t StepByStep(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

private:
    GreyLevels();

    static constexpr unsigned kGreenSteps = 26;
    // A whole sum needs green = blue (mod 10) and fixes red modulo 10, so blue, green / 10 and red / 10
    // name the colour; bit red / 10 is set where the extended result lies just below the whole sum.
    std::array<std::uint32_t, 256 * kGreenSteps> FLowered{};
    std::array<std::uint8_t, 32> FGreyLowered{};
};
