// PlayerDamage: the damage one hit of the player's active weapon deals, and the controller's weapon list.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/player/weapon_type.h"

namespace tavrin {

class PlayerControllerBase;
class PlayerWeapon;

class PlayerDamage : public engine::Component {
    ENGINE_COMPONENT(PlayerDamage)

  public:
    // ---- Fields, in declaration order ----
    // Every weapon of this controller, filled in the template.
    std::vector<engine::Ref<PlayerWeapon>> playerWeapons;
    // The weapon in use (empty when none is selected).
    engine::Ref<PlayerWeapon> activeWeapon;
    // The damage of the last computation.
    float damageDoneOnInteract = 0.0f;
    // The bought damage upgrade's value; it multiplies the damage. 1 until an upgrade applies, so a
    // controller without upgrades deals its weapon's base damage.
    float damageBonusFromShop = 1.0f;

    void VisitFields(engine::FieldVisitor& v) override;

    // The damage of one hit of the active weapon, recomputed on every call so that upgrade, skin and
    // power-mode changes count from the next hit on. 0 without an active weapon or a level row.
    float GetDamagePlayerShouldDeal();
    // The active weapon's damage and interval at the profile's current level; (0, 0) without either.
    WeaponLevel GetActiveWeaponCurrentWeaponLevel() const;

    // Weapon selection of this object's controller (weapons::SetUpWeaponByType); `index` is not used.
    void SetUpWeaponByType(WeaponType wType, int index = 0);
    void SetUpSword() { SetUpWeaponByType(WeaponType::Sword); }
    void SetUpWeaponGun() { SetUpWeaponByType(WeaponType::Gun); }

    // The controller on this object (walking or ship), or null.
    PlayerControllerBase* Controller() const;
};

}  // namespace tavrin
