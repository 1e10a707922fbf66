// The saved player record and its nested records, serialised by field name in declaration order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"
#include "game/core/area.h"

namespace tavrin {

// Inventory keys of the balances, and the statistics' attribute keys.
namespace profile_keys {
inline constexpr std::string_view kCash = "cash";
inline constexpr std::string_view kSkulls = "skulls";
inline constexpr std::string_view kGems = "gems";
inline constexpr std::string_view kChestT0 = "chest_T0";
inline constexpr std::string_view kChestT1 = "chest_T1";
inline constexpr std::string_view kChestT2 = "chest_T2";
inline constexpr std::string_view kChestT3 = "chest_T3";
inline constexpr std::string_view kStatTotalKills = "stat_totalKills";
inline constexpr std::string_view kStatTotalDied = "stat_totalDied";
inline constexpr std::string_view kStatLevelUps = "stat_levelUps";
inline constexpr std::string_view kStatTotalEarned = "stat_totalEarned";
inline constexpr std::string_view kStatQuestCompleted = "stat_questCompleted";
inline constexpr std::string_view kStatTotalSpend = "stat_totalSpend";
// "stat_" + the area's name + "_timeSpent", e.g. "stat_Area2_timeSpent".
inline std::string StatTimeSpent(Area area) {
    return "stat_" + std::string(AreaName(area)) + "_timeSpent";
}
}  // namespace profile_keys

// A key/value text pair: a balance, a statistic, an upgrade level or a flag. Numbers are decimal text.
// Callers keep entries for a long time and change `value` in place, so entries live behind shared_ptr:
// growing a list never moves them, and removal is by identity.
struct AttributeData {
    std::string key;
    std::string value;
    std::optional<std::string> name;  // never set by the game; written as null

    void Fields(engine::FieldVisitor& v) {
        v("key", key);
        v("value", value);
        v("name", name);
    }
};

using AttributeEntry = std::shared_ptr<AttributeData>;

// Currency and chest balances ("cash", "gems", "skulls", "chest_T0" ... "chest_T3").
struct PlayerInventory {
    std::vector<AttributeEntry> items;

    void Fields(engine::FieldVisitor& v) { v("items", items); }
};

// Statistics ("stat_..."), upgrade levels by item id and per-feature flags.
struct PlayerAtrributes {
    std::vector<AttributeEntry> values;

    void Fields(engine::FieldVisitor& v) { v("values", values); }
};

// One hired ally and its health.
struct AlliesData {
    std::string allyNpcId;
    std::string uniqueAllyId;
    float hp = 0.0f;

    void Fields(engine::FieldVisitor& v) {
        v("allyNpcId", allyNpcId);
        v("uniqueAllyId", uniqueAllyId);
        v("hp", hp);
    }
};

struct Allies {
    std::vector<std::shared_ptr<AlliesData>> allies;

    void Fields(engine::FieldVisitor& v) { v("allies", allies); }
};

// The three on/off settings; a new record has all of them on.
struct GameSettings {
    bool isHapticOn = true;
    bool isMusicOn = true;
    bool isSFX = true;

    void Fields(engine::FieldVisitor& v) {
        v("isHapticOn", isHapticOn);
        v("isMusicOn", isMusicOn);
        v("isSFX", isSFX);
    }
};

// The one persistent record of the player. The defaults are a usable starting record (level 1, empty
// containers, all settings on). The containers are plain members, never null: a stored null or missing
// container reads as an empty one, and a saved record always writes all three.
struct Player {
    std::optional<std::string> playerId;
    std::optional<std::string> playerName;
    int32_t playerLevel = 1;
    int32_t playerExp = 0;
    bool hasUsedPowerModeRvFree = false;
    PlayerInventory inventory;
    PlayerAtrributes attributes;
    Area lastVisitedArea = Area::Area1;
    Allies allies;
    std::string activeHumanSkin = "default";
    std::string activeShipSkin = "defaultShip";
    GameSettings gameSettings;

    void Fields(engine::FieldVisitor& v) {
        v("playerId", playerId);
        v("playerName", playerName);
        v("playerLevel", playerLevel);
        v("playerExp", playerExp);
        v("hasUsedPowerModeRvFree", hasUsedPowerModeRvFree);
        v("inventory", inventory);
        v("attributes", attributes);
        v("lastVisitedArea", lastVisitedArea);
        v("allies", allies);
        v("activeHumanSkin", activeHumanSkin);
        v("activeShipSkin", activeShipSkin);
        v("gameSettings", gameSettings);
    }
};

// Makes a record read from storage safe to use, without saving it: empty skin ids get their defaults
// ("default", "defaultShip"), and null entries inside the lists are dropped. Returns whether anything
// was changed.
bool RepairLoadedPlayer(Player& player);

// Limits on the lists of a record read from storage; a longer list makes the record unreadable.
inline constexpr std::size_t kMaxStoredEntries = 10000;  // inventory items, attribute values
inline constexpr std::size_t kMaxStoredAllies = 100;

// Checks a record read from storage under `key` (after RepairLoadedPlayer), without saving it. Returns why the record
// cannot be used (a balance or statistic whose text is not a number, a list longer than the limits
// above); empty when it can. Absurd numbers are clamped, each with a log line naming the field, the
// stored value and the one used: negative balances and statistics to 0, balances above the 32-bit
// range to its top, a level below 1 to 1, negative experience to 0, an unknown last visited area to
// Area1, non-finite or negative ally health to 0.
std::string CheckLoadedPlayer(Player& player, std::string_view key = "playerProfile");

}  // namespace tavrin
