// Registration of the health, damage and overhead-canvas components, and their plugs into the
// controllers, the game manager, the profile, the weapons and the characters.
#include <vector>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "game/characters/npc_base.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_canvas.h"
#include "game/player/player_controller_base.h"
#include "game/player/player_damage.h"
#include "game/player/player_health.h"
#include "game/player/player_weapon.h"
#include "game/progression/player_profile.h"

namespace tavrin {

namespace {

// Connects the health, damage and canvas components to the hooks of the controllers, the game
// manager, the profile, the weapons and the characters. The lambdas keep no component: they look
// it up from the controller on every call, so a replaced controller needs no new registration.
// When the component is absent they answer false, null or 0, or do nothing.
PlayerDamage* FindPlayerDamage(PlayerControllerBase& pc) {
    if (auto* damage = dynamic_cast<PlayerDamage*>(pc.playerDamage.Get())) return damage;
    return pc.gameObject().GetComponent<PlayerDamage>();
}

PlayerCanvas* FindPlayerCanvas(PlayerControllerBase& pc) {
    if (auto* canvas = dynamic_cast<PlayerCanvas*>(pc.playerCanvas.Get())) return canvas;
    // Unlike the damage lookup, this one also searches the children of the controller's object.
    return pc.gameObject().GetComponentInChildren<PlayerCanvas>();
}

}  // namespace

void RegisterHealthComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<PlayerHealth>();
    registry.Register<PlayerDamage>();
    registry.Register<PlayerCanvas>();

    PlayerControllerHooks& controller = PlayerControllerBase::Hooks();
    controller.isHealthDead = [](const PlayerControllerBase& pc) {
        const PlayerHealth* health = FindPlayerHealth(pc);
        return health && health->isDead;
    };
    controller.markHealthDead = [](PlayerControllerBase& pc) {
        // Sets the mark only. ModifyHealth's death branch checks isDead, so a player marked here
        // is not reported to OnPlayerDied by a later hit.
        if (PlayerHealth* health = FindPlayerHealth(pc)) health->isDead = true;
    };

    TavrinGameManager::Hooks().hideOverheadCanvas = [](PlayerControllerBase& pc) {
        if (PlayerCanvas* canvas = FindPlayerCanvas(pc)) canvas->gameObject().SetActive(false);
    };

    PlayerProfile::Hooks().refreshPlayerHealth = [] {
        const TavrinGameManager* gm = TavrinGameManager::Instance();
        PlayerControllerBase* pc = gm ? gm->pcBase.Get() : nullptr;
        if (!pc) return;
        // SetValues also resets current health, so a refresh puts a living player back at the
        // level's base value.
        if (PlayerHealth* health = FindPlayerHealth(*pc)) health->SetValues();
    };

    WeaponHooks& weapons = PlayerWeapon::Hooks();
    weapons.playerWeapons = [](PlayerControllerBase& pc) -> std::vector<engine::Ref<PlayerWeapon>>* {
        PlayerDamage* damage = FindPlayerDamage(pc);
        // Hands out the component's own list, not a copy: changes by the caller reach PlayerDamage
        // directly, and the pointer must not be kept beyond the component's life.
        return damage ? &damage->playerWeapons : nullptr;
    };
    weapons.activeWeapon = [](PlayerControllerBase& pc) -> engine::Ref<PlayerWeapon>* {
        PlayerDamage* damage = FindPlayerDamage(pc);
        return damage ? &damage->activeWeapon : nullptr;
    };
    weapons.damagePlayerShouldDeal = [](PlayerControllerBase& pc) {
        PlayerDamage* damage = FindPlayerDamage(pc);
        // Until this hook is set, PlayerWeapon::DamageOfOneHit falls back to the weapon's base
        // damage without bonuses.
        return damage ? damage->GetDamagePlayerShouldDeal() : 0.0f;
    };

    NPCBase::Hooks().modifyPlayerHealth = [](PlayerControllerBase& pc, float amount, NPCBase* attackingNpc) {
        // The amount goes through with its sign unchanged, so an enemy hit has to arrive negative
        // to hurt. Passing false for isRegen lets it start combat.
        if (PlayerHealth* health = FindPlayerHealth(pc)) health->ModifyHealth(amount, false, attackingNpc);
    };
}

}  // namespace tavrin
