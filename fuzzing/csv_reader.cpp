// Fuzz target: table text -> rows -> the conversions the level, upgrade and NPC tables go through.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzing/fuzz_support.h"
#include "game/persistence/csv_reader.h"
#include "game/progression/player_level.h"
#include "game/progression/upgrade_item.h"

namespace {

using tavrin::CsvRow;
using tavrin::CsvValue;

// Looked up in each parsed row, whatever header the input has; a missing column makes Find return
// null.
const std::vector<std::string> kColumns = {
    "level",       "minExp",     "maxExp", "cost", "value",  "npcHealth", "xpOnKilled",
    "hpRegenRate", "swordSpeed", "Id",     "Type", "Target", "",          "cashOnKilled",
};

// ToText, AsInt and AsFloat run for every cell, whatever its type; the checks then depend on the
// type the parser chose.
void CheckCell(const CsvValue& cell) {
    const std::string text = cell.ToText();
    const auto asInt = cell.AsInt();
    const auto asFloat = cell.AsFloat();
    if (cell.IsInt()) {
        // An integer cell must convert to exactly its stored value and must be readable as a float
        // too.
        FUZZ_CHECK(asInt && *asInt == std::get<int32_t>(cell.Value()));
        FUZZ_CHECK(asFloat.has_value());
    }
    if (cell.IsFloat()) {
        const float value = std::get<float>(cell.Value());
        // No infinity or NaN may come out of the parser as a float cell.
        FUZZ_CHECK(std::isfinite(value));
        FUZZ_CHECK(asFloat && *asFloat == value);
        // The general text of a float is read back to the same float.
        FUZZ_CHECK(CsvValue(text).AsFloat() == value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavrin::fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The text is a view of the fuzzer's buffer, not a copy.
    const std::vector<CsvRow> rows = tavrin::CSVReader::Parse(tavrin::fuzz::AsText(data, size));
    for (const CsvRow& row : rows) {
        FUZZ_CHECK(row.size() > 0);
        for (const std::string& column : kColumns) {
            if (const CsvValue* cell = row.Find(column)) {
                CheckCell(*cell);
                // Access by column name must agree with the cell itself.
                FUZZ_CHECK(row.Text(column) == cell->ToText());
            }
            (void)row.Int(column);
            (void)row.Float(column);
        }
    }
    const tavrin::LevelTableResult levels = tavrin::ConvertLevelRows(rows);
    // Conversion is all or nothing: three rows give either three levels or a failed result with
    // none.
    FUZZ_CHECK(levels.ok() ? levels.rows.size() == rows.size() : levels.rows.empty());
    const std::vector<tavrin::UpgradeLevel> upgrades = tavrin::ParseUpgradeLevels("fuzz", rows);
    // Rows may be dropped here, but not added.
    FUZZ_CHECK(upgrades.size() <= rows.size());
    return 0;
}
