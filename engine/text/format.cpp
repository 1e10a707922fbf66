// Display number formats built on the shortest decimal digits, so rounding follows the text a player reads.
#include "engine/text/format.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include <spdlog/spdlog.h>

#include "engine/text/decimal_digits.h"
#include "engine/text/number.h"

namespace engine::text {
namespace {

constexpr int kMaxDecimals = 99;
constexpr int kDefaultDecimals = 2;  // "N" and "F" without a count, as in the invariant culture

// Fixed treats a negative count as "as many as needed", so clamping to 0 here also keeps that mode
// out of the fixed formats.
int ClampDecimals(int decimals) {
    return decimals < 0 ? 0 : (decimals > kMaxDecimals ? kMaxDecimals : decimals);
}

template <typename T>
std::string FixedText(T v, int decimals, bool grouped) {
    // ShortestDigits takes only finite values, so NaN and the infinities leave here as words.
    if (!std::isfinite(v)) return FormatShortest(v);
    DecimalDigits d = ShortestDigits(v);
    const int places = ClampDecimals(decimals);
    d.RoundToDecimals(places);
    // Must come after the rounding: -0.4 to 0 decimals becomes zero only then, and would otherwise
    // print as "-0".
    if (d.IsZero()) d.negative = false;
    return d.Fixed(places, grouped);
}

// Magnitude digits of an integer, safe for the most negative value.
std::string MagnitudeDigits(int64_t v) {
    // Negating in unsigned arithmetic is well defined for the minimum int64_t too, whose magnitude
    // 2^63 does not fit the signed type.
    const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), magnitude);
    return std::string(buffer, result.ptr);
}

// Uses Fixed on integer digits directly, with no detour through double that would lose precision
// above 2^53. The digits may end in zeros here, unlike those of ShortestDigits; Fixed copes
// because the clamped count is never negative and it looks digits up by position.
std::string IntegerText(int64_t v, int decimals, bool grouped) {
    DecimalDigits d;
    d.negative = v < 0;
    d.digits = MagnitudeDigits(v);
    // The first digit's power of ten: "1250" has four digits, so the exponent is 3.
    d.exponent = static_cast<int>(d.digits.size()) - 1;
    return d.Fixed(ClampDecimals(decimals), grouped);
}

// Zero-pads the integer digits of a positional number (after any sign) to `width`.
std::string PadIntegerPart(std::string text, int width) {
    // Zeros go in after the sign and only the digits before the point count: "-5.25" with width 2
    // becomes "-05.25". Callers pass ungrouped text, since a ',' would be counted as a digit.
    const std::size_t start = !text.empty() && text.front() == '-' ? 1 : 0;
    const std::size_t point = text.find('.');
    const std::size_t digits = (point == std::string::npos ? text.size() : point) - start;
    if (width > 0 && digits < static_cast<std::size_t>(width)) {
        text.insert(start, static_cast<std::size_t>(width) - digits, '0');
    }
    return text;
}

// The count after a standard format letter; empty means the default.
std::optional<int> FormatCount(std::string_view digits, int fallback) {
    if (digits.empty()) return fallback;
    int count = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // The whole text must be consumed, so "2x" fails, as does a number too large for int or above
    // kMaxDecimals.
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() || count > kMaxDecimals) {
        return std::nullopt;
    }
    return count;
}

// Counts of zeros on each side of the point: "00.000" gives integerZeros 2 and decimals 3.
struct ZeroPattern {
    int integerZeros = 0;
    int decimals = 0;
};

// "0", "00", "0.0", "00.000": zeros, optionally a point and more zeros.
std::optional<ZeroPattern> ParseZeroPattern(std::string_view format) {
    ZeroPattern pattern;
    std::size_t i = 0;
    for (; i < format.size() && format[i] == '0'; ++i) ++pattern.integerZeros;
    if (pattern.integerZeros == 0) return std::nullopt;
    if (i < format.size() && format[i] == '.') {
        ++i;
        for (; i < format.size() && format[i] == '0'; ++i) ++pattern.decimals;
        // A point with no zero after it, as in "0.", is not a pattern.
        if (pattern.decimals == 0) return std::nullopt;
    }
    // Text left over after the zeros rejects the format, for example "0.0#" or "0,0".
    if (i != format.size() || pattern.integerZeros > kMaxDecimals || pattern.decimals > kMaxDecimals) {
        return std::nullopt;
    }
    return pattern;
}

}  // namespace

std::string FormatN0(double v) {
    return FixedText(v, 0, true);
}
// Kept apart from the double overload so that the digits come from the float itself; widening
// first would expose its binary tail and could change the rounding.
std::string FormatN0(float v) {
    return FixedText(v, 0, true);
}
std::string FormatN0(int64_t v) {
    return IntegerText(v, 0, true);
}
std::string FormatNumber(double v, int decimals) {
    return FixedText(v, decimals, true);
}
std::string FormatNumber(float v, int decimals) {
    return FixedText(v, decimals, true);
}
std::string FormatFixed(double v, int decimals) {
    return FixedText(v, decimals, false);
}
std::string FormatFixed(float v, int decimals) {
    return FixedText(v, decimals, false);
}

// IntegerText supplies sign and digits without separators, and a width of zero or less adds no
// padding.
std::string FormatPadded(int64_t v, int width) {
    return PadIntegerPart(IntegerText(v, 0, false), width);
}

