// Table parsing with a single pass per line: quote counting stands in for the lookahead pattern
// "a comma followed by an even number of quotes", which backtracking regex engines run recursively.
#include "game/persistence/csv_reader.h"

#include <algorithm>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/text/number.h"
#include "engine/text/resources.h"

namespace tavrin {
namespace {

// Parse cuts the text into lines, splits each at its separating commas and turns the pieces into
// typed values, with one header shared by all rows. The pieces are views into the text until
// ToCell converts them, so the text must stay alive during the parse. TryRead feeds it a loaded
// resource, and Read turns a missing one into an empty list.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Cuts the next line off text; CR LF and LF CR count as one break. False when no break followed.
bool NextLine(std::string_view& text, std::string_view& line) {
    // Quotes are not looked at here, so a line break inside a quoted cell still ends the line.
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        line = text;
        text = {};
        return false;
    }
    line = text.substr(0, end);
    const char first = text[end];
    // Only two different characters form a pair; "\n\n" is two breaks with an empty line between
    // them.
    const bool pair = end + 1 < text.size() && text[end + 1] == (first == '\r' ? '\n' : '\r');
    text.remove_prefix(end + (pair ? 2 : 1));
    return true;
}

// In a,"b,c",d the commas have 2, 1 and 0 quotes after them, so only the middle one stays inside
// its cell. An empty line gives one empty cell, which Parse skips.
void SplitCells(std::string_view line, std::vector<std::string_view>& cells) {
    cells.clear();
    std::size_t quotesAfter = static_cast<std::size_t>(std::count(line.begin(), line.end(), '"'));
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            --quotesAfter;
        } else if (line[i] == ',' && quotesAfter % 2 == 0) {
            cells.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    cells.push_back(line.substr(start));
}

CsvValue ToCell(std::string_view raw, std::string& scratch) {
    while (!raw.empty() && raw.front() == '"') raw.remove_prefix(1);
    while (!raw.empty() && raw.back() == '"') raw.remove_suffix(1);
    if (raw.find('\\') != std::string_view::npos) {
        scratch.clear();
        for (const char c : raw) {
            if (c != '\\') scratch.push_back(c);
        }
        // raw now points into scratch, so it must be converted before the next call clears the
        // buffer.
        raw = scratch;
    }
    // Integers are tried first because the float parser would accept them too; 3000000000 exceeds
    // int32 and becomes a float. Quotes are already gone, so "12" in quotes is a number as well.
    if (const auto integer = engine::text::ParseInt32(raw)) return CsvValue(*integer);
    if (const auto real = engine::text::ParseFloat(raw)) return CsvValue(*real);
    return CsvValue(std::string(raw));
}

}  // namespace

std::vector<CsvRow> CSVReader::Read(std::string_view file) {
    auto rows = TryRead(file);
    return rows ? std::move(*rows) : std::vector<CsvRow>();
}

std::optional<std::vector<CsvRow>> CSVReader::TryRead(std::string_view file) {
    const auto text = engine::text::Resources::LoadText(file);
    if (!text) {
        spdlog::error("CSVReader: table resource \"{}\" is missing", file);
        return std::nullopt;
    }
    return Parse(*text);
}

std::vector<CsvRow> CSVReader::Parse(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::string_view line;
    // A header line without a break after it means there are no rows.
    if (!NextLine(text, line)) return {};

    std::vector<std::string_view> cells;
    SplitCells(line, cells);
    auto header = std::make_shared<CsvHeader>();
    header->names.assign(cells.begin(), cells.end());
    const std::size_t columns = header->names.size();

    std::vector<CsvRow> rows;
    rows.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::string scratch;
    bool more = true;
    // The last line is handled even without a closing break; after a closing break it is empty and
    // gets skipped.
    while (more) {
        more = NextLine(text, line);
        SplitCells(line, cells);
        if (cells.empty() || cells.front().empty()) continue;
        const std::size_t count = std::min(columns, cells.size());
        std::vector<CsvValue> values;
        values.reserve(count);
        for (std::size_t j = 0; j < count; ++j) values.push_back(ToCell(cells[j], scratch));
        rows.emplace_back(header, std::move(values));
    }
    return rows;
}

}  // namespace tavrin
