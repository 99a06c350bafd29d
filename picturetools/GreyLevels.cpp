/*
 * Finds by trial the colours whose weighted sum is a whole level but whose rounded arithmetic
 * falls short of it. The constructor runs StepByStep on the whole sums alone, then gathers the
 * answers for pure greys in a smaller table. That second loop reads FLowered, so it must come
 * last.
 */
#include "picturetools/GreyLevels.h"

#include "picturetools/ExtendedReal.h"

const GreyLevels& GreyLevels::Table() {
    static const GreyLevels table;
    return table;
}

GreyLevels::GreyLevels() {
    for (unsigned blue = 0; blue < 256; ++blue)
        for (unsigned green = blue % 10; green < 256; green += 10)
            for (unsigned red = 0; red < 256; ++red) {
                const unsigned hundredths = 11 * blue + 59 * green + 30 * red;
                if (hundredths % 100 != 0)
                    continue;
                const auto level = StepByStep(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                              static_cast<std::uint8_t>(blue));
                // Blue 3, green 13, red 10 give 33 + 767 + 300 = 1100, level 11; a lower result
                // sets bit 1 of entry 3 x 26 + 1 = 79.
                if (level < hundredths / 100)
                    FLowered[blue * kGreenSteps + green / 10] |= std::uint32_t{1} << (red / 10);
            }
    for (unsigned level = 0; level < 256; ++level) {
        const auto grey = static_cast<std::uint8_t>(level);
        if (LoweredAtWholeSum(grey, grey, grey) != 0)
            FGreyLowered[level / 8] |= static_cast<std::uint8_t>(1u << (level % 8));
    }
}

std::uint8_t GreyLevels::StepByStep(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    static const ExtendedReal blueWeight = ExtendedReal::Nearest(11, 100);
    static const ExtendedReal greenWeight = ExtendedReal::Nearest(59, 100);
    static const ExtendedReal redWeight = ExtendedReal::Nearest(30, 100);
    // Blue and green are added before red; another order could round differently.
    const ExtendedReal blueAndGreen = blueWeight.Times(blue).Plus(greenWeight.Times(green));
    return static_cast<std::uint8_t>(blueAndGreen.Plus(redWeight.Times(red)).Truncated());
}
