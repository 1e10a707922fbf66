// The ship's cannon: a ball toward the first target and its hit 0.35 s later.
#pragma once

#include <string>
#include <vector>

#include "game/player/player_weapon.h"

namespace tavrin {

class PlayerWeaponShipCannon : public PlayerWeapon {
    ENGINE_COMPONENT(PlayerWeaponShipCannon)

  public:
    static constexpr float kBallHeight = 5.0f;
    static constexpr float kBallSpeed = 85.0f;
    static constexpr float kBallLifetime = 1.0f;
    static constexpr float kMuzzleScale = 3.0f;
    static constexpr float kMuzzleLifetime = 3.0f;
    static constexpr float kHitDelay = 0.35f;  // real time
    static constexpr float kHitEffectHeight = 2.0f;
    static constexpr float kHitEffectScale = 8.0f;

    // ---- Fields, in declaration order (after the base's) ----
    std::string shootFxTemplate;
    engine::Ref<engine::GameObject> spawnTransform;
    std::string cannonBallTemplate;
    std::vector<engine::Ref<engine::GameObject>> enemyTargets;

    void VisitFields(engine::FieldVisitor& v) override;

    // Stores the targets, fires the ball and the muzzle effect at the first of them, and 0.35 s later
    // (real time, cancelled with this weapon) hits it if it and the ship still exist. No knockback, no
    // sound. Nothing when the list holds no existing target.
    void Attack(const std::vector<engine::GameObject*>& targets) override;

  private:
    void HitLater(engine::Ref<engine::GameObject> target);
};

}  // namespace tavrin
