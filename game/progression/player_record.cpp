// Repairs of a player record read from storage.
#include "game/progression/player_record.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>

#include "game/progression/ledger_text.h"

namespace tavrin {

namespace {

// Closes the gaps without reordering the surviving entries, which matters because lookups by key
// take the first match. The size difference tells whether anything was dropped.
template <class T>
bool DropNulls(std::vector<std::shared_ptr<T>>& list) {
    const auto before = list.size();
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    return list.size() != before;
}

}  // namespace

bool RepairLoadedPlayer(Player& player) {
    bool changed = false;
    if (player.activeHumanSkin.empty()) {
        player.activeHumanSkin = "default";
        changed = true;
    }
    if (player.activeShipSkin.empty()) {
        player.activeShipSkin = "defaultShip";
        changed = true;
    }
    // The |= operator evaluates its right side even when changed is already true, so all three
    // lists are cleaned; a short-circuiting || would skip the later ones. CheckLoadedPlayer
    // dereferences the entries without a null test and relies on this.
    changed |= DropNulls(player.inventory.items);
    changed |= DropNulls(player.attributes.values);
    changed |= DropNulls(player.allies.allies);
    return changed;
}

namespace {

// Inventory entries under these keys must hold whole numbers; entries with other keys pass
// CheckLoadedPlayer unparsed.
constexpr std::array<std::string_view, 7> kBalanceKeys = {
    profile_keys::kCash,    profile_keys::kSkulls,  profile_keys::kGems,    profile_keys::kChestT0,
    profile_keys::kChestT1, profile_keys::kChestT2, profile_keys::kChestT3};

bool IsBalanceKey(std::string_view key) {
    return std::find(kBalanceKeys.begin(), kBalanceKeys.end(), key) != kBalanceKeys.end();
}

void LogClamp(std::string_view key, std::string_view field, std::string_view stored, std::string_view used) {
    spdlog::warn("Stored record \"{}\": the {} is {}, which is not kept; {} is used instead", key, field, stored,
                 used);
}

}  // namespace

// Unparsable text ends the check at once with a reason, while out-of-range numbers are corrected
// in place and the check goes on. Corrections made before a refusal stay in the record, so a
// refused one may be partly changed.
std::string CheckLoadedPlayer(Player& player, std::string_view key) {
    // The list sizes are tested before any entry is read; a list of exactly the limit still
    // passes.
    if (player.inventory.items.size() > kMaxStoredEntries)
        return fmt::format("the inventory holds {} entries, more than {}", player.inventory.items.size(),
                           kMaxStoredEntries);
    if (player.attributes.values.size() > kMaxStoredEntries)
        return fmt::format("the attributes hold {} entries, more than {}", player.attributes.values.size(),
                           kMaxStoredEntries);
    if (player.allies.allies.size() > kMaxStoredAllies)
        return fmt::format("{} allies are stored, more than {}", player.allies.allies.size(), kMaxStoredAllies);

    for (const AttributeEntry& entry : player.inventory.items) {
        if (!IsBalanceKey(entry->key)) continue;
        const std::optional<int64_t> stored = ParseBalance(entry->value);
        if (!stored) return "inventory entry \"" + entry->key + "\" holds \"" + entry->value + "\", not a whole number";
        // For example, "-5" becomes 0 and "3000000000" becomes 2147483647. The comparison is
        // between numbers, so text whose value is in range stays exactly as stored.
        const int64_t used = std::max<int64_t>(0, ClampBalance(*stored));
        if (used != *stored) {
            LogClamp(key, "balance \"" + entry->key + "\"", entry->value, BalanceText(used));
            entry->value = BalanceText(used);
        }
    }
    for (const AttributeEntry& entry : player.attributes.values) {
        // Upgrade levels and flags share this list and are skipped, as their text need not be a
        // number.
        if (!entry->key.starts_with("stat_")) continue;
        const std::optional<double> stored = ParseStatistic(entry->value);
        if (!stored) return "statistic \"" + entry->key + "\" holds \"" + entry->value + "\", not a number";
        if (*stored < 0) {
            LogClamp(key, "statistic \"" + entry->key + "\"", entry->value, "0");
            entry->value = "0";
        }
    }
    if (player.playerLevel < 1) {
        LogClamp(key, "playerLevel", BalanceText(player.playerLevel), "1");
        player.playerLevel = 1;
    }
    if (player.playerExp < 0) {
        LogClamp(key, "playerExp", BalanceText(player.playerExp), "0");
        player.playerExp = 0;
    }
    // An empty name marks a stored value that matches no known area.
    if (AreaName(player.lastVisitedArea).empty()) {
        LogClamp(key, "lastVisitedArea", BalanceText(static_cast<int32_t>(player.lastVisitedArea)), "Area1");
        player.lastVisitedArea = Area::Area1;
    }
    for (const auto& ally : player.allies.allies) {
        // Positive infinity would pass the sign test alone, hence the finiteness test.
        if (std::isfinite(ally->hp) && ally->hp >= 0) continue;
        LogClamp(key, "health of ally \"" + ally->uniqueAllyId + "\"", fmt::format("{}", ally->hp), "0");
        ally->hp = 0;
    }
    return {};
}

}  // namespace tavrin
