// The walking pirate's gun: a shot at 25 % of its clip that hits the first target still there.
#pragma once

#include <string>
#include <vector>

#include "game/player/player_weapon.h"

namespace tavrin {

class PlayerWeaponGun : public PlayerWeapon {
    ENGINE_COMPONENT(PlayerWeaponGun)

  public:
    static constexpr float kFadeIn = 0.05f;
    static constexpr float kFadeOut = 0.05f;
    static constexpr float kClipSpeed = 2.5f;
    static constexpr float kShotAt = 0.25f;  // normalised clip time
    static constexpr float kBulletSpeed = 85.0f;
    static constexpr float kBulletHeight = 4.0f;
    static constexpr float kBulletLifetime = 0.5f;
    static constexpr float kMuzzleScale = 3.0f;
    static constexpr float kMuzzleLifetime = 3.0f;
    static constexpr float kBloodLifetime = 1.0f;

    // ---- Fields, in declaration order (after the base's) ----
    std::string shootFxTemplate;
    engine::Ref<engine::GameObject> spawnTransform;
    std::string shootAc = "Shoot";
    std::vector<engine::Ref<engine::GameObject>> enemyTargets;

    void VisitFields(engine::FieldVisitor& v) override;

    // Stores the targets and plays shootAc on the controller's action layer; the shot comes at 25 %
    // of the clip (at once without an animation player or clip).
    void Attack(const std::vector<engine::GameObject*>& targets) override;

    // The shot: the bullet toward the first target still there, the muzzle effect, and the hit with its
    // number, knockback and blood. With no target left the muzzle flashes and nothing else happens.
    void Shoot();

    // The first of enemyTargets that still exists, or null.
    engine::GameObject* FirstExistingTarget() const;
};

}  // namespace tavrin
