// The spine of an area scene: which area it is, the player's controller it creates and exposes, the
// scene's stations, the player's death and resurrection, and the two ways of changing scene.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/math/vector.h"
#include "game/core/active_area.h"
#include "game/core/area.h"
#include "game/poi/poi_type.h"

namespace engine {
class GameObject;
}

namespace tavrin {

class PlayerController;
class PlayerControllerBase;
class PoiBase;

// Implemented by the scene's transition station (TransitionPoi): where a hero arriving in the scene is
// placed. Either may be null.
class PlayerArrivalPoint {
  public:
    virtual ~PlayerArrivalPoint() = default;
    virtual engine::GameObject* placePlayerHereForTheFirstLoadOfSceneObject() const = 0;
    virtual engine::GameObject* placePlayerAtTransitionDoneObject() const = 0;
};

// Implemented by the boss chest station (ChestPoi): the manager hides the scene's first one at start.
class BossChestStation {
  public:
    virtual ~BossChestStation() = default;
};

// Calls from the manager into the scene's other managers, which plug themselves in. Each may be
// empty: the step is then skipped, with a log line, as it is when that manager is not in the scene.
struct GameManagerHooks {
    // The experience bar's canvas group (XPCanvas) fades to `alpha` over `duration` s.
    std::function<void(float alpha, float duration)> fadeExperienceBar;
    // The canvas manager's currency display fades; empty when there is none.
    std::function<void(float alpha, float duration)> fadeCurrencyDisplay;
    // The canvas manager switches to a view of its view list (0 gameplay, 10 death), leaving
    // controllability alone.
    std::function<void(int32_t view)> showCanvasView;
    // NPCManager.Init().
    std::function<void()> npcManagerInit;
    // MissionManager.InitDelayed().
    std::function<void()> missionManagerInitDelayed;
    // The services manager: set when one exists.
    std::function<void(const std::string& areaName)> logLevelStartEvent;
    std::function<void(const std::string& areaName)> logNonUniqueLevelStartEventCount;
    std::function<void()> reloadInterstitials;
    // The transition canvas: alpha 1, then its cloud animation backwards (ReverseClouds).
    std::function<void()> revealSceneFromClouds;
    // The open-sea manager's linked-area entry for `lastVisitedArea`: its placePlayerHere, or null.
    std::function<engine::GameObject*(Area lastVisitedArea)> shipSpawnPoint;
    // The follow camera's target.
    std::function<void(engine::GameObject& target)> setCameraTarget;
    // The ship's death effect (PlayerControllerBoat.OnDeathFx).
    std::function<void(PlayerControllerBase& ship)> shipDeathFx;
    // Destroys the range-marker object of every weapon of the player.
    std::function<void(PlayerControllerBase&)> destroyWeaponRangeMarkers;
    // Empties the active weapon's front-trigger list and deactivates its range marker (if it still exists).
    std::function<void(PlayerControllerBase&)> clearActiveWeaponTrigger;
    // Deactivates the controller's overhead canvas (PlayerCanvas).
    std::function<void(PlayerControllerBase&)> hideOverheadCanvas;
    // Every NPC area: clears its player-inside flags and sends its active NPCs back into the area.
    std::function<void()> sendNpcsBackToTheirAreas;
};

class TavrinGameManager : public engine::Component,
                          public engine::SceneSingleton<TavrinGameManager>,
                          public ActiveAreaSource {
    ENGINE_COMPONENT(TavrinGameManager)

  public:
    static constexpr std::string_view kLastSceneKey = "SCENE_TO_LOAD_AFTER_SPLASH_SCREEN";
    static constexpr std::string_view kAreaStartKeyPrefix = "GA_EVENT_STARTTIME_";
    static constexpr std::string_view kResurrectLog = "<color=yellow> Resurrecting player... </color> ";
    static constexpr int kTweenCapacity = 2000;
    static constexpr float kAreaStartAnalyticsDelay = 2.0f;   // real time
    static constexpr float kReloadInterstitialsDelay = 3.0f;  // scaled time
    static constexpr float kFirstSpawnPlacementDelay = 0.01f;
    static constexpr float kFirstShipDestroyDelay = 0.5f;
    static constexpr float kShipCreateDelay = 0.1f;
    static constexpr float kFadeDuration = 0.2f;
    static constexpr float kSinkDepth = 20.0f;
    static constexpr float kSinkDuration = 2.0f;
    static constexpr int32_t kGameplayView = 0;
    static constexpr int32_t kDeathView = 10;

    static GameManagerHooks& Hooks();

    // ---- Fields, in declaration order ----
    Area activeArea = Area::Area1;
    // Template names (assets/templates/NAME.json) of the walking player and of the player's ship.
    std::string playerTemplate;
    std::string playerShipTemplate;
    engine::Ref<PlayerController> pc;
    // The ship controller while one exists (the ship's own type arrives with the ship).
    engine::Ref<PlayerControllerBase> pcBoat;
    // Whichever controller is the active player; everybody checks it before use.
    engine::Ref<PlayerControllerBase> pcBase;
    engine::Vector3 deathPos;
    // The boss chest station (a BossChestStation), hidden at start.
    engine::Ref<engine::Component> chestPoiForBoss;
    float globalTimescale = 1.0f;
    std::vector<engine::Ref<PoiBase>> poiBases;
    // The scene's transition station (a PlayerArrivalPoint).
    engine::Ref<engine::Component> transitionPoi;
    engine::Ref<engine::Component> cameraFollow;
    std::vector<engine::Ref<engine::Component>> chestPois;
    bool gg = false;
    bool goToNextScene = false;

    void VisitFields(engine::FieldVisitor& v) override;

    Area ActiveArea() const override { return activeArea; }

    // Start: schedules ReloadInterstitials 3 s later on scaled time.
    void Start() override;
    // Update: drives a background scene load started by LoadYourAsyncScene, one step per frame.
    void Update() override;

    // The scene initialisation, run once per scene as the last step of the profile's game start.
    void InitializeGame();
    void SpawnPlayer(bool isRespawn);
    void OnPlayerDied();
    // The reward of the revive video. Acts only while there is no active controller or it is dead;
    // a second reward for the same death is logged and ignored.
    void ResurrectPlayer();
    void TogglePois(bool state);
    void TogglePoi(PoiType _poiType, bool state);
    void LoadSceneCleanly(const std::string& sceneName);
    // Loads the next scene in the background and shows it once goToNextScene is set. A second call while
    // one is pending is ignored.
    void LoadYourAsyncScene(const std::string& sceneToLoad);
    const std::vector<engine::Ref<engine::Component>>& GetRvPois() const { return chestPois; }
    void ClearTweens();
    // The area-start analytics step (scheduled 2 s after initialisation).
    void LogAreaStartTime();

    // |a - b| <= threshold.
    static bool FastApproximately(float a, float b, float threshold) { return std::fabs(a - b) <= threshold; }

    // Application pause (sent to the background and back): remembers the scene for the next launch.
    // The engine calls it on the scene's manager; ApplicationPause is the step itself, which does the
    // storing only when a manager exists.
    void OnApplicationPause(bool paused) override { ApplicationPause(paused); }
    static void ApplicationPause(bool paused);

    // The background load in progress, or null.
    const std::shared_ptr<engine::AsyncSceneLoad>& asyncLoad() const { return asyncLoad_; }

  private:
    void CreateWalkingPlayer(bool isRespawn);
    void ScheduleShip(bool isRespawn);
    void PlaceAtArrivalPoint();

    enum class AsyncStep { None, WaitFrame, Loading };
    AsyncStep asyncStep_ = AsyncStep::None;
    std::string asyncScene_;
    int64_t asyncRequestFrame_ = 0;
    std::shared_ptr<engine::AsyncSceneLoad> asyncLoad_;
};

// Registers the game manager with the component registry and connects it to the profile's game start.
void RegisterGameManagerComponents();

}  // namespace tavrin
