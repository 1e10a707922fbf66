/*
 * Switches the objects that show an upgrade's level on a character and passes area rewards on for
 * display. Both end in shared hooks, which are tested before each call because they may be unset.
 */
#include "game/progression/upgrade_player_items.h"

#include <spdlog/spdlog.h>

#include "engine/core/game_object.h"

namespace tavrin {

void PlayerItems::VisitFields(engine::FieldVisitor& v) {
    v("visualUpgrades", visualUpgrades);
    v("weaponUpgrades", weaponUpgrades);
    v("areaCompletedReward", areaCompletedReward);
}

PlayerItemsHooks& PlayerItems::Hooks() {
    static PlayerItemsHooks hooks;
    return hooks;
}

void PlayerItems::EnableAtIndex(int32_t index, const std::vector<VisualUpgrade>& list, bool /*isWeapons*/) {
    // Everything goes off before the chosen entry goes on, so an object listed under several
    // levels still ends up active.
    for (const VisualUpgrade& entry : list)
        for (const auto& object : entry.gameObjectsToEnable)
            if (engine::GameObject* go = object.Get()) go->SetActive(false);

    const VisualUpgrade* chosen = nullptr;
    // The index is a position in the list, not a match on entry.level; only the fallback searches
    // by level. A negative or too large index takes the fallback.
    if (index >= 0 && static_cast<size_t>(index) < list.size()) {
        chosen = &list[static_cast<size_t>(index)];
    } else {
        for (const VisualUpgrade& entry : list) {
            if (entry.level == kFallbackLevel) {
                chosen = &entry;
                break;
            }
        }
        if (!chosen && !list.empty())
            spdlog::warn("PlayerItems: no visual upgrade for level {} and none of level {}; all switched off",
                         index, kFallbackLevel);
    }
    if (chosen)
        for (const auto& object : chosen->gameObjectsToEnable)
            if (engine::GameObject* go = object.Get()) go->SetActive(true);

    // Runs on every call, even when no entry was chosen.
    if (Hooks().reactivateMinigamePig) Hooks().reactivateMinigamePig();
}

void PlayerItems::ShowClaimRewardWithReward(const AreaCompletedReward& acr) {
    if (!Hooks().showAreaCompletedReward) {
        spdlog::warn("PlayerItems: no canvas manager to show the area reward of {}", acr.areaName);
        return;
    }
    Hooks().showAreaCompletedReward(acr.areaName + " is safe!", acr.descriptionReward, acr.rewardSprite);
}

}  // namespace tavrin
