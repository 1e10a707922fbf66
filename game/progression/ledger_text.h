// Number text of the profile's entries: balances as decimal integers, statistics as shortest real text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// A balance's text read as a 64-bit integer (surrounding spaces allowed); nullopt for anything else
// ("", "abc", "1.5", "12x"). Locale-free.
std::optional<int64_t> ParseBalance(std::string_view text);
// Saturates at the 32-bit range that balances are kept in.
int32_t ClampBalance(int64_t value);
// stored + amount in 64 bits, saturated at the 32-bit range (never wraps).
int32_t AddBalances(int64_t stored, int64_t amount);
// Decimal text, e.g. "1250", "-6".
std::string BalanceText(int64_t value);

// A statistic's text read as a double ('.' is the decimal point, exponents allowed, surrounding spaces
// allowed); nullopt for anything else, including NaN and Infinity texts.
std::optional<double> ParseStatistic(std::string_view text);
// The shortest text that reads back to the same double ("250", "16777217", "0.5", "1E+15").
std::string StatisticText(double value);

}  // namespace tavrin
