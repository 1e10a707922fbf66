// One row of a comma-separated table: cells by column name, each an integer, a float or text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrin {

class CsvValue {
  public:
    CsvValue() = default;
    explicit CsvValue(int32_t value) : value_(value) {}
    explicit CsvValue(float value) : value_(value) {}
    explicit CsvValue(std::string value) : value_(std::move(value)) {}

    bool IsInt() const { return std::holds_alternative<int32_t>(value_); }
    bool IsFloat() const { return std::holds_alternative<float>(value_); }
    bool IsText() const { return std::holds_alternative<std::string>(value_); }
    const std::variant<int32_t, float, std::string>& Value() const { return value_; }

    // The text a consumer parses: integers in decimal, text as is, floats in the general form of the
    // tables' origin: shortest round-trip digits without a ".0" suffix (100.0 gives "100", so integer
    // columns read back as integers), in exponent form below 1E-04 and from 1E+07 on unless the
    // digits need the places (12345678 stays). Whole numbers beyond 32 bits were stored as floats and
    // so come back in exponent form ("3E+09", "2.1474836E+09"), which no longer parses as an int32.
    std::string ToText() const;
    // ToText parsed as the wanted type, the way every consumer reads a cell.
    std::optional<int32_t> AsInt() const;
    std::optional<float> AsFloat() const;

    bool operator==(const CsvValue&) const = default;

  private:
    std::variant<int32_t, float, std::string> value_{std::string()};
};

// The column names of a table, shared by all of its rows.
struct CsvHeader {
    std::vector<std::string> names;
};

class CsvRow {
  public:
    CsvRow(std::shared_ptr<const CsvHeader> header, std::vector<CsvValue> cells)
        : header_(std::move(header)), cells_(std::move(cells)) {}

    // The cell of the column, or null when the row has none. With duplicate column names the last
    // column the row reaches wins.
    const CsvValue* Find(std::string_view column) const;
    bool Contains(std::string_view column) const { return Find(column) != nullptr; }
    std::optional<std::string> Text(std::string_view column) const;
    std::optional<int32_t> Int(std::string_view column) const;
    std::optional<float> Float(std::string_view column) const;
    // How many distinct column names the row has a cell for.
    std::size_t size() const;

  private:
    std::shared_ptr<const CsvHeader> header_;
    std::vector<CsvValue> cells_;  // cell j belongs to header_->names[j]; never more cells than names
};

}  // namespace tavrin
