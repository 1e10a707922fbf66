// Shortest digits from std::to_chars and the positional text built from them.
#include "engine/text/decimal_digits.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <system_error>

namespace engine::text {
namespace {

// Reads the "[-]d[.ddd]e(+|-)xx" text of std::to_chars' shortest scientific form.
DecimalDigits FromScientific(const char* first, const char* last) {
    // The point is skipped while copying, so "1.25e+02" gives digits "125" and exponent 2, which
    // matches the position of the first digit.
    DecimalDigits out;
    out.digits.clear();
    const char* p = first;
    if (p != last && *p == '-') {
        out.negative = true;
        ++p;
    }
    for (; p != last && *p != 'e'; ++p) {
        if (*p != '.') out.digits.push_back(*p);
    }
    if (p != last) {
        ++p;
        // std::from_chars accepts a leading '-' but not a '+', so the plus of "e+02" has to be
        // stepped over or the exponent would stay 0.
        if (p != last && *p == '+') ++p;
        std::from_chars(p, last, out.exponent);
    }
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    // Zero gets one canonical form that IsZero can test for; the sign is kept, so -0.0 arrives
    // here as a negative "0".
    if (out.digits.empty() || out.digits == "0") {
        out.digits = "0";
        out.exponent = 0;
    }
    return out;
}

template <typename T>
DecimalDigits Shortest(T v) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::scientific);
    return FromScientific(buffer, result.ptr);
}

}  // namespace

DecimalDigits ShortestDigits(float v) {
    return Shortest(v);
}
DecimalDigits ShortestDigits(double v) {
    return Shortest(v);
}

void DecimalDigits::RoundToDecimals(int decimals) {
    if (IsZero()) return;
    // keep is how many leading digits survive: 2.675 has exponent 0, so two decimals keep 3 of
    // "2675". It can be zero or negative for values below one.
    const long keep = static_cast<long>(exponent) + 1 + decimals;
    if (keep >= static_cast<long>(digits.size())) return;
    // Even the first digit lies beyond the place that decides the rounding, so the result is zero:
    // 0.04 to 0 decimals has exponent -2 and keep -1.
    if (keep < 0) {
        digits = "0";
        exponent = 0;
        return;
    }
    const bool roundUp = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (roundUp) {
        std::size_t i = digits.size();
        // The carry runs left through nines: 9.99 to one decimal keeps "99", which turns into
        // "00".
        while (i > 0 && digits[i - 1] == '9') {
            digits[i - 1] = '0';
            --i;
        }
        // The carry left the front, or keep was 0 as for 0.5 to 0 decimals. A new leading 1 moves
        // the first digit up one power of ten, so the exponent must follow.
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            ++exponent;
        } else {
            ++digits[i - 1];
        }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty()) {
        digits = "0";
        exponent = 0;
    }
}

std::string DecimalDigits::Fixed(int decimals, bool grouped) const {
    const long count = static_cast<long>(digits.size());
    // Digit at position k (k = 0 is the ones place, negative k after the point).
    const auto digitAt = [&](long k) -> char {
        // Positions outside the stored digits read as '0', which supplies both the zeros of 1500
        // (digits "15", exponent 3) and those after the point in 0.05.
        const long index = exponent - k;
        return index >= 0 && index < count ? digits[static_cast<std::size_t>(index)] : '0';
    };
    // With decimals < 0 the last stored digit sets the end: 12.5 has 3 digits and exponent 1, so
    // lowest is -1; for 1500 the min holds it at 0 and no point is written.
    const long lowest = decimals >= 0 ? -static_cast<long>(decimals) : std::min(0L, exponent - count + 1);
    const long highest = std::max(0L, static_cast<long>(exponent));

    std::string out;
    if (negative) out.push_back('-');
    for (long k = highest; k >= 0; --k) {
        out.push_back(digitAt(k));
        if (grouped && k > 0 && k % 3 == 0) out.push_back(',');
    }
    if (lowest < 0) {
        out.push_back('.');
        for (long k = -1; k >= lowest; --k) out.push_back(digitAt(k));
    }
    return out;
}

}  // namespace engine::text
