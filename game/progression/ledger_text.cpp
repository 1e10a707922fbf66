// Number text of the profile's entries.
#include "game/progression/ledger_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/text/number.h"

namespace tavrin {

// Converts the profile's numbers to and from text. Sums and balances saturate instead of wrapping,
// and text that yields no finite number comes back as no value.
std::optional<int64_t> ParseBalance(std::string_view text) {
    return engine::text::ParseInt64(text);
}

int32_t ClampBalance(int64_t value) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value < lo ? lo : (value > hi ? hi : value));
}

int32_t AddBalances(int64_t stored, int64_t amount) {
    int64_t sum = 0;
    // Two numbers overflow only when they have the same sign, so the sign of amount tells which
    // end was passed.
    if (__builtin_add_overflow(stored, amount, &sum))
        sum = amount > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return ClampBalance(sum);
}

std::string BalanceText(int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
    // room. It writes no terminator, hence the end pointer.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::optional<double> ParseStatistic(std::string_view text) {
    auto value = engine::text::ParseDouble(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::string StatisticText(double value) {
    return engine::text::FormatShortest(value);
}

}  // namespace tavrin
