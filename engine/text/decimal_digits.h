// The shortest round-trip decimal digits of a finite value, shared by the number formatters.
#pragma once

#include <string>

namespace engine::text {

// value = (negative ? -1 : 1) * 0.d1d2d3... * 10^(exponent + 1): digits holds no trailing zeros (except
// the single "0" of zero) and exponent is the power of ten of the first digit (scientific d.ddd x 10^e).
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    // Rounds half away from zero so that at most `decimals` digits remain after the decimal point.
    void RoundToDecimals(int decimals);
    bool IsZero() const { return digits == "0"; }
    // Plain positional text: exactly `decimals` digits after the point (zero-padded), or with
    // decimals < 0 as many as the digits need; ',' between groups of three integer digits if grouped.
    std::string Fixed(int decimals, bool grouped) const;
};

// Only for finite values.
DecimalDigits ShortestDigits(float v);
DecimalDigits ShortestDigits(double v);

}  // namespace engine::text
