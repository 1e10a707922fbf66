// The upgrade catalogue's records: one buyable level, one upgrade with its level table, and the list of
// upgrades one shop station sells. Shared by the upgrade database, the shop's offer rows and the shop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"
#include "game/persistence/csv_row.h"

namespace tavrin {

// The upgrade ids; each is also the profile attribute key of the upgrade's bought level.
namespace upgrade_ids {
inline constexpr std::string_view kMovementSpeed = "movementSpeedIncrease";
inline constexpr std::string_view kDamage = "damage";
inline constexpr std::string_view kHealthRegen = "playerHealthRegen";
// The hero's maximum health (maximum = level-table health x value).
inline constexpr std::string_view kMaxHealth = "playerMaxHealth";
inline constexpr std::string_view kShipSpeed = "shipSpeedIncrease";
inline constexpr std::string_view kShipDamage = "shipDamage";
inline constexpr std::string_view kShipHealthRegen = "shipHealthRegen";
}  // namespace upgrade_ids

// One row of an upgrade's level table.
struct UpgradeLevel {
    int32_t level = 0;
    int32_t cost = 0;    // cash price of reaching this level
    float value = 1.0f;  // the effect value (the table holds it x 1000)
    bool isRv = false;   // set when the offer is shown: the balance is below cost, a video buys it

    void Fields(engine::FieldVisitor& v) {
        v("level", level);
        v("cost", cost);
        v("value", value);
        v("isRv", isRv);
    }
};

struct UpgradeItem {
    std::string displayName;
    std::string shopItemId;                   // also the attribute key of its bought level
    int32_t maxLimitLevel = 0;                // not read
    std::string itemImage;                    // sprite of the row's icon
    std::string iconText;                     // short mark drawn on the icon ("ATK"); may be empty
    std::string csvFileName;                  // text resource of the level table (assets/tables/NAME.csv)
    std::vector<UpgradeLevel> upgradeLevels;  // filled from the table when the database starts

    void Fields(engine::FieldVisitor& v) {
        v("displayName", displayName);
        v("shopItemId", shopItemId);
        v("maxLimitLevel", maxLimitLevel);
        v("itemImage", itemImage);
        v("iconText", iconText);
        v("csvFileName", csvFileName);
        v("upgradeLevels", upgradeLevels);
    }

    // The first row with exactly that level, or null.
    UpgradeLevel* FindLevel(int32_t lvl);
    const UpgradeLevel* FindLevel(int32_t lvl) const;
    // The row whose effect holds at bought level n: the one with the highest level <= n (a table that
    // lost rows after purchases keeps its best remaining row); null when every row is above n.
    const UpgradeLevel* ApplicableLevel(int32_t n) const;
};

using UpgradeItemPtr = std::shared_ptr<UpgradeItem>;

// The catalogue of one shop station.
struct PoiItems {
    std::string poiId;  // the station's uniquePoiId
    std::vector<UpgradeItemPtr> items;

    void Fields(engine::FieldVisitor& v) {
        v("poiId", poiId);
        v("items", items);
    }
};

// Parses a level table's text into rows: columns "level" and "cost" (integers) and "value" (a number,
// divided by 1000), in file order. A row with a missing or non-numeric cell is logged with `source` and
// its row number and skipped.
std::vector<UpgradeLevel> ParseUpgradeLevels(std::string_view source, const std::vector<CsvRow>& rows);

// A bought level's attribute text (decimal integer, surrounding spaces allowed) as a level >= 0; false
// for empty, unreadable or negative text.
bool ParseBoughtLevel(std::string_view text, int32_t& out);

}  // namespace tavrin
