// PlayerItems: the visual upgrade objects on the player controller (outfit pieces per speed level, weapon
// looks per damage level) and the area-completed rewards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/core/area.h"

namespace engine {
class GameObject;
}

namespace tavrin {

struct VisualUpgrade {
    int32_t level = 0;
    std::vector<engine::Ref<engine::GameObject>> gameObjectsToEnable;

    void Fields(engine::FieldVisitor& v) {
        v("level", level);
        v("gameObjectsToEnable", gameObjectsToEnable);
    }
};

struct AreaCompletedReward {
    Area areaReward = Area::Area1;
    std::string areaName;
    std::string descriptionReward;
    std::string rewardSprite;
    std::string areaCompletedRewardId;
    bool isApplied = false;

    void Fields(engine::FieldVisitor& v) {
        v("areaReward", areaReward);
        v("areaName", areaName);
        v("descriptionReward", descriptionReward);
        v("rewardSprite", rewardSprite);
        v("areaCompletedRewardId", areaCompletedRewardId);
        v("isApplied", isApplied);
    }
};

// Calls into subsystems that plug themselves in; empty slots do nothing.
struct PlayerItemsHooks {
    // The minigame's pig exists in the scene: re-run its activation.
    std::function<void()> reactivateMinigamePig;
    // The canvas manager shows the area-completed reward view ("RewardForAreaCompletedView") with the
    // title, the description and the centre image.
    std::function<void(const std::string& title, const std::string& description, const std::string& sprite)>
        showAreaCompletedReward;
};

class PlayerItems : public engine::Component {
    ENGINE_COMPONENT(PlayerItems)

  public:
    static constexpr int32_t kFallbackLevel = 10;

    std::vector<VisualUpgrade> visualUpgrades;
    std::vector<VisualUpgrade> weaponUpgrades;
    std::vector<AreaCompletedReward> areaCompletedReward;

    void VisitFields(engine::FieldVisitor& v) override;

    static PlayerItemsHooks& Hooks();

    // Switches off every object of every entry of `list`, then switches on those of list[index]; past
    // the list's end those of the first entry whose level is 10, and nothing when there is none.
    // `isWeapons` has no effect.
    void EnableAtIndex(int32_t index, const std::vector<VisualUpgrade>& list, bool isWeapons = false);
    // The canvas manager's area-cleared view with the reward's texts and image.
    void ShowClaimRewardWithReward(const AreaCompletedReward& acr);
};

}  // namespace tavrin
