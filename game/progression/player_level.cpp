// Conversion of level-table rows into PlayerLevel values.
#include "game/progression/player_level.h"

#include <array>
#include <cmath>

namespace tavrin {

namespace {

// Says how a cell is parsed and which kind of member receives it. WholeFloat is the mixed case:
// the text must be a whole number, but the member is a float.
enum class Cell { Int, Float, WholeFloat };

// Exactly one of the two member pointers is set, and the cell kind tells ConvertLevelRows which
// one to use; writing through the null one would be undefined behaviour.
struct Column {
    const char* name;
    Cell cell;
    int32_t PlayerLevel::*intMember;
    float PlayerLevel::*floatMember;
};

constexpr Column IntColumn(const char* name, int32_t PlayerLevel::*m) {
    return {name, Cell::Int, m, nullptr};
}
constexpr Column FloatColumn(const char* name, float PlayerLevel::*m) {
    return {name, Cell::Float, nullptr, m};
}

// Within a row the cells are checked in this order, so it decides which problem is reported first.
// The array size must match the list: with too few entries the rest would be zeroed, with a null
// name passed to the lookup.
const std::array<Column, 16> kColumns = {
    IntColumn("level", &PlayerLevel::level),
    IntColumn("minExp", &PlayerLevel::minExp),
    IntColumn("maxExp", &PlayerLevel::maxExp),
    FloatColumn("playerHpAtThisLevel", &PlayerLevel::playerHpAtThisLevel),
    FloatColumn("playerHpAtThisLevelShip", &PlayerLevel::playerHpAtThisLevelShip),
    Column{"hpRegenRate", Cell::WholeFloat, nullptr, &PlayerLevel::hpRegenRate},
    IntColumn("coinsRewardUponLevelUp", &PlayerLevel::coinsRewardUponLevelUp),
    IntColumn("coinsRewardUponLevelUpRV", &PlayerLevel::coinsRewardUponLevelUpRV),
    IntColumn("gemsRewardUponLevelUp", &PlayerLevel::gemsRewardUponLevelUp),
    IntColumn("gemsRewardUponLevelUpRv", &PlayerLevel::gemsRewardUponLevelUpRv),
    FloatColumn("swordBaseDamage", &PlayerLevel::swordBaseDamage),
    FloatColumn("swordSpeed", &PlayerLevel::swordSpeed),
    FloatColumn("gunBaseDamage", &PlayerLevel::gunBaseDamage),
    FloatColumn("gunSpeed", &PlayerLevel::gunSpeed),
    FloatColumn("shipCannonBaseDamage", &PlayerLevel::shipCannonBaseDamage),
    FloatColumn("shipCannonSpeed", &PlayerLevel::shipCannonSpeed),
};

// Adds the level only when that cell itself parses, so a broken "level" cell still gives a usable
// position: "row 3, column ..." instead of "row 3 (level 3), column ...".
std::string Where(size_t rowNumber, const CsvRow& row, const char* column) {
    std::string where = "row " + std::to_string(rowNumber);
    if (auto level = row.Int("level")) where += " (level " + std::to_string(*level) + ")";
    return where + ", column \"" + column + "\"";
}

}  // namespace

LevelTableResult ConvertLevelRows(const std::vector<CsvRow>& csvRows) {
    LevelTableResult result;
    // An empty table counts as a failure, so a caller never replaces its levels with nothing.
    if (csvRows.empty()) {
        result.error = "the table has no rows";
        return result;
    }
    result.rows.reserve(csvRows.size());
    for (size_t i = 0; i < csvRows.size(); ++i) {
        const CsvRow& row = csvRows[i];
        PlayerLevel level;
        for (const Column& column : kColumns) {
            const CsvValue* cell = row.Find(column.name);
            if (!cell) {
                result.error = Where(i + 1, row, column.name) + ": missing";
                result.rows.clear();
                return result;
            }
            bool ok = true;
            if (column.cell == Cell::Float) {
                const auto value = cell->AsFloat();
                // Infinity and NaN are floats too, but they would spread through every health or
                // damage sum, so they are refused like text that is no number.
                ok = value.has_value() && std::isfinite(*value);
                if (ok) level.*column.floatMember = *value;
            } else {
                // Int and WholeFloat share the integer parse, which is what makes a fraction in
                // "hpRegenRate" an error; they differ only in the member written.
                const auto value = cell->AsInt();
                ok = value.has_value();
                if (ok && column.cell == Cell::Int) level.*column.intMember = *value;
                if (ok && column.cell == Cell::WholeFloat)
                    level.*column.floatMember = static_cast<float>(*value);
            }
            if (!ok) {
                const char* wanted = column.cell == Cell::Float ? "a number" : "a whole 32-bit number";
                result.error =
                    Where(i + 1, row, column.name) + ": \"" + cell->ToText() + "\" is not " + wanted;
                // Rows converted before the bad one are dropped, so a result with an error never
                // carries half a table.
                result.rows.clear();
                return result;
            }
        }
        result.rows.push_back(level);
    }
    return result;
}

// Levels need not be sorted or contiguous; with duplicates the earliest row wins. The pointer
// refers into the table and is invalid once the vector is reassigned or reallocated.
const PlayerLevel* FindLevelRow(const std::vector<PlayerLevel>& table, int32_t level) {
    for (const PlayerLevel& row : table)
        if (row.level == level) return &row;
    return nullptr;
}

}  // namespace tavrin
