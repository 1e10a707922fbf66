// NPC: the enemy character (every look, ships and bosses), and the waypoint marker it walks to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/characters/npc_base.h"
#include "game/characters/npc_level.h"
#include "game/characters/spawn_data_npc.h"

namespace engine {
class Animator;
class Transform;
}  // namespace engine

namespace tavrin {

class NPC;
class NpcArea;

// Calls from enemies into the NPC manager, their areas, allies and services. Each may be empty.
struct EnemyHooks {
    // Hired, interactable, initialised allies (display allies excluded), and AllyNPC.DoWeChase.
    std::function<std::vector<NPCBase*>()> allies;
    std::function<void(NPCBase& ally)> allyDoWeChase;
    // DoubleCoins.Instance.coinsMultiplier; empty: 1.
    std::function<float()> coinsMultiplier;
    // ServicesManager.LogKillEvent / LogLevelFinishEvent; GooglePlayReviewPrompt.InitViaEvent;
    // GateUnlock.OpenGate of the scene's gate.
    std::function<void(int32_t xp, int32_t cash, const std::string& id)> logKillEvent;
    std::function<void(bool isWin, bool ad)> logLevelFinishEvent;
    std::function<void()> startReviewPrompt;
    std::function<void()> openGate;
    // One boss special attack: the summon (once, at the player's position) or one bomb, cannon or lava
    // zone (abilityCount times, each at the player's position plus a random 0..10 offset in x and z).
    // The implementation creates the ability's template, sets its damage to abilityDamage, activates it.
    std::function<void(NPC& boss, Abilities ability, engine::Vector3 at)> performAbility;
};

class NPC : public NPCBase {
    ENGINE_COMPONENT(NPC)
  public:
    static constexpr float kFirstChaseDelay = 0.5f;
    static constexpr float kChaseInterval = 0.33f;
    static constexpr float kRangedRecheckDelay = 0.35f;
    static constexpr float kDespawnDelay = 2.0f;
    // A chasing humanoid this close to its target (beyond the agent's stopping distance, on the ground
    // plane) turns to face it.
    static constexpr float kFaceTargetMargin = 1.0f;
    // Without a waypoint marker a walk counts as arrived this far beyond the agent's stopping distance.
    static constexpr float kArrivalTolerance = 0.3f;
    // A wandering enemy slower than this (m/s) for kStalledTime seconds has walked as far as it can.
    static constexpr float kStalledSpeed = 0.1f;
    static constexpr float kStalledTime = 1.0f;
    // The animator trigger of the flinch a landed hit plays.
    static constexpr const char* kHitParameter = "Hit";
    static constexpr const char* kChaseTimer = "ChaseEnemy";
    static constexpr const char* kTotalKillsKey = "stat_totalKills";
    static constexpr const char* kRatingPromptPrefix = "_ratingPromptShown_";

    static EnemyHooks& Hooks();

    // ---- Fields beyond NPCBase's ----
    engine::Ref<engine::Animator> _Controller;
    SpawnDataNPC referenceSpawnData;
    engine::Ref<engine::Component> outline;
    engine::Ref<engine::Animator> animationPlayer;
    std::string terrifiedAC = "Attack";
    float delayRandomMin = 1.0f;
    float delayRandomMax = 3.0f;
    std::string _ActionMask;
    int32_t BaseLayer = 0;
    int32_t ActionLayer = 1;
    std::string pickupBaseThatGetsSpawnedOnDeath;
    std::string pickupBaseThatGetsSpawnedOnDeathBoss;
    std::string pickupBaseChest;
    int32_t countOfSpawnOnDeath = 0;
    engine::Ref<NpcArea> npcArea;
    bool Boss = false;
    std::string cannonBallTemplate;
    engine::Ref<engine::GameObject> spawnTransform;
    std::string aimAtPlayerAc = "Shoot";
    // The locomotion state name of _Controller.
    std::string controllerState = "Locomotion";

    void VisitFields(engine::FieldVisitor& v) override;

    // Speed: the locomotion blend parameter (0 standing, 0.5 walking, 1 running), on the active look's
    // animator when it has one with that parameter, else on _Controller.
    float Speed() const;
    void SetSpeed(float value);

    // Prepares the enemy from its spawn record. False (logged, enemy left inert) when the record's
    // variant or level is missing.
    bool Init(const SpawnDataNPC& data);
    bool RefreshWithLevelsData(int32_t npcLevelToInit);

    void SetRandomWaypointSpotOnSpawn(NpcArea* na);
    void GoToSpecifiedTransform(engine::Transform* movePos, float speed);
    void OnReachedTriggerTarget();
    void OnEnteredChaseBounds(engine::GameObject* _chasedObject);
    void OnExitedAreaBounds(engine::Transform* center);
    void AggroOtherNPCsFromNpcArea();
    void DoWeChase();

    void Update() override;
    void OnDie() override;
    void Attack(engine::GameObject* attacker) override;
    void DoDamage() override;
    void ChaseEnemy() override;
    void OnGetHitByEnemy(float damage, engine::GameObject* attacker) override;
    void DoWeContinueChasing() override;
    void StartChasing() override;
    void StopNpcAtSpot(bool doWeContinueChasingLogic, bool changeStateToNonAgressive) override;

  private:
    engine::Transform* RandomSpawnPoint() const;
    void WalkToRandomSpawnPoint(float speed);
    void TweenSpeedTo(float value, float duration);
    void DropBossLoot(int32_t cash);
    std::string BulletTemplate() const;
    std::string RecheckId() const;
    void FaceTargetWhenClose();
    void CheckArrivedWithoutMarker();
    void PlayHitFlinch();
    engine::Animator* LocomotionAnimator() const;
    bool initialised_ = false;
    float speedParameter_ = 0.0f;
    float stalledFor_ = 0.0f;
};

// The waypoint marker an enemy walks to while wandering.
class MoveToRandomSpotEnterTrigger : public engine::Component {
    ENGINE_COMPONENT(MoveToRandomSpotEnterTrigger)
  public:
    static constexpr const char* kLayerName = "MoveToRandomSpotTrigger";
    engine::Ref<NPC> npc;

    void VisitFields(engine::FieldVisitor& v) override { v("npc", npc); }
    void OnTriggerEnter(engine::Collider& other) override;
};

void RegisterNpcComponents();

}  // namespace tavrin
