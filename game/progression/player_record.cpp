// Repairs of a player record read from storage.
#include "game/progression/player_record.h"

#include <algorithm>

namespace tavrin {

namespace {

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
    changed |= DropNulls(player.inventory.items);
    changed |= DropNulls(player.attributes.values);
    changed |= DropNulls(player.allies.allies);
    return changed;
}

}  // namespace tavrin
