// The chi-square attack (Westfeld, Pfitzmann 1999) along the hiding walk: embedding random bits evens out
// the counts of each value pair 2k, 2k+1, so the test's p-value stays high over a sequentially written part.
#pragma once

#include "platform/PixelRows.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ChiSquareWalk {

struct ChiCurve {
    std::vector<std::uint64_t> Ends; // walk position after each stretch of columns
    std::vector<double> PValues;     // p-value of the window of stretches just before that position
    std::size_t Window = 1;          // stretches per window
};

// At most maxPoints stretches of whole columns; red, green and blue values counted together, or for a picture
// grey in every pixel (grey) each pixel once: its three equal values are one value, not three independent ones.
ChiCurve Curve(const PixelRows& picture, std::size_t maxPoints = 256, bool grey = false);
inline ChiCurve Curve(const TBitmap& picture, std::size_t maxPoints = 256, bool grey = false) {
    return Curve(PixelRows::Of(picture), maxPoints, grey);
}

// Walk position where sequential embedding seems to end, or none when the first two windows show none.
std::optional<std::uint64_t> EmbeddingEnd(const ChiCurve& curve);

// Upper tail of the chi-square distribution (Wilson-Hilferty), enough for the attack's decision.
double ChiSquareUpperTail(double chiSquare, double degreesOfFreedom);

} // namespace ChiSquareWalk
