/*
 * Finds rows in an upgrade's level table and turns raw text into the numbers those lookups work
 * on. Table rows are checked and scaled once while loading, so later code can use the values
 * directly, and a bought level is range-checked before it serves as a lookup key.
 */
#include "game/progression/upgrade_item.h"

#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>

#include "game/progression/ledger_text.h"

namespace tavrin {

UpgradeLevel* UpgradeItem::FindLevel(int32_t lvl) {
    for (UpgradeLevel& row : upgradeLevels)
        if (row.level == lvl) return &row;
    return nullptr;
}

const UpgradeLevel* UpgradeItem::FindLevel(int32_t lvl) const {
    for (const UpgradeLevel& row : upgradeLevels)
        if (row.level == lvl) return &row;
    return nullptr;
}

const UpgradeLevel* UpgradeItem::ApplicableLevel(int32_t n) const {
    const UpgradeLevel* best = nullptr;
    // Rows may come in any order. The strict comparison keeps the first of two rows with the same
    // level, as FindLevel does.
    for (const UpgradeLevel& row : upgradeLevels)
        if (row.level <= n && (!best || row.level > best->level)) best = &row;
    return best;
}

std::vector<UpgradeLevel> ParseUpgradeLevels(std::string_view source, const std::vector<CsvRow>& rows) {
    std::vector<UpgradeLevel> out;
    out.reserve(rows.size());
    int rowNumber = 0;
    for (const CsvRow& row : rows) {
        // Counted before the checks, so skipped rows still count and the logged number matches the
        // row's position, starting at 1.
        ++rowNumber;
        const std::optional<int32_t> level = row.Int("level");
        const std::optional<int32_t> cost = row.Int("cost");
        const std::optional<float> value = row.Float("value");
        if (!level || !cost || !value || !std::isfinite(*value)) {
            spdlog::error(
                "Upgrade table {}: row {} needs whole \"level\" and \"cost\" and a number \"value\"; "
                "skipped",
                source, rowNumber);
            continue;
        }
        UpgradeLevel ul;
        ul.level = *level;
        ul.cost = *cost;
        // A table value of 1250 becomes a multiplier of 1.25.
        ul.value = *value / 1000.0f;
        out.push_back(ul);
    }
    return out;
}

bool ParseBoughtLevel(std::string_view text, int32_t& out) {
    const std::optional<int64_t> parsed = ParseBalance(text);
    // Checked in 64 bits before narrowing; on failure out keeps its previous value.
    if (!parsed || *parsed < 0 || *parsed > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(*parsed);
    return true;
}

}  // namespace tavrin
