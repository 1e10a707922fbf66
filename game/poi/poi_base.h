// The base of every station (point of interest): cash payments and unlocking, the station task run
// while the hero stands in its trigger, the cooldown, and the canvas that shows all of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/math/vector.h"
#include "game/poi/poi_canvas.h"
#include "game/poi/poi_type.h"
#include "game/poi/poi_visuals.h"
#include "game/poi/task_manager.h"

namespace engine {
class Collider;
}

namespace tavrin {

// A station sits on an object with a trigger collider (the first Collider of the object). Only the
// player's own collider counts for it: the first collider on the object that carries the player
// controller (a player has exactly one; weapon triggers and pickups never count).
//
// Stored preferences: the deposit of a cash station, an integer under DepositKey(), i.e. "DEPOSIT_" +
// uniquePoiId + "_" + the active area's name. A station whose saved deposit reaches its price starts
// unlocked; nothing else is saved.
//
// Station kinds derive from it and override the hooks; an override of Start, Update or the trigger
// hooks calls the base version unless the kind replaces the behaviour on purpose.
class PoiBase : public engine::Component, public TaskCallbackReceiver {
    ENGINE_COMPONENT(PoiBase)

  public:
    static constexpr float kLockDelay = 0.01f;       // after the start hook, real time
    static constexpr float kFirstSecondCall = 0.3f;  // UpdateEverySecond, scaled time
    static constexpr float kEffectTweenTime = 0.5f;  // "_EffectAmount" of the listed materials
    static constexpr float kCanvasFadeTime = 0.25f;
    static constexpr float kLockedCanvasAlpha = 0.3f;
    static constexpr float kConfettiHeight = 5.0f;
    static constexpr const char* kEverySecondTimer = "PoiBase.UpdateEverySecond";

    PoiBase();

    // ---- Scene data and state, in declaration order ----
    std::string uniquePoiId;  // unique within an area; part of the deposit key
    PoiType poiType = PoiType::Jail;
    bool isPlayerInside = false;
    bool isOnCooldown = false;
    GameTask cooldownGameTask;  // its call-back is expected to name "OnCooldownFinished"
    engine::Color poiFillingImageNormalColor = engine::Color::White();
    bool isUnlockableByCash = false;
    int32_t currentDeposit = 0;
    int32_t depositToUnlock = 5;
    float eachX = 0.1f;  // seconds between payments
    float elapsed = 0;   // payment timer
    int32_t depositsMade = 0;
    // Renderers whose material grey (the "_EffectAmount": 0 colour, 1 grey) follows the lock state.
    std::vector<engine::Ref<engine::MeshRenderer>> materialsToChangeToGrayscaleUnlock;
    std::vector<engine::Color> minMaxGradient;  // no behaviour
    bool isLocked = false;                      // its value at start comes from the scene
    bool wasUnlockedAtStart = false;
    engine::Ref<engine::GameObject> unlockableBuilding;  // shown once unlocked
    engine::Ref<engine::GameObject> objectToDisable;     // hidden once unlocked
    float timeSinceEnteredPoi = 0;
    float timeToStartDeductingCash = 1;
    std::string poiDisplayName;
    engine::Ref<PoiCanvas> poiCanvas;
    engine::Ref<PoiVisuals> poiVisuals;
    GameTask templateGameTaskForPoi;      // its `type` selects the behaviour
    TaskManager::TaskPtr instanceOfTask;  // the running task, if any (run-time state)
    bool showHorizontalLineHere = true;   // no behaviour

    void VisitFields(engine::FieldVisitor& v) override;

    // ---- Hooks, in slot order ----
    // Start: fill to 0, the name, the saved deposit (unlocking a paid station), the lock state 0.01 s
    // later, and UpdateEverySecond every second from 0.3 s on. Other stations and the game manager's
    // controller exist by now.
    void Start() override;
    // Every second, the first call 0.3 s after start (scaled time). Nothing in the base.
    virtual void UpdateEverySecond() {}
    // After UnlockPoi showed the unlocked look (before the collider is re-enabled). Nothing in the base.
    virtual void OnPoiUnlocked() {}
    // Per frame: the remaining price, the progress fill and the cooldown countdown; nothing while the
    // game manager has no controller.
    void Update() override;
    // A collider entered: an unlocked station with an OnEnterTrigger task starts it for the player.
    void OnTriggerEnter(engine::Collider& other) override;
    // A collider left: the player's visit ends and his task is killed.
    void OnTriggerExit(engine::Collider& other) override;
    // Each physics step while a collider is inside: the player's cash payments.
    void OnTriggerStay(engine::Collider& other) override;
    // Called back by name when the station task completes: logs and blows confetti over the station.
    virtual void OnCompleteTask();

    // ---- Operations ----
    void UnlockPoi(bool fromStart);
    void LockPoi();
    void GoOnCooldown();
    void OnCooldownFinished();

    // "DEPOSIT_" + uniquePoiId + "_" + the active area's name; empty when no game manager tells the area.
    std::string DepositKey() const;
    // The station's trigger: the first collider on its object (null when it has none).
    engine::Collider* StationCollider() const;
    // True when `collider` is the player's collider for stations (see the class comment).
    static bool IsPlayerCollider(const engine::Collider& collider);

    void OnDestroy() override;

  protected:
    // Payment step of the stay hook (steps 3-8), for kinds that call it from their own stay hook.
    void TakePayment(float stepTime, engine::Collider& player);
    // True when the enter and exit hooks handle the station task: unlocked, not on cooldown, and the
    // template task of type OnEnterTrigger.
    bool RunsTaskOnEnter() const;
    // Kills the running task if the task manager still lists it, and forgets it.
    void KillRunningTask();

  private:
    void SaveDeposit();
    void ShowBuilding();
    void TweenMaterialsGray(float to);
    void FadeCanvas(float to);
    std::string TweenId(const char* what) const;
    GameTask TaskCopy(const GameTask& source) const;

    bool warnedNoArea_ = false;
    float grayTarget_ = -1;  // where the running "_EffectAmount" tweens go
    float fadeTarget_ = -1;  // where the running canvas fade goes
};

// Registers the station components (PoiBase, PoiCanvas, PoiVisuals, PoiSpecifics, GateUnlock).
void RegisterPoiComponents();

}  // namespace tavrin
