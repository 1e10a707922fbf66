// Cell text and typed access for table rows.
#include "game/persistence/csv_row.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/text/decimal_digits.h"
#include "engine/text/number.h"

namespace tavrin {
namespace {

// The general form of the platform the tables were written for: shortest round-trip digits, in
// fixed notation unless the decimal exponent is below -4 or at least max(digit count, 7).
std::string GeneralText(float v) {
    if (!std::isfinite(v)) return engine::text::FormatShortest(v);
    const engine::text::DecimalDigits d = engine::text::ShortestDigits(v);
    const int digitCount = static_cast<int>(d.digits.size());
    // Zero is tested first, so its exponent never matters. 1234567 has 7 digits and exponent 6, so
    // it stays fixed; 1E+07 has one digit and exponent 7, which is not below max(1, 7), so it goes
    // on to the exponent form.
    if (d.IsZero() || (d.exponent >= -4 && d.exponent < std::max(digitCount, 7))) return d.Fixed(-1, false);
    std::string out;
    if (d.negative) out.push_back('-');
    out.push_back(d.digits[0]);
    // 0.00001234 has digits "1234" and exponent -5: it becomes "1", then ".234", "E-", the padding
    // zero and "5", giving "1.234E-05". A single digit gets no point.
    if (digitCount > 1) {
        out.push_back('.');
        out.append(d.digits, 1);
    }
    out.append(d.exponent < 0 ? "E-" : "E+");
    const int magnitude = std::abs(d.exponent);
    if (magnitude < 10) out.push_back('0');
    char buffer[8];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr);
    return out;
}

}  // namespace

std::string CsvValue::ToText() const {
    if (const auto* i = std::get_if<int32_t>(&value_)) {
        // The longest int32, -2147483648, takes 11 characters. to_chars writes no terminator, so
        // the string is built from the end pointer.
        char buffer[12];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, *i).ptr;
        return std::string(buffer, end);
    }
    if (const auto* f = std::get_if<float>(&value_)) return GeneralText(*f);
    return std::get<std::string>(value_);
}

std::optional<int32_t> CsvValue::AsInt() const {
    if (const auto* i = std::get_if<int32_t>(&value_)) return *i;
    // A float cell goes through its text instead of a cast, so 100.0 reads as 100 while 3E+09
    // gives nullopt.
    return engine::text::ParseInt32(ToText());
}

std::optional<float> CsvValue::AsFloat() const {
    if (const auto* f = std::get_if<float>(&value_)) return *f;
    return engine::text::ParseFloat(ToText());
}

const CsvValue* CsvRow::Find(std::string_view column) const {
    const std::vector<std::string>& names = header_->names;
    // Runs backwards so the last duplicate wins, and starts at the cell count because a row may be
    // shorter than its header. For names a, b, a, "a" finds cell 2 in a full row but cell 0 in a
    // row of two. Counting j down to 1 keeps the unsigned index from wrapping.
    for (std::size_t j = cells_.size(); j > 0; --j) {
        if (names[j - 1] == column) return &cells_[j - 1];
    }
    return nullptr;
}

std::optional<std::string> CsvRow::Text(std::string_view column) const {
    const CsvValue* cell = Find(column);
    if (!cell) return std::nullopt;
    return cell->ToText();
}

std::optional<int32_t> CsvRow::Int(std::string_view column) const {
    const CsvValue* cell = Find(column);
    // Nullopt covers both a missing cell and one that does not parse; Contains tells them apart.
    return cell ? cell->AsInt() : std::nullopt;
}

std::optional<float> CsvRow::Float(std::string_view column) const {
    const CsvValue* cell = Find(column);
    return cell ? cell->AsFloat() : std::nullopt;
}

std::size_t CsvRow::size() const {
    const std::vector<std::string>& names = header_->names;
    std::size_t distinct = 0;
    for (std::size_t j = 0; j < cells_.size(); ++j) {
        bool seenBefore = false;
        // A name counts at its first position only, so a, b, a with three cells gives 2, matching
        // the names Find can resolve.
        for (std::size_t k = 0; k < j && !seenBefore; ++k) seenBefore = names[k] == names[j];
        if (!seenBefore) ++distinct;
    }
    return distinct;
}

}  // namespace tavrin
