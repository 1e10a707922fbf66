// The services component types, and the services' hook slots of the other subsystems.
#include <string>

#include "engine/core/component_registry.h"
#include "game/characters/enemy_npc.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_health_hooks.h"
#include "game/progression/player_profile.h"
#include "game/services/house_ad.h"
#include "game/services/services_manager.h"

namespace tavrin {

namespace {

// Registers the two services components and fills the hook slots of the game manager, player
// health, player profile and enemies, so that those subsystems reach analytics through plain
// callbacks. RegisterServicesComponents stores lambdas that capture nothing and look up
// ServicesManager::Instance() on each call, so they may be installed before a services object
// exists and hold no pointer to one that is gone.
std::string CurrentAreaName() {
    if (TavrinGameManager* gm = TavrinGameManager::Instance()) return std::string(AreaName(gm->activeArea));
    return {};
}

}  // namespace

void RegisterServicesComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<ServicesManager>();
    registry.Register<HouseAd>();

    // Each hook finds the services object when it runs: without one nothing is sent.
    GameManagerHooks& gm = TavrinGameManager::Hooks();
    // The string argument is ignored: the area comes from the game manager, and without one no
    // start is logged.
    gm.logLevelStartEvent = [](const std::string&) {
        if (ServicesManager* s = ServicesManager::Instance()) {
            if (TavrinGameManager* m = TavrinGameManager::Instance()) s->LogLevelStartEvent(m->activeArea);
        }
    };
    gm.logNonUniqueLevelStartEventCount = [](const std::string&) {
        if (ServicesManager* s = ServicesManager::Instance()) {
            if (TavrinGameManager* m = TavrinGameManager::Instance())
                s->LogNonUniqueLevelStartEventCount(m->activeArea);
        }
    };

    gm.reloadInterstitials = [] {
        if (ServicesManager* s = ServicesManager::Instance()) s->ReloadInterstitials();
    };
    // A lost level is a finish with isWin false, which becomes a Fail progression record.
    HealthHooks().logLevelLost = [] {
        if (ServicesManager* s = ServicesManager::Instance()) s->LogLevelFinishEvent(false, false);
    };

    PlayerProfileHooks& profile = PlayerProfile::Hooks();
    // Without a game manager the location is empty, but the level record is still sent.
    profile.logPlayerLevelDesignEvent = [](int32_t level) {
        if (ServicesManager* s = ServicesManager::Instance())
            s->LogPlayerLevelDesignEvent(CurrentAreaName(), level);
    };
    profile.sendAttributionEvent = [](const std::string& name, const std::string& value) {
        if (ServicesManager* s = ServicesManager::Instance()) s->SendAttributionEvent(name, value);
    };

    EnemyHooks& enemy = NPC::Hooks();
    enemy.logKillEvent = [](int32_t xp, int32_t cash, const std::string& id) {
        if (ServicesManager* s = ServicesManager::Instance()) s->LogKillEvent(xp, cash, id);
    };
    // A win also produces an attribution record, added by ProgressEvent.
    enemy.logLevelFinishEvent = [](bool isWin, bool ad) {
        if (ServicesManager* s = ServicesManager::Instance()) s->LogLevelFinishEvent(isWin, ad);
    };
}

}  // namespace tavrin
