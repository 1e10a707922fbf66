// One headless frame (with its fixed steps) of a fight: the walking hero with his health and the sword's
// front trigger runs by the joystick over a navigation mesh, ten more front triggers around him are kept
// busy by the crowd, N enemies spread over areas of 15 chase him on the mesh, and M of the game's coins lie
// around him (the busiest scene the game makes). Hero and enemies are given so much health that nobody dies
// while the frames are measured; the hero carries nothing, so the coins stay where they lie.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>
#include <unistd.h>

#include "engine/anim/anim_components.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input_system.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/nav/nav_walkable.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/demo_components.h"
#include "engine/scene/instantiate.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/text/random.h"
#include "engine/text/resources.h"
#include "game/carry/infront_of_player_trigger.h"
#include "game/characters/enemy_npc.h"
#include "game/characters/npc_area.h"
#include "game/characters/npc_base_parts.h"
#include "game/characters/npc_manager.h"
#include "game/core/registration.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller.h"
#include "game/player/player_health.h"
#include "game/player/weapon_selection.h"

namespace {

constexpr float kHugeHealth = 1.0e6f;
constexpr int kEnemiesPerArea = 15;
constexpr int kBusyTriggers = 10;

// The walking hero with his health, damage and a sword whose trigger reaches 1.5 m ahead.
constexpr const char* kPlayer = R"({
  "name": "Player",
  "components": [
    { "type": "Rigidbody", "fields": { "useGravity": false, "constraints": 116 } },
    { "type": "CapsuleCollider" },
    { "type": "PlayerController", "fields": {
        "rb": ".", "meshParent": "Mesh", "animationPlayer": "Mesh:Animator", "_Controller": "Mesh:Animator",
        "playerDamage": ".:PlayerDamage", "playerHealth": ".:PlayerHealth" } },
    { "type": "PlayerHealth", "fields": { "currentHealth": 1e6, "maximumHealth": 1e6 } },
    { "type": "PlayerDamage", "fields": { "playerWeapons": ["Weapons/Sword:PlayerWeaponSword"] } }
  ],
  "children": [
    { "name": "Mesh", "components": [ { "type": "Animator", "fields": { "controller": "Humanoid" } } ],
      "children": [
        { "name": "RightHand", "components": [ { "type": "WeaponHolder", "fields": { "weaponTypeHolder": 0 } } ] } ] },
    { "name": "Weapons", "children": [
      { "name": "Sword", "components": [ { "type": "PlayerWeaponSword", "fields": { "weaponType": 0,
            "playerTrigger": "Weapons/Sword/Trigger", "weaponMesh": "Weapons/Sword/Blade",
            "projectorObject": "Weapons/Sword/Marker" } } ],
        "children": [
          { "name": "Trigger", "position": [0, 0, 1.5], "components": [
              { "type": "SphereCollider", "fields": { "isTrigger": true, "radius": 1.5 } },
              { "type": "InfrontOfPlayerTrigger", "fields": { "eachX": 0.5 } } ] },
          { "name": "Blade" },
          { "name": "Marker" } ] } ] }
  ]
})";

struct CombatWorld {
    std::filesystem::path dir;
    std::unique_ptr<engine::Prefs> prefs;
    std::unique_ptr<engine::Engine> engine;
    tavrin::TavrinGameManager* manager = nullptr;
    tavrin::PlayerController* hero = nullptr;
    tavrin::PlayerHealth* health = nullptr;
    std::vector<tavrin::NpcArea*> areas;
    std::vector<tavrin::NPC*> enemies;
    std::vector<tavrin::InfrontOfPlayerTrigger*> busy;
    tavrin::InfrontOfPlayerTrigger* sword = nullptr;
    int pickups = 0;

