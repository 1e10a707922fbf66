// One row of the level table (health, damage, attack intervals, experience and rewards per level).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"
#include "game/persistence/csv_row.h"

namespace tavrin {

// Not saved with the profile; read from a CSV table or taken from the remote configuration. Member
// names are the CSV column names and the remote configuration's JSON member names.
struct PlayerLevel {
    int32_t level = 0;
    int32_t minExp = 0;
    int32_t maxExp = 0;
    float playerHpAtThisLevel = 0.0f;
    float playerHpAtThisLevelShip = 0.0f;
    float hpRegenRate = 0.0f;  // a whole number in the table
    int32_t coinsRewardUponLevelUp = 0;
    int32_t coinsRewardUponLevelUpRV = 0;
    int32_t gemsRewardUponLevelUp = 0;
    int32_t gemsRewardUponLevelUpRv = 0;
    float swordBaseDamage = 0.0f;
    float swordSpeed = 0.0f;
    float gunBaseDamage = 0.0f;
    float gunSpeed = 0.0f;
    float shipCannonBaseDamage = 0.0f;
    float shipCannonSpeed = 0.0f;

    void Fields(engine::FieldVisitor& v) {
        v("level", level);
        v("minExp", minExp);
        v("maxExp", maxExp);
        v("playerHpAtThisLevel", playerHpAtThisLevel);
        v("playerHpAtThisLevelShip", playerHpAtThisLevelShip);
        v("hpRegenRate", hpRegenRate);
        v("coinsRewardUponLevelUp", coinsRewardUponLevelUp);
        v("coinsRewardUponLevelUpRV", coinsRewardUponLevelUpRV);
        v("gemsRewardUponLevelUp", gemsRewardUponLevelUp);
        v("gemsRewardUponLevelUpRv", gemsRewardUponLevelUpRv);
        v("swordBaseDamage", swordBaseDamage);
        v("swordSpeed", swordSpeed);
        v("gunBaseDamage", gunBaseDamage);
        v("gunSpeed", gunSpeed);
        v("shipCannonBaseDamage", shipCannonBaseDamage);
        v("shipCannonSpeed", shipCannonSpeed);
    }

    bool operator==(const PlayerLevel&) const = default;
};

// The outcome of converting table rows: the rows, or the first problem found.
struct LevelTableResult {
    std::vector<PlayerLevel> rows;
    std::string error;  // "row 3 (level 3), column \"hpRegenRate\": ..." when not ok

    bool ok() const { return error.empty(); }
};

// Converts every row, in file order. Each row must carry all sixteen columns; integer columns (and
// "hpRegenRate") must hold a whole 32-bit number, float columns a decimal number. The first row that
// breaks this stops the conversion: there are no fallback values, and the rows converted so far are
// dropped. Rows are numbered from 1, the header not counted.
LevelTableResult ConvertLevelRows(const std::vector<CsvRow>& csvRows);

// The first row with this level (linear search), or null.
const PlayerLevel* FindLevelRow(const std::vector<PlayerLevel>& table, int32_t level);

}  // namespace tavrin