std::string FormatMinutesSeconds(double seconds) {
    int64_t total = 0;
    // Converting a double outside the int64_t range is undefined, so huge values and infinity
    // saturate first; 9.0e18 lies just below 2^63. NaN fails both comparisons and leaves total at
    // 0.
    if (seconds >= 9.0e18) {
        total = std::numeric_limits<int64_t>::max();
    } else if (seconds > 0) {
        total = static_cast<int64_t>(seconds);
    }
    return FormatPadded(total / 60, 2) + ":" + FormatPadded(total % 60, 2);
}

std::string FormatCompact(double v) {
    if (!std::isfinite(v)) return FormatShortest(v);
    // Catches negative zero as well, which FormatShortest would write as "-0".
    if (v == 0) return "0";
    // Negative values all take this branch, so -2500 stays "-2500" without a suffix.
    if (v < 1e3) return FormatShortest(v);
    // The quotient is not rounded to a fixed count of decimals: 1234 gives "1.234K".
    if (v < 1e6) return FormatShortest(v / 1e3) + "K";
    if (v < 1e9) return FormatShortest(v / 1e6) + "M";
    return FormatShortest(v / 1e9) + "B";
}

bool FormatArg::AppendTo(std::string& out, std::string_view format) const {
    // Text arguments ignore the format and always succeed.
    if (const auto* text = std::get_if<std::string_view>(&value_)) {
        out.append(*text);
        return true;
    }
    // Exactly one of these three is non-null from here on, since the variant has only one other
    // alternative, handled above. That is why the code below may dereference dbl once the other
    // two are ruled out.
    const auto* integer = std::get_if<int64_t>(&value_);
    const auto* single = std::get_if<float>(&value_);
    const auto* dbl = std::get_if<double>(&value_);
    const auto fixed = [&](int decimals, bool grouped) {
        if (integer) return IntegerText(*integer, decimals, grouped);
        if (single) return FixedText(*single, decimals, grouped);
        return FixedText(*dbl, decimals, grouped);
    };

    // Must precede the letter checks, because front() on an empty view is undefined.
    if (format.empty()) {
        out.append(integer  ? IntegerText(*integer, 0, false)
                   : single ? FormatShortest(*single)
                            : FormatShortest(*dbl));
        return true;
    }
    if (const auto zeros = ParseZeroPattern(format)) {
        const std::string text = fixed(zeros->decimals, false);
        const bool finite = integer || (single ? std::isfinite(*single) : std::isfinite(*dbl));
        // Padding would treat "NaN" or "Infinity" as integer digits, so "0000" would turn NaN into
        // "0NaN".
        out.append(finite ? PadIntegerPart(text, zeros->integerZeros) : text);
        return true;
    }
    const char letter = format.front();
    const std::string_view count = format.substr(1);
    if (letter == 'N' || letter == 'n' || letter == 'F' || letter == 'f') {
        const auto decimals = FormatCount(count, kDefaultDecimals);
        if (!decimals) return false;
        out.append(fixed(*decimals, letter == 'N' || letter == 'n'));
        return true;
    }
    // D applies to integers only; a float or double with "D2" falls through to the failure return.
    if ((letter == 'D' || letter == 'd') && integer) {
        const auto width = FormatCount(count, 0);
        if (!width) return false;
        out.append(FormatPadded(*integer, *width));
        return true;
    }
    return false;
}

std::string FormatWithArgs(std::string_view pattern, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(pattern.size() + 8 * args.size());
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        // Handled before '{' because a '}' met here closes nothing: placeholders consume their own
        // closing brace below. A lone one is logged and still written, and "}}" advances by two to
        // yield one brace.
        if (c == '}') {
            const bool doubled = i + 1 < pattern.size() && pattern[i + 1] == '}';
            if (!doubled) spdlog::error("Format: unmatched '}}' in \"{}\"", pattern);
            out.push_back('}');
            i += doubled ? 2 : 1;
            continue;
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        const std::size_t close = pattern.find('}', i + 1);
        if (close == std::string_view::npos) {
            spdlog::error("Format: unclosed '{{' in \"{}\"", pattern);
            // The rest of the pattern is copied as it stands, since without a closing brace no
            // later boundary can be told.
            out.append(pattern.substr(i));
            break;
        }
        const std::string_view placeholder = pattern.substr(i, close - i + 1);
        const std::string_view inner = pattern.substr(i + 1, close - i - 1);
        const std::size_t colon = inner.find(':');
        // Without a colon, find returns npos and substr takes the whole inner text as the index.
        const std::string_view indexText = inner.substr(0, colon);
        const std::string_view format =
            colon == std::string_view::npos ? std::string_view() : inner.substr(colon + 1);
        std::size_t index = 0;
        const auto parsed = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
        // The full text must be a number below args.size(), so "{}", "{ 0}" and "{-1}" fail.
        // Checking the range here is what allows args[index] below.
        const bool indexOk = !indexText.empty() && parsed.ec == std::errc() &&
                             parsed.ptr == indexText.data() + indexText.size() && index < args.size();
        // AppendTo writes nothing when it returns false, so the placeholder can be appended
        // without leaving half a value before it.
        if (!indexOk || !args[index].AppendTo(out, format)) {
            spdlog::error("Format: bad placeholder \"{}\" in \"{}\" ({} arguments)", placeholder, pattern,
                          args.size());
            out.append(placeholder);
        }
        i = close + 1;
    }
    return out;
}

}  // namespace engine::text