    CombatWorld(int enemyCount, int pickupCount) {
        spdlog::set_level(spdlog::level::err);
        engine::RegisterEngineComponents();
        tavrin::RegisterGameComponents();
        engine::Random::SeedGlobal(7);
        dir = std::filesystem::temp_directory_path() / ("tavrin_bench_combat_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "templates");
        std::ofstream(dir / "templates" / "Player.json") << kPlayer;
        // The game's own coin: a trigger with its cash pickup, and the spinning, bobbing look.
        std::filesystem::copy_file(engine::text::Resources::Root() / "templates" / "Coin.json",
                                   dir / "templates" / "Coin.json");
        prefs = engine::Prefs::Open(dir / "store");
        engine::Prefs::SetCurrent(prefs.get());
        engine::EngineConfig config;
        config.headless = true;
        engine = std::make_unique<engine::Engine>(config);
        engine->SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(dir));
        engine::input::InputSystem::Install(*engine);
        engine::PhysicsWorld::Of(*engine);
        engine::NavMeshSystem::Of(*engine);

        auto& scene = engine->activeScene();
        scene.BeginBuild();
        auto* ground = scene.CreateObject("Ground");
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->size = {120, 1, 120};
        auto* walkable = ground->AddComponent<engine::NavWalkable>();
        walkable->shape = engine::NavShape::Box;
        walkable->size = {120, 1, 120};
        auto* npcManager = scene.CreateObject("NPCManager")->AddComponent<tavrin::NPCManager>();
        for (int32_t level = 1; level <= 2; ++level) {
            tavrin::NPCLevel row;
            row.level = level;
            row.npcHealth = kHugeHealth;
            row.npcDamageMelee = 5.0f;
            row.npcDamageRanged = 3.0f;
            row.npcDamageMeleeBoss = 10.0f;
            row.npcDamageRangedBoss = 8.0f;
            row.npcShipDamage = 10.0f;
            row.xpOnKilled = 1;
            row.cashOnKilled = 1;
            npcManager->npcLevels.push_back(row);
        }
        manager = scene.CreateObject("GameManager")->AddComponent<tavrin::TavrinGameManager>();
        manager->playerTemplate = "Player";
        scene.EndBuild();
        engine::NavMesh::Rebuild();
        manager->InitializeGame();
        hero = manager->pc.Get();
        if (!hero) {
            spdlog::error("bench_combat: no hero");
            return;
        }
        health = tavrin::FindPlayerHealth(*hero);
        tavrin::weapons::SetUpSword(*hero);

        // Ten more front triggers in a ring around the hero; the crowd around him keeps them filled.
        scene.BeginBuild();
        for (int i = 0; i < kBusyTriggers; ++i) {
            auto* object = scene.CreateObject("Front" + std::to_string(i), &hero->gameObject());
            const float angle = static_cast<float>(i) * 6.2831853f / static_cast<float>(kBusyTriggers);
            object->transform().SetLocalPosition({2.0f * std::sin(angle), 0, 2.0f * std::cos(angle)});
            auto* sphere = object->AddComponent<engine::SphereCollider>();
            sphere->isTrigger = true;
            sphere->radius = 2.0f;
            auto* trigger = object->AddComponent<tavrin::InfrontOfPlayerTrigger>();
            trigger->eachX = 0.5f;
            busy.push_back(trigger);
        }
        scene.EndBuild();

        // Coins in a grid of 1.5 m centred on the hero: he has no carrier, so he refuses them and they stay;
        // the hero and the crowd keep walking through them.
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(pickupCount))));
        for (int i = 0; i < pickupCount; ++i) {
            const float x = (static_cast<float>(i % side) - static_cast<float>(side) / 2.0f) * 1.5f;
            const float z = (static_cast<float>(i / side) - static_cast<float>(side) / 2.0f) * 1.5f;
            if (engine::Instantiate(scene, "Coin", {x, 0, z})) ++pickups;
        }

        // Areas of 15 in a ring 12..20 m around the hero, each with its spawn points and its Blue bounds.
        const int areaCount = (enemyCount + kEnemiesPerArea - 1) / kEnemiesPerArea;
        for (int a = 0; a < areaCount; ++a) {
            const float angle = static_cast<float>(a) * 6.2831853f / static_cast<float>(areaCount);
            const float reach = 12.0f + static_cast<float>(a % 3) * 4.0f;
            const engine::Vector3 at{reach * std::sin(angle), 0, reach * std::cos(angle)};
            scene.BeginBuild();
            auto* areaObject = scene.CreateObject("Area" + std::to_string(a));
            areaObject->transform().SetPosition(at);
            auto* area = areaObject->AddComponent<tavrin::NpcArea>();
            auto* points = scene.CreateObject("SpawnPoints", areaObject);
            for (int i = 0; i < 3; ++i) {
                auto* p = scene.CreateObject("Point" + std::to_string(i), points);
                p->transform().SetLocalPosition({static_cast<float>(i * 2 - 2), 0, 2});
            }
            area->spawnPointParent = points;
            auto* blue = scene.CreateObject("Blue", areaObject);
            area->blue = blue->AddComponent<tavrin::NpcAreaTrigger>();
            area->blue->type = tavrin::NpcAreaTriggerType::Blue;
            area->blue->radius = 100.0f;
            scene.EndBuild();
            area->Init();
            areas.push_back(area);
            for (int i = a * kEnemiesPerArea; i < enemyCount && i < (a + 1) * kEnemiesPerArea; ++i) {
                const int k = i - a * kEnemiesPerArea;
                MakeEnemy(*area, at + engine::Vector3{static_cast<float>(k % 5) * 1.5f - 3.0f, 0,
                                                      static_cast<float>(k / 5) * 1.5f - 1.5f});
            }
        }
        engine->RunFrames(2);
        for (auto* area : areas) area->blue->isPlayerInTrigger = true;
        for (auto* e : enemies) e->OnEnteredChaseBounds(&hero->gameObject());
        // Five seconds standing: the areas close in around the hero.
        engine->RunFrames(300);
        sword = hero->frontTrigger.Get()
                    ? dynamic_cast<tavrin::InfrontOfPlayerTrigger*>(hero->frontTrigger.Get())
                    : nullptr;
    }

    // An enemy of `area` at `position`: the NPC with a navigation agent, a kinematic body and one look
    // with its own front trigger.
    void MakeEnemy(tavrin::NpcArea& area, engine::Vector3 position) {
        auto& scene = engine->activeScene();
        scene.BeginBuild();
        auto* root = scene.CreateObject("Enemy");
        root->transform().SetPosition(position);
        auto* npc = root->AddComponent<tavrin::NPC>();
        npc->npcTeam = tavrin::NpcTeam::Red;
        npc->agent = root->AddComponent<engine::NavAgent>();
        auto* body = root->AddComponent<engine::Rigidbody>();
        body->isKinematic = true;
        body->useGravity = false;
        root->AddComponent<engine::BoxCollider>();
        npc->mainRb = body;
        auto* mesh = scene.CreateObject("npcLevel1", root);
        auto* front = scene.CreateObject("Front", mesh);
        front->transform().SetLocalPosition({0, 0, 1});
        auto* box = front->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        box->size = {2, 2, 2};
        front->AddComponent<tavrin::InfrontOfNPCTrigger>()->eachX = 1.0f;
        tavrin::NPCMesh variant;
        variant.charId = "npcLevel1";
        variant.meshParent = mesh;
        npc->npcMeshes.push_back(variant);
        scene.EndBuild();
        tavrin::SpawnDataNPC data;
        data.npcLevel = 1;
        if (!npc->Init(data)) spdlog::error("bench_combat: enemy not initialised");
        npc->npcArea = &area;
        area.activeNpcs.emplace_back(npc);
        enemies.push_back(npc);
    }

    ~CombatWorld() {
        engine.reset();
        engine::Prefs::SetCurrent(nullptr);
        prefs.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_CombatFrame(benchmark::State& state) {
    CombatWorld world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!world.hero || !world.health || !world.sword) {
        state.SkipWithError("no hero");
        return;
    }
    auto* input = engine::input::InputSystem::Find(*world.engine);
    static constexpr engine::Vector2 kSquare[4] = {{0.8f, 0.0f}, {0.0f, 0.8f}, {-0.8f, 0.0f}, {0.0f, -0.8f}};
    int64_t frames = 0;
    std::vector<double> frameMs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.engine->Frame(1.0f / 60.0f);
        frameMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Outside the frame: heal the hero, keep the areas knowing he is inside, and turn him by a
        // quarter every half second, so he walks a small square in the middle of the crowd.
        world.health->currentHealth = kHugeHealth;
        for (auto* area : world.areas) area->blue->isPlayerInTrigger = true;
        if (frames++ % 30 == 0) input->FeedStick(kSquare[(frames / 30) % 4]);
    }
    // The per-frame median, beside the mean Google Benchmark reports: a frame with a path search or a
    // crowd of trigger events now and then must not hide the typical frame.
    std::sort(frameMs.begin(), frameMs.end());
    if (!frameMs.empty()) state.counters["median_ms"] = frameMs[frameMs.size() / 2];
    int living = 0;
    for (auto* e : world.enemies)
        if (e->isAlive) ++living;
    int chasing = 0;
    float distance = 0.0f;
    const engine::Vector3 heroAt = world.hero->transform().position();
    for (auto* e : world.enemies) {
        if (e->npcState == tavrin::NPCState::Chasing) ++chasing;
        distance += engine::Vector3::Distance(e->transform().position(), heroAt);
    }
    state.counters["chasing"] = static_cast<double>(chasing);
    state.counters["meanDistance"] =
        world.enemies.empty() ? 0.0
                              : static_cast<double>(distance) / static_cast<double>(world.enemies.size());
    state.counters["inSword"] = static_cast<double>(world.sword->npcInTrigger.size());
    std::size_t inTriggers = 0;
    for (auto* t : world.busy) inTriggers += t->npcInTrigger.size();
    state.counters["alive"] = static_cast<double>(living);
    state.counters["inBusyTriggers"] = static_cast<double>(inTriggers);
    state.counters["heroDead"] = world.health->isDead ? 1.0 : 0.0;
    // Trigger overlaps alive at the end: each gets a stay event per fixed step, in both directions.
    state.counters["overlaps"] = static_cast<double>(engine::PhysicsWorld::Of(*world.engine).overlapCount());
    state.counters["pickups"] = world.pickups;
    state.SetLabel(std::to_string(world.enemies.size()) + " enemies, " + std::to_string(world.pickups) +
                   " coins");
}
// Arguments: enemies, coins. Fixed frame counts: the world is built once per case (the 240 enemies take a few
// seconds to close in).
BENCHMARK(BM_CombatFrame)
    ->ArgsProduct({{0, 15, 60}, {0, 200, 400}})
    ->Iterations(1200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CombatFrame)
    ->ArgsProduct({{240}, {0, 200, 400}})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace
