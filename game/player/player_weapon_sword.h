// The walking pirate's sword: a swing that hits everything in the front trigger at 35 % of the clip.
#pragma once

#include "game/player/player_weapon.h"

namespace tavrin {

class PlayerWeaponSword : public PlayerWeapon {
    ENGINE_COMPONENT(PlayerWeaponSword)

  public:
    static constexpr float kFadeIn = 0.1f;
    static constexpr float kFadeOut = 0.1f;
    static constexpr float kClipSpeed = 2.5f;
    static constexpr float kHitAt = 0.35f;  // normalised clip time

    // Ignores the targets: plays the controller's interactAC on its action layer and, at 35 % of the
    // clip, hits every NPC of the trigger that was the front trigger when the swing started. A clip that
    // restarts before 35 % (an interval shorter than 0.35 × clip length / 2.5) loses that swing's hit.
    // Without an animation player or clip the hit comes at once.
    void Attack(const std::vector<engine::GameObject*>& targets) override;

    // The hit itself: damage, OnGetHitByEnemy, the number and knockback for every NPC of the trigger,
    // then once per swing the rigid haptic and a sword sound.
    void Hit(InfrontOfPlayerTrigger* trigger);
};

}  // namespace tavrin
