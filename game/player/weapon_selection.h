// Selecting the player's active weapon: its trigger becomes the front trigger, its mesh and range
// marker show, and the sword's look follows the damage upgrade.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "game/player/weapon_type.h"

namespace tavrin {

class PlayerControllerBase;
class PlayerWeapon;

namespace weapons {

inline constexpr const char* kSetNewWeaponLog = "Set new Weapon: {}";
// The profile attribute holding the bought damage-upgrade level.
inline constexpr const char* kDamageAttribute = "damage";

// PlayerDamage.SetUpWeaponByType(wType, index) of `controller` (index is not used); does nothing while
// the game manager has no active controller. Returns the weapon now active, or null.
PlayerWeapon* SetUpWeaponByType(PlayerControllerBase& controller, WeaponType wType, int index = 0);
inline PlayerWeapon* SetUpSword(PlayerControllerBase& controller) {
    return SetUpWeaponByType(controller, WeaponType::Sword);
}
inline PlayerWeapon* SetUpWeaponGun(PlayerControllerBase& controller) {
    return SetUpWeaponByType(controller, WeaponType::Gun);
}

// The controller's weapons (PlayerDamage.playerWeapons, see WeaponHooks), existing ones only.
std::vector<PlayerWeapon*> WeaponsOf(PlayerControllerBase& controller);
// The controller's active weapon, or null.
PlayerWeapon* ActiveWeaponOf(PlayerControllerBase& controller);
// The first weapon of the controller with that type, or null.
PlayerWeapon* WeaponOfType(PlayerControllerBase& controller, WeaponType type);

}  // namespace weapons
}  // namespace tavrin
