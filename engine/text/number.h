// Locale-free number text: the one place numbers become text and text becomes numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::text {

// Shortest text that reads back to the same value. Fixed notation for decimal exponents -5..14,
// otherwise "dE+XX"/"dE-XX" (sign always, at least two exponent digits), e.g. 1E+20, 1.5E-07.
// Non-finite values give "NaN", "Infinity", "-Infinity".
std::string FormatShortest(float v);
std::string FormatShortest(double v);

// FormatShortest plus ".0" when the text would look like an integer (100 -> "100.0", 1E+20 stays).
std::string FormatFloatJson(float v);

// Strict parsers: optional surrounding ASCII spaces/tabs when allowSpaces, nothing else around the number.
std::optional<int32_t> ParseInt32(std::string_view s, bool allowSpaces = true);
std::optional<int64_t> ParseInt64(std::string_view s, bool allowSpaces = true);
// [sign]digits[.digits][(e|E)[sign]digits], also ".5" and "5."; rejects NaN, Infinity and hex.
std::optional<float> ParseFloat(std::string_view s, bool allowSpaces = true);
std::optional<double> ParseDouble(std::string_view s, bool allowSpaces = true);

}  // namespace engine::text
