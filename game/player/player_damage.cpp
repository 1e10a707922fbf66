// The damage of one hit of the player's active weapon.
#include "game/player/player_damage.h"

#include <spdlog/spdlog.h>

#include "engine/core/game_object.h"
#include "game/player/player_controller_base.h"
#include "game/player/player_health_hooks.h"
#include "game/player/player_weapon.h"
#include "game/player/weapon_selection.h"
#include "game/progression/player_profile.h"

namespace tavrin {

// Multiplies the active weapon's base damage by the shop, power-mode and skin bonuses, and keeps
// the result in damageDoneOnInteract as well as returning it. The weapon comes from activeWeapon
// and the level row from the profile, while the controller on the same object decides whether the
// ship or the human skin counts. Nothing is cached between hits, and weapon selection is handed on
// to the weapons namespace together with that controller.
void PlayerDamage::VisitFields(engine::FieldVisitor& v) {
    v("playerWeapons", playerWeapons);
    v("activeWeapon", activeWeapon);
    v("damageDoneOnInteract", damageDoneOnInteract);
    v("damageBonusFromShop", damageBonusFromShop);
}

PlayerControllerBase* PlayerDamage::Controller() const {
    return gameObject().GetComponent<PlayerControllerBase>();
}

WeaponLevel PlayerDamage::GetActiveWeaponCurrentWeaponLevel() const {
    const PlayerWeapon* weapon = activeWeapon.Get();
    const PlayerProfile* profile = PlayerProfile::Instance();
    // The empty level carries base damage 0, so GetDamagePlayerShouldDeal needs no check of its
    // own: its product simply becomes 0.
    if (!weapon || !profile || !profile->currentLevel) return {};
    return WeaponLevel::Of(weapon->weaponType, *profile->currentLevel);
}

float PlayerDamage::GetDamagePlayerShouldDeal() {
    // 1.
    const WeaponLevel level = GetActiveWeaponCurrentWeaponLevel();
    // 2.
    const PlayerControllerBase* pc = Controller();
    const bool ship = pc && pc->pcType == PlayerControllerType::Boat;
    const PowerModeValues power = CurrentPowerMode();
    // A plain assignment, so earlier hits never compound. Base damage 10, shop bonus 1.5, power
    // mode 2 and skin bonus 1.1 give 33; an ad-creative factor of 2 below would then make it 66.
    damageDoneOnInteract = level.baseDamage * damageBonusFromShop * power.multiplier *
                           ActiveSkinBonus(ship).bonusPowerMultiplier;
    // 3.
    if (HealthHooks().adCreativeDamageMultiplier) {
        if (const std::optional<float> factor = HealthHooks().adCreativeDamageMultiplier())
            damageDoneOnInteract *= *factor;
    }
    // 4.
    spdlog::info("Damage: {} = baseDamage({}) * damageFromShop({}) * powerModeMultiplier({})",
                 HealthLogNumber(damageDoneOnInteract), HealthLogNumber(level.baseDamage),
                 HealthLogNumber(damageBonusFromShop), HealthLogNumber(power.multiplier));
    return damageDoneOnInteract;
}

void PlayerDamage::SetUpWeaponByType(WeaponType wType, int index) {
    PlayerControllerBase* pc = Controller();
    if (!pc) {
        spdlog::warn("PlayerDamage: no controller on this object; no weapon selected");
        return;
    }
    weapons::SetUpWeaponByType(*pc, wType, index);
}

}  // namespace tavrin
