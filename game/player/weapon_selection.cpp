// Weapon selection (SetUpWeaponByType) and the lookups of a controller's weapons.
#include "game/player/weapon_selection.h"

#include <cmath>
#include <optional>

#include <spdlog/spdlog.h>

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/text/number.h"
#include "game/carry/infront_of_player_trigger.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller_base.h"
#include "game/player/player_weapon.h"
#include "game/progression/player_profile.h"

namespace tavrin::weapons {

namespace {

// Selecting a weapon turns every weapon of the controller off and then turns the chosen one on, so
// the same path serves a first selection, a change and a repeat. WeaponsOf supplies the list for
// selection and lookups alike, from the hook if there is one, otherwise from the hierarchy. The
// choice is recorded in the hook's active slot and, for a weapon with a trigger and range marker,
// in the controller's frontTrigger, from which ActiveWeaponOf finds the weapon when no hook is
// set. Meshes of hand weapons are then moved to the matching holder.
engine::Collider* TriggerCollider(InfrontOfPlayerTrigger& trigger) {
    // Before the trigger's start its collider field may still be unset.
    if (engine::Collider* own = trigger.collider.Get()) return own;
    return trigger.gameObject().GetComponent<engine::Collider>();
}

// Unset references and objects being destroyed are skipped, so callers can pass optional fields
// unchecked.
void SetShown(const engine::Ref<engine::GameObject>& ref, bool shown) {
    if (engine::GameObject* object = ref.Get(); object && !object->IsDestroying()) object->SetActive(shown);
}

// The first active weapon slot of that type under the controller: a holder of another character or of
// a hidden skin model is never taken.
engine::GameObject* HolderOf(PlayerControllerBase& controller, WeaponType type) {
    std::vector<WeaponHolder*> holders;
    controller.gameObject().GetComponentsInChildren(holders);
    for (WeaponHolder* holder : holders)
        if (holder->weaponTypeHolder == type) return &holder->gameObject();
    return nullptr;
}

void AttachTo(engine::GameObject& mesh, engine::GameObject* holder, WeaponType type) {
    if (!holder) {
        spdlog::warn("SetUpWeaponByType: no active {} holder under the player; the mesh stays where it is",
                     WeaponTypeName(type));
        return;
    }
    mesh.SetParent(holder, false);
    // Zero position and rotation place the mesh exactly at the holder, whatever offset it had
    // under its former parent.
    mesh.transform().SetLocalPosition({});
    mesh.transform().SetLocalRotation({});
}

// The profile's damage-upgrade level as a whole number; 0 without a profile or for unreadable text.
int32_t DamageUpgradeLevel() {
    PlayerProfile* profile = PlayerProfile::Instance();
    if (!profile) return 0;
    for (const AttributeEntry& entry : profile->player.attributes.values) {
        if (!entry || entry->key != kDamageAttribute) continue;
        // Whole numbers are tried first, then decimals cut toward zero: "3" gives 3 and "2.7"
        // gives 2.
        if (const std::optional<int32_t> whole = engine::text::ParseInt32(entry->value)) return *whole;
        const std::optional<float> real = engine::text::ParseFloat(entry->value);
        // The bound keeps the cast within the int32_t range, since converting a float outside it
        // is undefined behaviour; NaN and infinity are refused for the same reason.
        if (real && std::isfinite(*real) && std::fabs(*real) < 1e9f) return static_cast<int32_t>(*real);
        // The first entry with the key decides; an unreadable value does not lead on to a later
        // entry.
        return 0;
    }
    return 0;
}

// Step 7: the sword the player holds follows the damage upgrade.
void ChooseSwordMesh(PlayerControllerBase& controller, PlayerWeapon& sword) {
    if (PlayerWeapon::Hooks().weaponUpgrades) {
        // The objects of all steps are hidden first, so the look of an earlier level does not stay
        // visible beside the new one.
        const std::vector<WeaponUpgradeVisual> upgrades = PlayerWeapon::Hooks().weaponUpgrades(controller);
        for (const WeaponUpgradeVisual& upgrade : upgrades)
            for (const engine::Ref<engine::GameObject>& object : upgrade.gameObjectsToEnable)
                SetShown(object, false);
        if (!upgrades.empty()) {
            const int32_t level = DamageUpgradeLevel();
            // A level without an entry of its own falls back to the last one: with entries for 0
            // to 3, level 7 shows the entry for 3.
            const WeaponUpgradeVisual* chosen = &upgrades.back();
            for (const WeaponUpgradeVisual& upgrade : upgrades)
                if (upgrade.level == level) {
                    chosen = &upgrade;
                    break;
                }
            // With an empty list or an unset first object, the sword keeps the mesh it already
            // had.
            if (!chosen->gameObjectsToEnable.empty() && chosen->gameObjectsToEnable.front())
                sword.weaponMesh = chosen->gameObjectsToEnable.front();
        }
    }
    engine::GameObject* mesh = sword.weaponMesh.Get();
    if (!mesh || mesh->IsDestroying()) return;
    // Needed even for an unchanged mesh, because the selection and the loop over the upgrades may
    // both have hidden it.
    mesh->SetActive(true);
    AttachTo(*mesh, HolderOf(controller, WeaponType::Sword), WeaponType::Sword);
}

}  // namespace

std::vector<PlayerWeapon*> WeaponsOf(PlayerControllerBase& controller) {
    std::vector<PlayerWeapon*> out;
    if (PlayerWeapon::Hooks().playerWeapons) {
        if (std::vector<engine::Ref<PlayerWeapon>>* list = PlayerWeapon::Hooks().playerWeapons(controller))
            for (const engine::Ref<PlayerWeapon>& ref : *list)
                if (PlayerWeapon* weapon = ref.Get()) out.push_back(weapon);
        // Once the hook is set its answer is final: a null list gives an empty result, not a
        // search of the hierarchy.
        return out;
    }
    controller.gameObject().GetComponentsInChildren(out, true);
    return out;
}

PlayerWeapon* ActiveWeaponOf(PlayerControllerBase& controller) {
    if (PlayerWeapon::Hooks().activeWeapon) {
        engine::Ref<PlayerWeapon>* slot = PlayerWeapon::Hooks().activeWeapon(controller);
        return slot ? slot->Get() : nullptr;
    }
    const engine::Component* front = controller.frontTrigger.Get();
    // Without this check a null front trigger would match the first weapon whose own trigger is
    // unset.
    if (!front) return nullptr;
    for (PlayerWeapon* weapon : WeaponsOf(controller))
        if (weapon->playerTrigger.Get() == front) return weapon;
    return nullptr;
}

// If several weapons share the type, list order decides, as it does in SetUpWeaponByType.
PlayerWeapon* WeaponOfType(PlayerControllerBase& controller, WeaponType type) {
    for (PlayerWeapon* weapon : WeaponsOf(controller))
        if (weapon->weaponType == type) return weapon;
    return nullptr;
}

PlayerWeapon* SetUpWeaponByType(PlayerControllerBase& controller, WeaponType wType, int /*index*/) {
    const TavrinGameManager* manager = TavrinGameManager::Instance();
    // The manager's active controller only acts as a gate here; the work is done on the controller
    // passed in.
    if (!manager || !manager->pcBase) return nullptr;
    spdlog::info(kSetNewWeaponLog, WeaponTypeName(wType));

    const std::vector<PlayerWeapon*> list = WeaponsOf(controller);
    // The weapon about to be chosen is turned off too, so selecting the current weapon again
    // resets it.
    for (PlayerWeapon* weapon : list) {
        if (InfrontOfPlayerTrigger* trigger = weapon->playerTrigger.Get())
            if (engine::Collider* collider = TriggerCollider(*trigger)) collider->SetEnabled(false);
        SetShown(weapon->weaponMesh, false);
        SetShown(weapon->projectorObject, false);
    }

    PlayerWeapon* active = nullptr;
    for (PlayerWeapon* weapon : list)
        if (weapon->weaponType == wType) {
            active = weapon;
            break;
        }
    // The slot is written even when nothing was found, so a failed selection clears the active
    // weapon instead of leaving the old one recorded.
    if (PlayerWeapon::Hooks().activeWeapon)
        if (engine::Ref<PlayerWeapon>* slot = PlayerWeapon::Hooks().activeWeapon(controller))
            *slot = engine::Ref<PlayerWeapon>(active);
    if (!active) {
        spdlog::warn("SetUpWeaponByType: the player has no {} weapon", WeaponTypeName(wType));
        return nullptr;
    }

    // A weapon without a range marker never gets the front trigger (the cannon's template has one).
    InfrontOfPlayerTrigger* trigger = active->playerTrigger.Get();
    if (active->projectorObject && trigger) {
        controller.frontTrigger = engine::Ref<engine::Component>(trigger);
        // The list is emptied before the collider is enabled, so NPCs left from earlier use are
        // dropped and those reported afterwards are kept.
        trigger->ClearNpcs();
        if (engine::Collider* collider = TriggerCollider(*trigger)) collider->SetEnabled(true);
        SetShown(active->weaponMesh, true);
        SetShown(active->projectorObject, true);
        if (const PlayerProfile* profile = PlayerProfile::Instance(); profile && profile->currentLevel) {
            // The speed is an interval in seconds, so a smaller value attacks faster: 0.5 means
            // two attacks per second.
            trigger->eachX = WeaponLevel::Of(wType, *profile->currentLevel).speed;
        } else {
            spdlog::warn("SetUpWeaponByType: no current level row; the attack interval stays {}",
                         trigger->eachX);
        }
    }

    // This runs even if the block above was skipped, so a gun or sword without a range marker
    // still has its mesh attached. The cannon's mesh keeps its place, as it uses no holder.
    switch (wType) {
        case WeaponType::Gun:
            if (engine::GameObject* mesh = active->weaponMesh.Get(); mesh && !mesh->IsDestroying())
                AttachTo(*mesh, HolderOf(controller, WeaponType::Gun), WeaponType::Gun);
            break;
        case WeaponType::Sword:
            ChooseSwordMesh(controller, *active);
            break;
        case WeaponType::ShipCannon:
            break;
    }
    return active;
}

}  // namespace tavrin::weapons
