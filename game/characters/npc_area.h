// Enemy areas: spawn points, spawn records, the inner (Blue) and outer (Green) spherical triggers, the
// refill after the last enemy died, and the boss-ship cooldown records of the open sea.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"
#include "game/characters/spawn_data_npc.h"
#include "game/persistence/load_result.h"

namespace engine {
class Collider;
class GameObject;
class Transform;
}  // namespace engine

namespace tavrin {

class NpcArea;

enum class NpcAreaTriggerType : int32_t {
    Green = 0,
    Blue = 1,
};

// One boss ship's last spawn on the open sea (stored under "BossShipCooldowns" as a JSON array).
struct BossShipCooldowns {
    std::string shipId;                 // "BossShipSpawnCooldown_" + the boss's npcLevel
    int32_t startingGameWorldTime = 0;  // game-world time in whole seconds of that spawn

    void Fields(engine::FieldVisitor& v) {
        v("shipId", shipId);
        v("startingGameWorldTime", startingGameWorldTime);
    }
};

// Calls from the areas and the NPC manager into the characters (the enemy NPC and the ally of the
// character Parts), which plug themselves in. `npc` is the character's component (NPC or AllyNPC).
// An empty slot makes its step do nothing.
struct NpcAreaHooks {
    // The enemy component of a spawned copy (searched among the copy's objects), or null.
    std::function<engine::Component*(engine::GameObject& copy)> findEnemy;
    // NPC.Init(data).
    std::function<void(engine::Component& npc, const SpawnDataNPC& data)> initEnemy;
    // npc.npcArea = area.
    std::function<void(engine::Component& npc, NpcArea* area)> setEnemyArea;
    // npc.npcType = Ship (open sea).
    std::function<void(engine::Component& npc)> makeShip;
    // NPC.SetRandomWaypointSpotOnSpawn(area): the first walk inside the area.
    std::function<void(engine::Component& npc, NpcArea& area)> setRandomWaypointSpotOnSpawn;
    // NPC.OnEnteredChaseBounds(chased).
    std::function<void(engine::Component& npc, engine::GameObject& chased)> onEnteredChaseBounds;
    // NPC.OnExitedAreaBounds(center).
    std::function<void(engine::Component& npc, engine::Transform* center)> onExitedAreaBounds;
    // Empties the list of objects inside the NPC's front trigger.
    std::function<void(engine::Component& npc)> clearFrontTrigger;
    // The character of team Blue (an ally) whose collider this is, or null.
    std::function<engine::Component*(const engine::Collider&)> allyOfCollider;
    // The enemy whose main collider this is (rag-doll bodies excluded), or null.
    std::function<engine::Component*(const engine::Collider&)> enemyOfMainCollider;
    // The character's health-canvas object and exclamation mark, or null.
    std::function<engine::GameObject*(engine::Component& npc)> canvasObject;
    std::function<engine::GameObject*(engine::Component& npc)> exclamationMark;
};

NpcAreaHooks& GetNpcAreaHooks();

// A sphere trigger of an area: Blue turns the area's enemies against an intruder, Green keeps them on
// a leash and tells them the player is near.
class NpcAreaTrigger : public engine::Component {
    ENGINE_COMPONENT(NpcAreaTrigger)

  public:
    NpcAreaTriggerType type = NpcAreaTriggerType::Green;
    engine::Ref<NpcArea> npcArea;
    bool isPlayerInTrigger = false;
    float radius = 10.0f;
    engine::Color colorEdge{0.0f, 1.0f, 0.0f, 1.0f};

    void VisitFields(engine::FieldVisitor& v) override;

    // Start: finds npcArea among the parents and copies radius to the sphere collider.
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    // The collider belongs to the player: a player controller on its object (or its body's) or a parent.
    static bool IsPlayerCollider(const engine::Collider& collider);

  private:
    NpcArea* Area();
    bool Ignoring();
};

class NpcArea : public engine::Component {
    ENGINE_COMPONENT(NpcArea)

  public:
    static constexpr std::string_view kCooldownKey = "BossShipCooldowns";
    static constexpr std::string_view kBossShipIdPrefix = "BossShipSpawnCooldown_";
    static constexpr int32_t kBossShipCooldownSeconds = 300;
    static constexpr const char* kRefillTimerName = "NpcArea.Refill";

    float respawnTime = 10.0f;
    bool npcsRespawn = true;
    bool ignoreTriggers = false;
    std::vector<SpawnDataNPC> spawnDataNpc;
    std::vector<engine::Ref<engine::Component>> activeNpcs;
    engine::Ref<engine::GameObject> center;
    engine::Ref<NpcAreaTrigger> blue;
    engine::Ref<NpcAreaTrigger> green;
    engine::Ref<engine::GameObject> spawnPointParent;
    std::vector<engine::Ref<engine::GameObject>> spawnPoints;
    std::vector<BossShipCooldowns> knownBossShipCooldowns;

    void VisitFields(engine::FieldVisitor& v) override;

    // OnEnable: Init, or, while the scene's game start has not initialised the NPC manager yet, once
    // it has (so the level table and the game-world time are ready).
    void OnEnable() override;
    // OnDisable / OnDestroy: a pending refill is cancelled.
    void OnDisable() override;
    void OnDestroy() override;

    // (Re)collects the spawn points in a random order and spawns every record's npcCount enemies.
    void Init();
    // Called by a dying enemy: leaves activeNpcs; the last one schedules the refill.
    void RemoveNpcOnDeath(engine::Component* n);
    // The first shuffled spawn point with no child object, or null when all are taken.
    engine::GameObject* GetRandomPoint() const;

    // Clears both triggers' player flags and sends every active enemy back into the area (the game
    // manager does this when the player dies).
    void SendNpcsBack();

    bool refillPending() const { return IsInvoking(kRefillTimerName); }

    // The stored cooldown records: empty when the key is missing or unreadable.
    static std::vector<BossShipCooldowns> LoadBossShipCooldowns();
    // Forgets every boss-ship cooldown (the start-up step of each launch, so boss ships are available
    // again after a restart).
    static void ClearBossShipCooldowns();

  private:
    // Spawns one enemy of `data` at a free point and lists it; null (logged) when none is free.
    engine::Component* SpawnOne(const SpawnDataNPC& data, bool ship);
    void SpawnBossShip(const SpawnDataNPC& data);
};

}  // namespace tavrin
