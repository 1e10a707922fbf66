/*
 * Fills an area with enemies from its spawn records and passes trigger events on to them. Enabling
 * the area runs Init, at once or deferred until the NPC manager is ready; Init shuffles the spawn
 * points, spawns through the manager and lists the results in activeNpcs. That list is the shared
 * state: triggers walk it to start chases, the outer trigger checks it before recalling a stray,
 * and the death call that empties it schedules the next Init. Character behaviour is reached
 * solely through the hooks, which must be filled before the first spawn or event to have an
 * effect.
 */
#include "game/characters/npc_area.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/prefs/prefs.h"
#include "engine/text/random.h"
#include "game/characters/npc_manager.h"
#include "game/core/active_area.h"
#include "game/core/tavrin_game_manager.h"
#include "game/core/time_manager.h"
#include "game/persistence/data_manager.h"
#include "game/player/player_controller_base.h"

namespace tavrin {

// One instance for the whole program, handed out by mutable reference, so a slot assigned here
// takes effect for all areas at once.
NpcAreaHooks& GetNpcAreaHooks() {
    static NpcAreaHooks hooks;
    return hooks;
}

// ---- NpcAreaTrigger ----

void NpcAreaTrigger::VisitFields(engine::FieldVisitor& v) {
    v("type", type);
    v("npcArea", npcArea);
    v("isPlayerInTrigger", isPlayerInTrigger);
    v("radius", radius);
    v("colorEdge", colorEdge);
}

// The parents are searched before the trigger's own object, and a reference set beforehand
// survives only if no parent has an area. The radius field overwrites whatever the sphere collider
// was set to.
void NpcAreaTrigger::Start() {
    if (engine::GameObject* parent = gameObject().parent()) npcArea = parent->GetComponentInParent<NpcArea>();
    if (!npcArea) npcArea = gameObject().GetComponent<NpcArea>();
    if (auto* sphere = gameObject().GetComponent<engine::SphereCollider>()) sphere->radius = radius;
}

NpcArea* NpcAreaTrigger::Area() {
    if (!npcArea) {
        if (engine::GameObject* parent = gameObject().parent())
            npcArea = parent->GetComponentInParent<NpcArea>();
    }
    return npcArea.Get();
}

// A trigger with no area counts as ignoring. The event handlers rely on this: they dereference
// Area() without a null check right after this test.
bool NpcAreaTrigger::Ignoring() {
    NpcArea* area = Area();
    return !area || area->ignoreTriggers;
}

// The second lookup through the rigidbody covers a collider whose own parents hold no controller
// although the body it is attached to belongs to the player.
bool NpcAreaTrigger::IsPlayerCollider(const engine::Collider& collider) {
    if (collider.gameObject().GetComponentInParent<PlayerControllerBase>()) return true;
    if (engine::Rigidbody* body = collider.attachedRigidbody())
        return body->gameObject().GetComponentInParent<PlayerControllerBase>() != nullptr;
    return false;
}

namespace {

// A snapshot of the living enemies, so that a call that changes the list does not break the walk.
std::vector<engine::Component*> LivingEnemies(const NpcArea& area) {
    std::vector<engine::Component*> out;
    for (const auto& ref : area.activeNpcs)
        if (engine::Component* npc = ref.Get()) out.push_back(npc);
    return out;
}

bool Lists(const NpcArea& area, const engine::Component* npc) {
    return std::any_of(area.activeNpcs.begin(), area.activeNpcs.end(),
                       [npc](const engine::Ref<engine::Component>& r) { return r.Get() == npc; });
}

void ChaseOnto(NpcArea& area, engine::GameObject& chased) {
    auto& hook = GetNpcAreaHooks().onEnteredChaseBounds;
    if (!hook) return;
    for (engine::Component* npc : LivingEnemies(area)) hook(*npc, chased);
}

}  // namespace

void NpcAreaTrigger::OnTriggerEnter(engine::Collider& other) {
    // Only bodies count: the triggers a character carries (weapon ranges, front triggers) would
    // otherwise enter and leave on their own and clear the flag while the player is still inside.
    if (other.isTrigger || Ignoring()) return;
    NpcArea& area = *Area();
    if (IsPlayerCollider(other)) {
        if (type == NpcAreaTriggerType::Blue) {
            auto* controller = other.gameObject().GetComponentInParent<PlayerControllerBase>();
            // Repeats the two-step lookup of IsPlayerCollider, because that returns only a bool
            // and the chase needs the controller's object as its target.
            if (!controller && other.attachedRigidbody())
                controller =
                    other.attachedRigidbody()->gameObject().GetComponentInParent<PlayerControllerBase>();
            if (controller) ChaseOnto(area, controller->gameObject());
        }
        // Set for both trigger types, while only Blue starts a chase; a player inside Green alone
        // is merely noted.
        isPlayerInTrigger = true;
        return;
    }
    if (type == NpcAreaTriggerType::Blue) {
        auto& allyOf = GetNpcAreaHooks().allyOfCollider;
        if (engine::Component* ally = allyOf ? allyOf(other) : nullptr) ChaseOnto(area, ally->gameObject());
    }
}

void NpcAreaTrigger::OnTriggerExit(engine::Collider& other) {
    if (other.isTrigger || Ignoring()) return;
    NpcArea& area = *Area();
    // The player leaving only clears the flag. Enemies are recalled when they themselves cross
    // Green, not when their target does.
    if (IsPlayerCollider(other)) {
        isPlayerInTrigger = false;
        return;
    }
    if (type != NpcAreaTriggerType::Green) return;
    auto& enemyOf = GetNpcAreaHooks().enemyOfMainCollider;
    engine::Component* enemy = enemyOf ? enemyOf(other) : nullptr;
    // An enemy of another area may pass through this sphere; without the list check it would be
    // sent to the wrong center.
    if (!enemy || !Lists(area, enemy)) return;
    if (auto& exited = GetNpcAreaHooks().onExitedAreaBounds)
        exited(*enemy, area.center ? &area.center->transform() : nullptr);
}

// ---- NpcArea ----

void NpcArea::VisitFields(engine::FieldVisitor& v) {
    v("respawnTime", respawnTime);
    v("npcsRespawn", npcsRespawn);
    v("ignoreTriggers", ignoreTriggers);
    v("spawnDataNpc", spawnDataNpc);
    v("activeNpcs", activeNpcs);
    v("center", center);
    v("blue", blue);
    v("green", green);
    v("spawnPointParent", spawnPointParent);
    v("spawnPoints", spawnPoints);
    v("knownBossShipCooldowns", knownBossShipCooldowns);
}

// Waiting needs both a manager that is not yet initialised and a game manager. In a scene without
// the latter, Init runs straight away.
void NpcArea::OnEnable() {
    NPCManager* manager = NPCManager::Instance();
    if (manager && !manager->initialized() && TavrinGameManager::Instance()) {
        manager->DeferAreaInit(this);
        return;
    }
    Init();
}

void NpcArea::OnDisable() {
    CancelInvoke(kRefillTimerName);
}

void NpcArea::OnDestroy() {
    CancelInvoke(kRefillTimerName);
}

// A failed load counts as no cooldowns, so boss ships are then free to spawn.
std::vector<BossShipCooldowns> NpcArea::LoadBossShipCooldowns() {
    auto loaded = DataManager::LoadData<std::vector<BossShipCooldowns>>(kCooldownKey);
    if (!loaded.ok()) return {};
    return std::move(loaded.value);
}

// Only the stored copy goes. An area already running keeps its knownBossShipCooldowns until its
// next open-sea Init reloads them.
void NpcArea::ClearBossShipCooldowns() {
    if (engine::Prefs* prefs = engine::Prefs::Current()) prefs->DeleteKey(kCooldownKey);
}

void NpcArea::Init() {
    // A refill that was still pending would spawn a second set on top of this one.
    CancelInvoke(kRefillTimerName);

    spawnPoints.clear();
    if (engine::GameObject* parent = spawnPointParent.Get()) {
        std::vector<std::pair<float, engine::GameObject*>> keyed;
        for (engine::GameObject* child : parent->children())
            if (!child->IsDestroying()) keyed.emplace_back(engine::Random::Global().Value(), child);
        // Sorting by random keys shuffles the points: A, B, C with keys 0.7, 0.2, 0.5 become B, C,
        // A. The comparison uses the key alone, so equal keys keep child order.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [key, point] : keyed) spawnPoints.emplace_back(point);
    }

    const ActiveAreaSource* areaSource = FindActiveAreaSource();
    const bool openSea = areaSource && areaSource->ActiveArea() == Area::OpenSeaWater;
    // A summon may extend the records while they spawn (it spawns into its own area); walk a copy.
    const std::vector<SpawnDataNPC> records = spawnDataNpc;
    if (openSea) {
        knownBossShipCooldowns = LoadBossShipCooldowns();
        for (const SpawnDataNPC& data : records)
            for (int32_t i = 0; i < data.npcCount; ++i) {
                if (data.isBoss)
                    SpawnBossShip(data);
                else
                    SpawnOne(data, true);
            }
    } else {
        for (const SpawnDataNPC& data : records)
            for (int32_t i = 0; i < data.npcCount; ++i) SpawnOne(data, false);
    }

    // Runs after all records have spawned, over the whole list, so enemies still listed from an
    // earlier Init get a new waypoint too.
    if (auto& walk = GetNpcAreaHooks().setRandomWaypointSpotOnSpawn)
        for (engine::Component* npc : LivingEnemies(*this)) walk(*npc, *this);
}

engine::Component* NpcArea::SpawnOne(const SpawnDataNPC& data, bool ship) {
    engine::GameObject* point = GetRandomPoint();
    if (!point) {
        spdlog::warn("NpcArea {}: no free spawn point for an enemy of level {} ({} points); spawn skipped",
                     gameObject().name(), data.npcLevel, spawnPoints.size());
        return nullptr;
    }
    NPCManager* manager = NPCManager::Instance();
    if (!manager) {
        spdlog::warn("NpcArea {}: no NPCManager in the scene; nothing spawned", gameObject().name());
        return nullptr;
    }
    engine::Component* npc = manager->SpawnEnemyNPCSpawnData(this, point, data);
    if (!npc) return nullptr;
    if (ship) {
        if (auto& makeShip = GetNpcAreaHooks().makeShip) makeShip(*npc);
        const float yaw = engine::Random::Global().Range(0.0f, 180.0f);
        npc->transform().SetEulerAngles({0.0f, yaw, 0.0f});
    }
    // Listed only once the spawn has succeeded; a failed one never enters the list, so it cannot
    // hold up the refill.
    activeNpcs.emplace_back(npc);
    return npc;
}

// Spawns at most one ship per level within the cooldown. With npcCount 3, the first pass stores
// the current time, and the next two find an elapsed time of 0 and return.
void NpcArea::SpawnBossShip(const SpawnDataNPC& data) {
    const TimeManager* time = TimeManager::Instance();
    const double worldTime = time ? time->gameWorldTime : 0.0;
    const auto now = static_cast<int32_t>(std::trunc(worldTime));
    const std::string shipId = std::string(kBossShipIdPrefix) + std::to_string(data.npcLevel);

    auto known = std::find_if(knownBossShipCooldowns.begin(), knownBossShipCooldowns.end(),
                              [&](const BossShipCooldowns& c) { return c.shipId == shipId; });
    // The limit is inclusive: a ship recorded at 1000 is still blocked at 1300 (300 <= 300) and
    // can spawn at 1301. Fractions were dropped before, so 1300.9 counts as 1300.
    if (known != knownBossShipCooldowns.end() &&
        now - known->startingGameWorldTime <= kBossShipCooldownSeconds)
        return;
    // The record is written only for a boss ship that was actually placed.
    if (!SpawnOne(data, true)) return;
    // The iterator was taken before the spawn, so nothing called in between may add to or remove
    // from knownBossShipCooldowns.
    if (known != knownBossShipCooldowns.end()) {
        *known = BossShipCooldowns{shipId, now};  // replaced in place: the stored order stays
    } else {
        knownBossShipCooldowns.push_back(BossShipCooldowns{shipId, now});
    }
    DataManager::SaveData(knownBossShipCooldowns, kCooldownKey);
}

// Draws no random number itself; the randomness comes from the shuffle in Init. A point becomes
// free again when its last child is gone.
engine::GameObject* NpcArea::GetRandomPoint() const {
    for (const auto& ref : spawnPoints) {
        engine::GameObject* point = ref.Get();
        if (!point || point->IsDestroying()) continue;
        if (point->children().empty()) return point;
    }
    return nullptr;
}

void NpcArea::RemoveNpcOnDeath(engine::Component* n) {
    // Must be read before the erase below, which removes the entry. A repeated call for the same
    // enemy, or a null one, finds nothing listed and so starts no refill.
    const bool listed = n && Lists(*this, n);
    // Dead references are purged as well; one left behind would keep the list from ever becoming
    // empty.
    std::erase_if(activeNpcs, [n](const engine::Ref<engine::Component>& r) { return !r || r.Get() == n; });
    // Only the removal that empties the list schedules the refill, and only one at a time.
    if (!listed || !activeNpcs.empty() || !npcsRespawn || refillPending()) return;
    if (!isActiveAndEnabled()) return;  // a disabled area refills when it is enabled again
    Invoke(kRefillTimerName, respawnTime, [this] { Init(); });
}

// The flags are reset directly, without waiting for an exit event. The enemies stay in activeNpcs,
// so no refill is triggered.
void NpcArea::SendNpcsBack() {
    if (NpcAreaTrigger* b = blue.Get()) b->isPlayerInTrigger = false;
    if (NpcAreaTrigger* g = green.Get()) g->isPlayerInTrigger = false;
    const auto& hooks = GetNpcAreaHooks();
    for (engine::Component* npc : LivingEnemies(*this)) {
        if (hooks.clearFrontTrigger) hooks.clearFrontTrigger(*npc);
        if (hooks.onExitedAreaBounds) hooks.onExitedAreaBounds(*npc, center ? &center->transform() : nullptr);
    }
}

}  // namespace tavrin
