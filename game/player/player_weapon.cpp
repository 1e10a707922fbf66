// The weapons' shared hit steps, and their registration with the controllers and the game manager.
#include "game/player/player_weapon.h"

#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/scene/instantiate.h"
#include "game/carry/infront_of_player_trigger.h"
#include "game/characters/enemy_npc.h"
#include "game/characters/npc_base.h"
#include "game/characters/npc_base_parts.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/activate_weapon_button.h"
#include "game/player/player_controller_base.h"
#include "game/player/player_health_hooks.h"
#include "game/player/player_weapon_gun.h"
#include "game/player/player_weapon_ship_cannon.h"
#include "game/player/player_weapon_sword.h"
#include "game/player/weapon_selection.h"
#include "game/progression/player_profile.h"

namespace tavrin {

// Gives the weapons their common steps, namely finding the owner, the damage, the hit with its
// floating number and spawned copies, and links them to the rest of the game through hooks. An
// attack comes from the controller's weaponAttack hook to the active weapon; HitNpcAndShowDamage
// then reaches the NPC through hitNpc and shows the number. The hook sets are shared statics, so
// RegisterWeaponComponents has to run before the controllers, triggers and game manager can use
// weapons.
WeaponHooks& PlayerWeapon::Hooks() {
    static WeaponHooks hooks;
    return hooks;
}

void PlayerWeapon::VisitFields(engine::FieldVisitor& v) {
    v("weaponType", weaponType);
    v("playerTrigger", playerTrigger);
    v("weaponMesh", weaponMesh);
    v("projectorObject", projectorObject);
}

void PlayerWeapon::Attack(const std::vector<engine::GameObject*>&) {}

PlayerControllerBase* PlayerWeapon::Owner() const {
    return gameObject().GetComponentInParent<PlayerControllerBase>();
}

// The type matters only in the fallback. With the hook set, the damage is that of the owner's
// active weapon, whatever type is passed. The fallback is the bare base damage of the level row,
// or 0 without one.
float PlayerWeapon::DamageOfOneHit(PlayerControllerBase& owner, WeaponType type) {
    if (Hooks().damagePlayerShouldDeal) return Hooks().damagePlayerShouldDeal(owner);
    const PlayerProfile* profile = PlayerProfile::Instance();
    if (!profile || !profile->currentLevel) return 0.0f;
    return WeaponLevel::Of(type, *profile->currentLevel).baseDamage;
}

// Falls back to the NPC's own transform when the hook is missing or finds no mesh, so the returned
// reference is valid in either case.
engine::Transform& PlayerWeapon::NpcMeshTransform(engine::GameObject& npc) {
    const auto& meshParent = PlayerControllerBase::Hooks().npcMeshParent;
    engine::GameObject* mesh = meshParent ? meshParent(npc) : nullptr;
    return (mesh ? mesh : &npc)->transform();
}

// The hit can destroy the NPC, so a Ref is taken before it and tested afterwards. Without that
// test the floating text would be attached to the transform of an object that is gone or about to
// go. The damage itself is dealt even if no floating text can be created.
void PlayerWeapon::HitNpcAndShowDamage(PlayerControllerBase& owner, engine::GameObject& npc, float damage) {
    const engine::Ref<engine::GameObject> victim(&npc);
    if (Hooks().hitNpc) Hooks().hitNpc(npc, damage, owner.gameObject());
    engine::GameObject* still = victim.Get();
    if (!still || still->IsDestroying()) return;
    if (const auto& floating = NPCBase::Hooks().createFloatingText)
        floating(DamageText(damage), &NpcMeshTransform(*still), engine::Color::White(), kFloatingTextOffset);
}

engine::GameObject* PlayerWeapon::SpawnCopy(const std::string& templateName, engine::GameObject* spawnPoint,
                                            float scale, float lifetime) const {
    if (templateName.empty()) return nullptr;
    // Without a spawn point the copy appears at the weapon itself.
    const engine::Transform& at = (spawnPoint ? spawnPoint : &gameObject())->transform();
    engine::GameObject* copy = engine::Instantiate(scene(), templateName, at.position(), at.rotation());
    if (!copy) return nullptr;
    copy->transform().SetLocalScale(engine::Vector3{scale, scale, scale});
    // A negative lifetime means no timed removal, and the copy then stays until something else
    // destroys it.
    if (lifetime >= 0.0f) copy->scene().Destroy(copy, lifetime);
    return copy;
}

// The fraction is dropped, not rounded: 12.9 shows as "-12" and 0.4 as "-0".
std::string DamageText(float damage) {
    // The whole part, as the hit number shows it; out-of-range values saturate rather than overflow.
    double whole = std::trunc(static_cast<double>(damage));
    // NaN and infinity become 0, because converting them to an integer is undefined.
    if (!std::isfinite(whole)) whole = 0.0;
    // Half the integer range leaves room for rounding. The full int64 maximum would round up to
    // 2^63 as a double, which no longer fits the type; half of it rounds to 2^62, which does.
    constexpr double kMax = static_cast<double>(std::numeric_limits<int64_t>::max() / 2);
    if (whole > kMax) whole = kMax;
    if (whole < -kMax) whole = -kMax;
    return "-" + std::to_string(static_cast<int64_t>(whole));
}

namespace {

// The controller's active weapon trigger, or null.
InfrontOfPlayerTrigger* ActiveTrigger(PlayerControllerBase& controller) {
    // The front trigger serves only when no weapon is active. An active weapon without a trigger
    // of its own gives null.
    if (PlayerWeapon* active = weapons::ActiveWeaponOf(controller)) return active->playerTrigger.Get();
    return dynamic_cast<InfrontOfPlayerTrigger*>(controller.frontTrigger.Get());
}

void InstallWeaponHooks() {
    PlayerControllerHooks& controller = PlayerControllerBase::Hooks();
    controller.npcsInFrontTrigger = [](PlayerControllerBase& pc) {
        auto* trigger = dynamic_cast<InfrontOfPlayerTrigger*>(pc.frontTrigger.Get());
        // A missing front trigger, or one of another type, counts as nobody in front.
        return trigger ? trigger->NpcObjects() : std::vector<engine::Ref<engine::GameObject>>{};
    };
    controller.weaponAttack = [](PlayerControllerBase& pc, const std::vector<engine::GameObject*>& targets) {
        // Without an active weapon the attack is dropped.
        if (PlayerWeapon* weapon = weapons::ActiveWeaponOf(pc)) weapon->Attack(targets);
    };
    controller.setUpWeaponButtons = [](PlayerControllerBase& pc) {
        ActivateWeaponButton::SetUpWeaponButtons(pc.engine());
    };

    FrontTriggerHooks& frontHooks = InfrontOfPlayerTrigger::Hooks();
    // An enemy is the NPC component on the collider's object (or, through EnemyOfCollider, on its body's).
    frontHooks.enemyOn = [](engine::GameObject& object) -> engine::Component* {
        // Only an NPC component makes an object an enemy for the trigger, whereas the hit and
        // knockback hooks below look for NPCBase.
        return object.GetComponent<NPC>();
    };
    frontHooks.canBeInteractedWith = [](const engine::Component& enemy) {
        // The trigger hands enemies over as plain components, so the cast comes first; one that is
        // no NPCBase answers false here and in isAlive.
        const auto* npc = dynamic_cast<const NPCBase*>(&enemy);
        return npc && npc->canBeInteractedWith;
    };
    frontHooks.isAlive = [](const engine::Component& enemy) {
        const auto* npc = dynamic_cast<const NPCBase*>(&enemy);
        return npc && npc->isAlive;
    };
    frontHooks.powerModeMultiplier = [] { return CurrentPowerMode().multiplier; };

    WeaponHooks& weaponHooks = PlayerWeapon::Hooks();
    weaponHooks.hitNpc = [](engine::GameObject& npc, float damage, engine::GameObject& attacker) {
        if (NPCBase* target = npc.GetComponent<NPCBase>()) target->OnGetHitByEnemy(damage, &attacker);
    };
    weaponHooks.knockbackNpc = [](engine::GameObject& npc) {
        if (NPCBase* target = npc.GetComponent<NPCBase>()) target->KnockbackEffect();
    };
    weaponHooks.moveToTransform = [](engine::GameObject& projectile, engine::GameObject& target,
                                     engine::Vector3 offset, float speed) {
        auto* mover = projectile.AddComponent<MoveToTransform>();
        mover->useTransform = true;
        // Held as a Ref rather than a raw pointer, since the target can be destroyed while the
        // projectile is still on its way.
        mover->targetToMoveTo = engine::Ref<engine::GameObject>(&target);
        mover->offset = offset;
        mover->speed = speed;
    };

    // A dying enemy leaves the active controller's weapon triggers.
    NPCBase::Hooks().removeFromPlayerFrontTrigger = [](engine::GameObject& npc) {
        const TavrinGameManager* gm = TavrinGameManager::Instance();
        PlayerControllerBase* pc = gm ? gm->pcBase.Get() : nullptr;
        if (!pc) return;
        // This is the same lookup as in enemyOn, so the triggers are asked to remove the component
        // that hook reports.
        const engine::Component* enemy = npc.GetComponent<NPC>();
        if (!enemy) return;
        if (auto* front = dynamic_cast<InfrontOfPlayerTrigger*>(pc->frontTrigger.Get()))
            front->RemoveNpc(*enemy);
        // All weapons are visited, not just the active one, because the trigger of a weapon not in
        // use may still list the enemy and offer it as a target after a switch.
        for (PlayerWeapon* w : weapons::WeaponsOf(*pc))
            if (InfrontOfPlayerTrigger* t = w->playerTrigger.Get()) t->RemoveNpc(*enemy);
    };

    GameManagerHooks& manager = TavrinGameManager::Hooks();
    manager.destroyWeaponRangeMarkers = [](PlayerControllerBase& pc) {
        // Removes the markers of all weapons for good, while clearActiveWeaponTrigger below only
        // hides the active one's.
        for (PlayerWeapon* weapon : weapons::WeaponsOf(pc))
            if (engine::GameObject* marker = weapon->projectorObject.Get()) marker->scene().Destroy(marker);
    };
    manager.clearActiveWeaponTrigger = [](PlayerControllerBase& pc) {
        if (InfrontOfPlayerTrigger* trigger = ActiveTrigger(pc)) trigger->ClearNpcs();
        // A marker may already be on its way out through destroyWeaponRangeMarkers, hence the test
        // before it is hidden.
        if (PlayerWeapon* active = weapons::ActiveWeaponOf(pc))
            if (engine::GameObject* marker = active->projectorObject.Get(); marker && !marker->IsDestroying())
                marker->SetActive(false);
    };
}

}  // namespace

// The hooks set here and those set by RegisterHealthComponents are different members of the shared
// sets, so neither call overwrites the other and their order does not matter. Both are needed for
// full damage: this one delivers the hit, the other supplies the amount with its bonuses.
void RegisterWeaponComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    registry.Register<InfrontOfPlayerTrigger>();
    registry.Register<WeaponHolder>();
    registry.Register<PlayerWeaponSword>();
    registry.Register<PlayerWeaponGun>();
    registry.Register<PlayerWeaponShipCannon>();
    registry.Register<ActivateWeaponButton>();
    InstallWeaponHooks();
}

}  // namespace tavrin
