// Helpers the rate estimators share: solving their quadratic equations and keeping results in range.
#pragma once

#include <algorithm>
#include <cmath>

namespace RateEstimate {

// The root of a z^2 + b z + c = 0 with the smaller magnitude; the minimum point when there is no real root.
inline double SmallerRoot(double a, double b, double c) {
    if (std::abs(a) < 1e-12)
        return std::abs(b) < 1e-12 ? 0.0 : -c / b;
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0)
        return -b / (2 * a);
    const double root = std::sqrt(discriminant);
    // The form without cancellation: the product of the roots is c / a.
    const double q = -0.5 * (b + (b >= 0 ? root : -root));
    const double first = q / a;
    const double second = std::abs(q) < 1e-300 ? first : c / q;
    return std::abs(first) < std::abs(second) ? first : second;
}

inline double Clamp01(double rate) {
    return std::isfinite(rate) ? std::clamp(rate, 0.0, 1.0) : 0.0;
}

} // namespace RateEstimate
