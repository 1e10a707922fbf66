// The game's display number formats with invariant-culture meaning, and a small positional formatter.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace engine::text {

// Rounding in these formatters is half away from zero on the shortest decimal text of the value
// (so 2.675 with two decimals gives 2.68, as it reads). A value that rounds to zero has no minus sign.
// Non-finite values give "NaN", "Infinity", "-Infinity".

// "N0": integer with ',' between thousands, e.g. 1250.4 -> "1,250", -1250 -> "-1,250".
std::string FormatN0(double v);
std::string FormatN0(float v);
std::string FormatN0(int64_t v);
// "N<decimals>": thousands separators and a fixed number of decimals (0..99).
std::string FormatNumber(double v, int decimals);
std::string FormatNumber(float v, int decimals);

// "F<decimals>": fixed decimals (0..99) without separators, e.g. (2.5, 0) -> "3", (0.25, 1) -> "0.3".
std::string FormatFixed(double v, int decimals);
std::string FormatFixed(float v, int decimals);

// Integers of any width pick these instead of an ambiguous conversion to float or double.
template <std::integral T>
std::string FormatN0(T v) {
    return FormatN0(static_cast<int64_t>(v));
}
template <std::integral T>
std::string FormatNumber(T v, int decimals) {
    return FormatNumber(static_cast<double>(v), decimals);
}
template <std::integral T>
std::string FormatFixed(T v, int decimals) {
    return FormatFixed(static_cast<double>(v), decimals);
}

// "D<width>": at least `width` digits, zero-padded after the sign, e.g. (5, 2) -> "05", (-5, 2) -> "-05".
std::string FormatPadded(int64_t v, int width);

// "mm:ss" from a count of seconds: negatives (and NaN) count as 0, fractions are dropped, the minutes
// are the total minutes (4500 s -> "75:00", 43.5 s -> "00:43").
std::string FormatMinutesSeconds(double seconds);

// Short form of large counters: below 1000 the number itself, then the number divided by 1000,
// 1000000 or 1000000000 in shortest form followed by "K", "M" or "B" (2500 -> "2.5K", 3000 -> "3K").
std::string FormatCompact(double v);

// One argument of Format.
class FormatArg {
  public:
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T v)
        : value_(static_cast<int64_t>(v)) {}
    FormatArg(float v) : value_(v) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(std::string_view v) : value_(v) {}
    FormatArg(const std::string& v) : value_(std::string_view(v)) {}
    FormatArg(const char* v) : value_(std::string_view(v)) {}

    // The argument written with a .NET-style format: "" (default text), "N<n>", "F<n>", "D<n>" and the
    // zero patterns "0", "00", "0.0" (integer digits padded to the zeros before the point, decimals
    // after it). Returns false for a format it does not know, leaving `out` untouched.
    bool AppendTo(std::string& out, std::string_view format) const;

  private:
    std::variant<int64_t, float, double, std::string_view> value_;
};

// The pattern with each "{index}" or "{index:format}" replaced by that argument; "{{" and "}}" stand for
// braces. A bad placeholder (unknown index or format, unclosed brace) is logged and kept as written.
std::string FormatWithArgs(std::string_view pattern, std::span<const FormatArg> args);

// Format("{0:0}:{1:00}", 2, 5) -> "2:05". Arguments are read while the call runs, so string views stay valid.
template <typename... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return FormatWithArgs(pattern, list);
}

}  // namespace engine::text
