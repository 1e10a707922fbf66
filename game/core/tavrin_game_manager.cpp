// The game manager: scene initialisation, spawning, death and resurrection, stations, scene changes.
#include "game/core/tavrin_game_manager.h"

#include <spdlog/spdlog.h>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/graphics/projector.h"
#include "engine/physics/collider.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/instantiate.h"
#include "game/core/time_manager.h"
#include "game/player/player_controller.h"
#include "game/poi/poi_base.h"
#include "game/progression/player_profile.h"
#include "game/progression/player_record.h"

namespace tavrin {

namespace {

constexpr const char* kSinkingTweenId = "SinkingPlayerShip";

engine::Ref<engine::Object> TargetOf(engine::Component& c) {
    return engine::Ref<engine::Object>(&c.gameObject());
}

}  // namespace

// One set of hooks for the whole program, built on first use and shared by every manager. A hook
// may be empty, so each use below tests it before calling.
GameManagerHooks& TavrinGameManager::Hooks() {
    static GameManagerHooks hooks;
    return hooks;
}

void TavrinGameManager::VisitFields(engine::FieldVisitor& v) {
    v("activeArea", activeArea);
    v("playerTemplate", playerTemplate);
    v("playerShipTemplate", playerShipTemplate);
    v("pc", pc);
    v("pcBoat", pcBoat);
    v("pcBase", pcBase);
    v("deathPos", deathPos);
    v("chestPoiForBoss", chestPoiForBoss);
    v("globalTimescale", globalTimescale);
    v("poiBases", poiBases);
    v("transitionPoi", transitionPoi);
    v("cameraFollow", cameraFollow);
    v("chestPois", chestPois);
    v("gg", gg);
    v("goToNextScene", goToNextScene);
}

// ---- Lifecycle ----

void TavrinGameManager::Start() {
    // The hook is looked up when the call fires, not when it is scheduled, so a services manager
    // that arrives during the delay is still used.
    engine()
        .tweens()
        .DelayedCall(
            kReloadInterstitialsDelay,
            [] {
                if (Hooks().reloadInterstitials) {
                    Hooks().reloadInterstitials();
                } else {
                    spdlog::info("TavrinGameManager: no services manager; interstitials are not reloaded");
                }
            })
        .SetScaled(true)
        .SetTarget(TargetOf(*this));
}

// ---- Scene initialisation ----

void TavrinGameManager::InitializeGame() {
    // The order of the steps matters. The old tweens go first because later steps put delayed
    // calls of their own into the same scheduler, and a KillAll after them would drop the ship,
    // the arrival placement and the area log.
    engine::TweenScheduler& tweens = engine().tweens();
    // 1. Nothing of the previous scene keeps running (component-owned timers are not tweens and stay).
    tweens.KillAll();
    tweens.SetCapacity(static_cast<size_t>(kTweenCapacity));
    // 2.
    engine().time().scale = globalTimescale;
    // 3.
    SpawnPlayer(false);
    // 4. Active stations in scene order; an inactive one is not collected (and not hidden in a rush).
    poiBases.clear();
    // TogglePois and TogglePoi work on this list alone, so a station that becomes active later is
    // not touched by them until the next InitializeGame. The list is filled before step 5 hides
    // the chest.
    for (PoiBase* poi : engine().FindObjectsOfType<PoiBase>()) poiBases.emplace_back(poi);
    // 5.
    chestPoiForBoss.Reset();
    if (BossChestStation* chest = engine().FindObjectOfType<BossChestStation>()) {
        // The station type is found first and then cast across to its component, since the
        // reference and the game object hang on the component side. A failed cast leaves
        // chestPoiForBoss empty and the object as it was.
        if (auto* component = dynamic_cast<engine::Component*>(chest)) {
            chestPoiForBoss = component;
            component->gameObject().SetActive(false);
        }
    }
    // 6.
    if (PlayerProfile* profile = PlayerProfile::Instance()) {
        profile->UpdateLastVisitedArea(activeArea);
    } else {
        spdlog::info("TavrinGameManager: no player profile; the last visited area is not recorded");
    }
    // 7.
    if (Hooks().npcManagerInit) {
        Hooks().npcManagerInit();
    } else {
        spdlog::info("TavrinGameManager: no NPC manager in the scene; NPCManager.Init skipped");
    }
    // 8.
    transitionPoi.Reset();
    // The hero from step 3 is moved by a delayed PlaceAtArrivalPoint, which reads transitionPoi
    // when it fires; the point has to be known by then. On the open sea it stays empty, as the
    // ship takes its spot from a hook.
    if (!IsOpenSea(activeArea)) {
        if (PlayerArrivalPoint* arrival = engine().FindObjectOfType<PlayerArrivalPoint>())
            transitionPoi = dynamic_cast<engine::Component*>(arrival);
    }
    // 9.
    if (Hooks().missionManagerInitDelayed) {
        Hooks().missionManagerInitDelayed();
    } else {
        spdlog::info(
            "TavrinGameManager: no mission manager in the scene; MissionManager.InitDelayed skipped");
    }
    // 10.
    const engine::Ref<TavrinGameManager> self(this);
    tweens
        .DelayedCall(kAreaStartAnalyticsDelay,
                     [self] {
                         if (TavrinGameManager* gm = self.Get()) gm->LogAreaStartTime();
                     })
        .SetTarget(TargetOf(*this));
    // 11.
    if (Hooks().revealSceneFromClouds) {
        Hooks().revealSceneFromClouds();
    } else {
        spdlog::info("TavrinGameManager: no transition canvas; the scene is shown without clouds");
    }
}

// Logs two events: the first start of an area, once per store, and a count of every start. The
// stored key doubles as the mark that the first one has been sent.
void TavrinGameManager::LogAreaStartTime() {
    const std::string areaName(AreaName(activeArea));
    const std::string key = std::string(kAreaStartKeyPrefix) + areaName;
    engine::Prefs* prefs = engine::Prefs::Current();
    const bool servicesManager = static_cast<bool>(Hooks().logLevelStartEvent);
    if (!servicesManager)
        spdlog::info("TavrinGameManager: no services manager; the area start is not logged");
    // Without a services manager the key is not written either, so the first start can still be
    // logged on a later visit.
    if (prefs && servicesManager && !prefs->HasKey(key)) {
        Hooks().logLevelStartEvent(areaName);
        // Without a time manager the play time counts as 0.
        const TimeManager* time = TimeManager::Instance();
        prefs->SetInt(key, time ? static_cast<int32_t>(time->gameWorldTime) : 0);
    }
    // Outside the check above, so repeat visits count too.
    if (Hooks().logNonUniqueLevelStartEventCount) Hooks().logNonUniqueLevelStartEventCount(areaName);
}

// ---- Spawning ----

void TavrinGameManager::SpawnPlayer(bool isRespawn) {
    // 1.
    if (Hooks().fadeExperienceBar) Hooks().fadeExperienceBar(1.0f, kFadeDuration);
    // 2. Range markers of all weapons stay hidden until a weapon is set up again.
    for (engine::Projector* projector : engine().FindObjectsOfType<engine::Projector>())
        projector->gameObject().SetActive(false);
    // 3.
    engine().tweens().Kill(kSinkingTweenId);
    // Leaves the sinking tween alone, hence the separate Kill above. OnPlayerDied relies on this
    // gap, as it calls ClearTweens right after it has set the ship sinking.
    ClearTweens();
    if (IsOpenSea(activeArea)) {
        ScheduleShip(isRespawn);
    } else {
        CreateWalkingPlayer(isRespawn);
    }
}

// Replaces the walking player at once, unlike the ship, which ScheduleShip rebuilds after a delay.
// Both references are cleared before anything is created, so a failure leaves no active player,
// and ResurrectPlayer accepts that state for another try.
void TavrinGameManager::CreateWalkingPlayer(bool isRespawn) {
    if (PlayerController* old = pc.Get()) scene().Destroy(&old->gameObject());
    pc.Reset();
    pcBase.Reset();
    // Without a transition point the hero appears where the manager's object stands.
    const engine::Vector3 position = isRespawn ? deathPos : transform().position();
    engine::GameObject* created =
        engine::Instantiate(scene(), playerTemplate, position, transform().rotation());
    if (!created) {
        spdlog::error("TavrinGameManager: the player template \"{}\" could not be created", playerTemplate);
        return;
    }
    PlayerController* controller = created->GetComponentInChildren<PlayerController>(true);
    if (!controller) {
        spdlog::error("TavrinGameManager: the player template \"{}\" has no PlayerController",
                      playerTemplate);
        return;
    }
    pc = controller;
    pcBase = controller;
    // A resurrected hero stays at deathPos; the rest moves a first arrival to its spot.
    if (isRespawn) return;
    const engine::Ref<TavrinGameManager> self(this);
    const engine::Ref<PlayerController> spawned(controller);
    engine()
        .tweens()
        .DelayedCall(kFirstSpawnPlacementDelay,
                     [self, spawned] {
                         // If a death and a respawn came during the delay, pc names another hero,
                         // and without the comparison this late call would pull the new one from
                         // deathPos to the arrival point.
                         TavrinGameManager* gm = self.Get();
                         if (gm && spawned && gm->pc == spawned) gm->PlaceAtArrivalPoint();
                     })
        .SetTarget(TargetOf(*this));
}

void TavrinGameManager::PlaceAtArrivalPoint() {
    PlayerController* player = pc.Get();
    if (!player) return;
    engine::Component* station = transitionPoi.Get();
    const auto* arrival = dynamic_cast<const PlayerArrivalPoint*>(station);
    if (!arrival) return;
    // The spot for a first load wins over the one used after a transition.
    engine::GameObject* spot = arrival->placePlayerHereForTheFirstLoadOfSceneObject();
    if (!spot) spot = arrival->placePlayerAtTransitionDoneObject();
    if (!spot) {
        spdlog::warn("TavrinGameManager: the transition point has no arrival spot; the player stays put");
        return;
    }
    player->transform().SetPosition(spot->transform().position());
    player->transform().SetRotation(spot->transform().rotation());
}

// Swaps the ship in two delayed steps: the first destroys the old one and clears the references,
// the second creates and places the new one. A first spawn waits kFirstShipDestroyDelay +
// kShipCreateDelay in all, a respawn 0 + kShipCreateDelay. The callbacks carry a reference and not
// the bare manager, which may be gone when they fire.
void TavrinGameManager::ScheduleShip(bool isRespawn) {
    const engine::Ref<TavrinGameManager> self(this);
    engine()
        .tweens()
        .DelayedCall(
            isRespawn ? 0.0f : kFirstShipDestroyDelay,
            [self, isRespawn] {
                TavrinGameManager* gm = self.Get();
                if (!gm) return;
                if (PlayerControllerBase* ship = gm->pcBoat.Get()) gm->scene().Destroy(&ship->gameObject());
                // From here until the second step there is no active controller: OnPlayerDied
                // ignores calls, while ResurrectPlayer lets them through, and that is how two
                // creations can be pending at once.
                gm->pcBoat.Reset();
                gm->pcBase.Reset();
                gm->engine()
                    .tweens()
                    .DelayedCall(
                        kShipCreateDelay,
                        [self, isRespawn] {
                            TavrinGameManager* later = self.Get();
                            if (!later) return;
                            // A second resurrection may have created one meanwhile.
                            if (PlayerControllerBase* stale = later->pcBoat.Get())
                                later->scene().Destroy(&stale->gameObject());
                            later->pcBoat.Reset();
                            later->pcBase.Reset();
                            engine::GameObject* ship = engine::Instantiate(
                                later->scene(), later->playerShipTemplate, later->transform().position(),
                                later->transform().rotation());
                            if (!ship) {
                                spdlog::error(
                                    "TavrinGameManager: the ship template \"{}\" could not be "
                                    "created",
                                    later->playerShipTemplate);
                                return;
                            }
                            // Detached before the scale is set below: without a parent, a local
                            // scale of 1, 1, 1 is also the world scale.
                            ship->SetParent(nullptr);
                            auto* controller = ship->GetComponentInChildren<PlayerControllerBase>(true);
                            if (!controller) {
                                spdlog::error(
                                    "TavrinGameManager: the ship template \"{}\" has no "
                                    "controller",
                                    later->playerShipTemplate);
                                return;
                            }
                            later->pcBoat = controller;
                            later->pcBase = controller;
                            ship->transform().SetLocalScale({1, 1, 1});
                            if (isRespawn) {
                                ship->transform().SetPosition(later->deathPos);
                            } else {
                                const PlayerProfile* profile = PlayerProfile::Instance();
                                // Without a profile the ship is placed as if the player came from
                                // Area1.
                                const Area last = profile ? profile->player.lastVisitedArea : Area::Area1;
                                engine::GameObject* spot =
                                    Hooks().shipSpawnPoint ? Hooks().shipSpawnPoint(last) : nullptr;
                                if (spot) {
                                    ship->transform().SetPosition(spot->transform().position());
                                    ship->transform().SetRotation(spot->transform().rotation());
                                } else {
                                    spdlog::warn(
                                        "TavrinGameManager: the open sea has no spawn point "
                                        "linked to {}; the ship stays at the template's place",
                                        AreaName(last));
                                }
                            }
                            if (Hooks().setCameraTarget) Hooks().setCameraTarget(*ship);
                        })
                    .SetTarget(TargetOf(*gm));
            })
        .SetTarget(TargetOf(*this));
}

// Runs on death and before each spawn, so that these effects of the old player do not carry on
// into the new one's life.
void TavrinGameManager::ClearTweens() {
    engine::TweenScheduler& tweens = engine().tweens();
    tweens.Kill("ShipRotate");
    tweens.Kill(PlayerControllerBase::kCameraFovTweenId);
    tweens.Kill("LevelUpTextAnimateUp");
}

// ---- Death and resurrection ----

void TavrinGameManager::OnPlayerDied() {
    PlayerControllerBase* active = pcBase.Get();
    if (!active) {
        spdlog::warn("TavrinGameManager: OnPlayerDied without an active controller; ignored");
        return;
    }
    // MarkDead in step 9 sets this state. It keeps a second report of the same death from
    // overwriting deathPos or counting the death twice.
    if (active->IsDead()) {
        spdlog::warn("TavrinGameManager: OnPlayerDied for a player who is already dead; ignored");
        return;
    }
    // 1.
    deathPos = active->transform().position();
    // 2.
    if (active->pcType == PlayerControllerType::Human) {
        if (auto* walker = dynamic_cast<PlayerController*>(active)) walker->RagdollPlayer();
    } else if (PlayerControllerBase* ship = pcBoat.Get()) {
        // SetRelative makes the vector an offset from where the ship floats. deathPos was stored
        // before the sinking starts, so a resurrected ship comes back at the height where it died
        // and not kSinkDepth below.
        engine()
            .tweens()
            .Move(ship->transform(), {0.0f, -kSinkDepth, 0.0f}, kSinkDuration)
            .SetRelative(true)
            .SetId(kSinkingTweenId);
        if (Hooks().shipDeathFx) Hooks().shipDeathFx(*ship);
    }
    // 3.
    ClearTweens();
    // 4.
    if (Hooks().destroyWeaponRangeMarkers) Hooks().destroyWeaponRangeMarkers(*active);
    // 5.
    if (Hooks().fadeCurrencyDisplay) Hooks().fadeCurrencyDisplay(0.0f, kFadeDuration);
    if (Hooks().fadeExperienceBar) Hooks().fadeExperienceBar(0.0f, kFadeDuration);
    // 6.
    if (Hooks().showCanvasView) {
        Hooks().showCanvasView(kDeathView);
    } else {
        spdlog::info("TavrinGameManager: no canvas manager; the death view is not shown");
    }
    // 7.
    active->isControllable = false;
    if (Hooks().hideOverheadCanvas) Hooks().hideOverheadCanvas(*active);
    if (auto* collider = active->gameObject().GetComponent<engine::Collider>()) collider->SetEnabled(false);
    // Disabling the controller leaves its game object in place, so the ragdoll or the sinking ship
    // stays in the scene.
    active->SetEnabled(false);
    // 8.
    if (Hooks().clearActiveWeaponTrigger) Hooks().clearActiveWeaponTrigger(*active);
    // 9.
    active->MarkDead();
    // 10.
    if (Hooks().sendNpcsBackToTheirAreas) Hooks().sendNpcsBackToTheirAreas();
    // 11.
    if (PlayerProfile* profile = PlayerProfile::Instance()) {
        profile->RaiseStatistic(profile_keys::kStatTotalDied, 1.0);
    } else {
        spdlog::info("TavrinGameManager: no player profile; the death is not counted");
    }
}

void TavrinGameManager::ResurrectPlayer() {
    // A reward callback may fire twice; only a dead (or missing) player comes back.
    if (const PlayerControllerBase* active = pcBase.Get(); active && !active->IsDead()) {
        spdlog::warn("TavrinGameManager: ResurrectPlayer while the player is alive; ignored");
        return;
    }
    spdlog::info("{}", kResurrectLog);
    // SpawnPlayer fades the experience bar back in itself, so just the view and the currency
    // display are restored here. On the open sea it returns before the new ship exists, as the
    // creation is delayed.
    SpawnPlayer(true);
    if (Hooks().showCanvasView) Hooks().showCanvasView(kGameplayView);
    if (Hooks().fadeCurrencyDisplay) Hooks().fadeCurrencyDisplay(1.0f, kFadeDuration);
}

// ---- Stations ----

void TavrinGameManager::TogglePois(bool state) {
    // Stations are hidden through collider and scale while their objects stay active, so a later
    // search for active stations still finds them.
    for (const engine::Ref<PoiBase>& ref : poiBases) {
        PoiBase* poi = ref.Get();
        if (!poi) continue;
        if (engine::Collider* collider = poi->StationCollider()) collider->SetEnabled(state);
        // Showing sets the scale to 1, 1, 1, whatever it was before hiding.
        poi->transform().SetLocalScale(state ? engine::Vector3{1, 1, 1} : engine::Vector3{0, 0, 0});
    }
}

void TavrinGameManager::TogglePoi(PoiType _poiType, bool state) {
    for (const engine::Ref<PoiBase>& ref : poiBases) {
        PoiBase* poi = ref.Get();
        if (!poi || poi->poiType != _poiType) continue;
        if (engine::Collider* collider = poi->StationCollider()) collider->SetEnabled(state);
        poi->transform().SetLocalScale(state ? engine::Vector3{1, 1, 1} : engine::Vector3{0, 0, 0});
        // Stops at the first match in scene order; further stations of the same type stay as they
        // are.
        return;
    }
}

// ---- Scene changes ----

void TavrinGameManager::LoadSceneCleanly(const std::string& sceneName) {
    spdlog::info("<color=yellow> Loading scene: {} </color> [Please use this method to load scenes]",
                 sceneName);
    // Done before the load, so that pending tweens and delayed calls of the old scene do not run
    // on into the new one.
    engine().tweens().KillAll();
    engine().LoadScene(sceneName);
}

// Records the request; the work is done step by step in Update. One load at a time: a second
// request is refused until the step is back at None.
void TavrinGameManager::LoadYourAsyncScene(const std::string& sceneToLoad) {
    if (asyncStep_ != AsyncStep::None) {
        spdlog::warn("TavrinGameManager: a scene is already loading in the background; \"{}\" is ignored",
                     sceneToLoad);
        return;
    }
    asyncScene_ = sceneToLoad;
    asyncStep_ = AsyncStep::WaitFrame;
    asyncRequestFrame_ = engine().time().frameCount;
}

void TavrinGameManager::Update() {
    switch (asyncStep_) {
        case AsyncStep::None:
            return;
        case AsyncStep::WaitFrame:
            // A request made in frame 100 starts loading in frame 101 at the earliest, even when
            // this Update runs later in frame 100.
            if (engine().time().frameCount <= asyncRequestFrame_) return;
            asyncLoad_ = engine().LoadSceneAsync(asyncScene_);
            if (!asyncLoad_) {
                spdlog::error("TavrinGameManager: the scene \"{}\" cannot be loaded", asyncScene_);
                asyncStep_ = AsyncStep::None;
                return;
            }
            // Holds the loaded scene back until goToNextScene is set.
            asyncLoad_->allowSceneActivation = false;
            spdlog::info("Pro :{}", asyncLoad_->progress);
            asyncStep_ = AsyncStep::Loading;
            [[fallthrough]];
        case AsyncStep::Loading:
            if (asyncLoad_->failed) {
                spdlog::error("TavrinGameManager: loading \"{}\" failed: {}", asyncScene_, asyncLoad_->error);
                asyncStep_ = AsyncStep::None;
                asyncLoad_.reset();
                return;
            }
            if (asyncLoad_->isDone) return;
            // gg makes the release happen once. At progress 0.95 with goToNextScene false the
            // scene keeps waiting, and the first Update after the flag is set lets it through.
            if (asyncLoad_->progress >= 0.9f && !gg && goToNextScene) {
                gg = true;
                asyncLoad_->allowSceneActivation = true;
            }
            return;
    }
}

// The flag is ignored: the scene name is stored whether it is true or false.
void TavrinGameManager::ApplicationPause(bool) {
    engine::Engine* e = engine::Engine::Current();
    if (e && Instance()) {
        if (engine::Prefs* prefs = engine::Prefs::Current())
            prefs->SetString(kLastSceneKey, e->activeScene().name());
    }
    spdlog::info("Application ending after {} seconds", e ? e->time().realtimeSinceStartup : 0.0);
}

// ---- Registration ----

void RegisterGameManagerComponents() {
    engine::ComponentRegistry::Global().Register<TavrinGameManager>();
    // InitializeGame is started from the profile's side through this hook and not from the
    // manager's Start. The manager is looked up at call time because each scene can have its own,
    // or none.
    PlayerProfile::Hooks().initializeGame = [] {
        if (TavrinGameManager* manager = TavrinGameManager::Instance()) {
            manager->InitializeGame();
        } else {
            spdlog::info("TavrinGameManager: the scene has no game manager; it is not initialised");
        }
    };
}

}  // namespace tavrin
