// Shortest round-trip number text and strict parsers, independent of the C locale.
#include "engine/text/number.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/text/decimal_digits.h"

namespace engine::text {
namespace {

// Exponents from -5 to 14 print positionally and others in scientific form: 0.00001 stays
// "0.00001" while 0.000001 becomes "1E-06", and 1e15 becomes "1E+15".
constexpr int kLowestFixedExponent = -5;
constexpr int kHighestFixedExponent = 14;

template <typename T>
std::string Shortest(T v) {
    // These must be answered before ShortestDigits, which handles finite values only.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    const DecimalDigits d = ShortestDigits(v);
    if (d.exponent >= kLowestFixedExponent && d.exponent <= kHighestFixedExponent) return d.Fixed(-1, false);

    std::string out;
    if (d.negative) out.push_back('-');
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
        // The point appears only when more digits follow: 1.5e20 gives "1.5E+20", 1e20 gives
        // "1E+20".
        out.push_back('.');
        out.append(d.digits, 1);
    }
    out.append(d.exponent < 0 ? "E-" : "E+");
    const int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
    // The exponent has at least two digits, so 7 is written "07" and 120 stays as it is.
    if (magnitude < 10) out.push_back('0');
    char buffer[8];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), magnitude);
    out.append(buffer, result.ptr);
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s, bool allowSpaces) {
    if (!allowSpaces) return s;
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

template <typename T>
std::optional<T> ParseInteger(std::string_view s, bool allowSpaces) {
    s = Trim(s, allowSpaces);
    // from_chars takes '-' but not '+'; after an explicit '+' a digit must follow.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // Without this check "+-5" would lose its plus and be read as -5.
        if (s.empty() || !IsDigit(s.front())) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    T value{};
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    // Rejects values outside the range of T as well as trailing characters such as "12x".
    if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

// What the grammar check learns about a decimal number: whether it can only be tiny, so that an
// out-of-range report from from_chars means underflow rather than overflow.
struct FloatShape {
    bool valid = false;
    bool negative = false;
    bool tiny = false;
};

// [sign](digits[.digits]|.digits|digits.)[(e|E)[sign]digits]
FloatShape CheckFloatGrammar(std::string_view s) {
    FloatShape shape;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        shape.negative = s[i] == '-';
        ++i;
    }
    std::size_t intDigits = 0;
    std::size_t fracDigits = 0;
    long firstNonZero = 0;  // power of ten of the first non-zero mantissa digit
    bool seenNonZero = false;
    for (; i < s.size() && IsDigit(s[i]); ++i, ++intDigits) {
        if (!seenNonZero && s[i] != '0') seenNonZero = true;
        // Counts integer digits from the first non-zero one on; the decrement after the loop turns
        // the count into a power of ten, so "0123" gives 3 and then 2.
        if (seenNonZero) ++firstNonZero;
    }
    firstNonZero -= 1;
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; i < s.size() && IsDigit(s[i]); ++i, ++fracDigits) {
            if (!seenNonZero && s[i] != '0') {
                seenNonZero = true;
                // Only reached when the integer part was all zeros: in "0.004" two fraction digits
                // precede the 4, giving -3.
                firstNonZero = -static_cast<long>(fracDigits) - 1;
            }
        }
    }
    if (intDigits == 0 && fracDigits == 0) return shape;
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            negativeExponent = s[i] == '-';
            ++i;
        }
        std::size_t expDigits = 0;
        for (; i < s.size() && IsDigit(s[i]); ++i, ++expDigits) {
            // Accumulation stops once the exponent reaches a million, so a very long exponent
            // cannot overflow; its exact size no longer matters for telling huge from tiny.
            if (exponent < 1'000'000) exponent = exponent * 10 + (s[i] - '0');
        }
        if (expDigits == 0) return shape;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != s.size()) return shape;
    shape.valid = true;
    // Being below one is enough of a test, as it is consulted only for out-of-range values, which
    // lie far from 1: "1e-400" gives 0 - 400 and is tiny, "0.001e400" gives -3 + 400 and is not.
    shape.tiny = !seenNonZero || firstNonZero + exponent < 0;
    return shape;
}

template <typename T>
std::optional<T> ParseFloating(std::string_view s, bool allowSpaces) {
    s = Trim(s, allowSpaces);
    // The grammar runs first because from_chars would also accept "inf" and "nan", which have no
    // digits and fail here.
    const FloatShape shape = CheckFloatGrammar(s);
    if (!shape.valid) return std::nullopt;
    // from_chars rejects a leading '+'. A valid shape implies at least one digit, so front() has
    // something to read.
    if (s.front() == '+') s.remove_prefix(1);
    T value{};
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // Underflow yields a zero with the sign as written, so "-1e-400" parses as -0.0, whereas
    // "1e400" falls to the next check and is refused.
    if (result.ec == std::errc::result_out_of_range && shape.tiny) {
        return shape.negative ? -T(0) : T(0);
    }
    if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return std::nullopt;
    if (std::isinf(value)) return std::nullopt;
    return value;
}

}  // namespace

std::string FormatShortest(float v) {
    return Shortest(v);
}
std::string FormatShortest(double v) {
    return Shortest(v);
}

std::string FormatFloatJson(float v) {
    std::string text = Shortest(v);
    const std::size_t start = !text.empty() && text.front() == '-' ? 1 : 0;
    // Text made of digits alone after the sign gets ".0", so 5 becomes "5.0" and -0.0 becomes
    // "-0.0". A point, an exponent or a word such as "NaN" stops the scan and the text stays
    // unchanged.
    bool integerLike = text.size() > start;
    for (std::size_t i = start; i < text.size() && integerLike; ++i) integerLike = IsDigit(text[i]);
    if (integerLike) text.append(".0");
    return text;
}

std::optional<int32_t> ParseInt32(std::string_view s, bool allowSpaces) {
    return ParseInteger<int32_t>(s, allowSpaces);
}

std::optional<int64_t> ParseInt64(std::string_view s, bool allowSpaces) {
    return ParseInteger<int64_t>(s, allowSpaces);
}

// Parses straight into float rather than narrowing a double, which avoids rounding twice and
// applies float's own range: "1e39" is refused here but accepted by ParseDouble.
std::optional<float> ParseFloat(std::string_view s, bool allowSpaces) {
    return ParseFloating<float>(s, allowSpaces);
}

std::optional<double> ParseDouble(std::string_view s, bool allowSpaces) {
    return ParseFloating<double>(s, allowSpaces);
}

}  // namespace engine::text
