// The base of the player's weapons (sword, gun, ship cannon), the model's weapon slots, and the calls
// the weapons make into the subsystems around them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"
#include "game/player/weapon_type.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace tavrin {

class ActivateWeaponButton;
class InfrontOfPlayerTrigger;
class PlayerControllerBase;
class PlayerWeapon;

// One visual step of the damage upgrade (PlayerItems.weaponUpgrades): the objects shown at `level`.
struct WeaponUpgradeVisual {
    int32_t level = 0;
    std::vector<engine::Ref<engine::GameObject>> gameObjectsToEnable;
};

// Calls from the weapons into the subsystems that plug themselves in (damage component, characters,
// canvas manager, haptics, upgrades). Each may be empty; the step then does nothing (see each slot).
// The hit numbers go through the characters' floating-text plug (NPCBase::Hooks().createFloatingText),
// the same canvas-manager call and parent the enemies use.
struct WeaponHooks {
    // PlayerDamage.playerWeapons and PlayerDamage.activeWeapon of the controller, or null. Empty: the
    // PlayerWeapon components under the controller, and the one whose trigger is its frontTrigger.
    std::function<std::vector<engine::Ref<PlayerWeapon>>*(PlayerControllerBase&)> playerWeapons;
    std::function<engine::Ref<PlayerWeapon>*(PlayerControllerBase&)> activeWeapon;
    // PlayerDamage.GetDamagePlayerShouldDeal of the controller. Empty: the weapon's base damage of the
    // profile's current level.
    std::function<float(PlayerControllerBase&)> damagePlayerShouldDeal;
    // NPC.OnGetHitByEnemy(damage, attacker) on the NPC of `npc`.
    std::function<void(engine::GameObject& npc, float damage, engine::GameObject& attacker)> hitNpc;
    // NPCBase.KnockbackEffect on the NPC of `npc`.
    std::function<void(engine::GameObject& npc)> knockbackNpc;
    // HapticsManager.RigidVibrate.
    std::function<void()> rigidVibrate;
    // Adds a MoveToTransform mover to `projectile` that follows `target` with `offset` at `speed`.
    std::function<void(engine::GameObject& projectile, engine::GameObject& target, engine::Vector3 offset,
                       float speed)>
        moveToTransform;
    // PlayerItems.weaponUpgrades of the controller; empty: none.
    std::function<std::vector<WeaponUpgradeVisual>(PlayerControllerBase&)> weaponUpgrades;
    // CanvasManager.weaponButtons. Empty: the active ActivateWeaponButton components of the scene.
    std::function<std::vector<engine::Ref<ActivateWeaponButton>>()> weaponButtons;
};

// The base of every weapon: its type, its front trigger, its visible mesh and its range marker.
class PlayerWeapon : public engine::Component {
    ENGINE_COMPONENT(PlayerWeapon)

  public:
    // The hit number's height above the NPC's mesh parent (canvas units).
    static constexpr float kFloatingTextOffset = 100.0f;

    static WeaponHooks& Hooks();

    // ---- Fields, in declaration order ----
    WeaponType weaponType = WeaponType::Sword;
    engine::Ref<InfrontOfPlayerTrigger> playerTrigger;
    engine::Ref<engine::GameObject> weaponMesh;
    engine::Ref<engine::GameObject> projectorObject;

    void VisitFields(engine::FieldVisitor& v) override;

    // The controller's auto-attack hands over the targets, nearest first. The base does nothing.
    virtual void Attack(const std::vector<engine::GameObject*>& targets);

    // The controller this weapon belongs to (the nearest one above it), or null.
    PlayerControllerBase* Owner() const;

  protected:
    // Shared by the weapons' hits: the damage of one hit, computed anew for every hit.
    static float DamageOfOneHit(PlayerControllerBase& owner, WeaponType type);
    // OnGetHitByEnemy with the owner as attacker, then the white "-N" text over the NPC's mesh parent.
    static void HitNpcAndShowDamage(PlayerControllerBase& owner, engine::GameObject& npc, float damage);
    // Where an NPC's hit number is shown: its active mesh's parent, else the NPC itself.
    static engine::Transform& NpcMeshTransform(engine::GameObject& npc);
    // A copy of `templateName` at `spawnPoint` (this weapon's object when null), scaled to `scale`,
    // destroyed after `lifetime` s; null for an empty or missing template.
    engine::GameObject* SpawnCopy(const std::string& templateName, engine::GameObject* spawnPoint,
                                  float scale, float lifetime) const;
};

// One weapon slot of a character model; the active weapon's mesh is attached to it.
class WeaponHolder : public engine::Component {
    ENGINE_COMPONENT(WeaponHolder)

  public:
    WeaponType weaponTypeHolder = WeaponType::Sword;
    void VisitFields(engine::FieldVisitor& v) override { v("weaponTypeHolder", weaponTypeHolder); }
};

// The floating number of a hit: "-" and the whole part of the damage (31.9 gives "-31").
std::string DamageText(float damage);

// Registers the weapons, the weapon holders, the weapon buttons and the front trigger, and plugs them
// into the controllers and the game manager.
void RegisterWeaponComponents();

}  // namespace tavrin
