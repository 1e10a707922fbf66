// The front triggers' share of a headless frame: 10 weapon triggers on the standing hero, each listing
// every enemy of the area (15, 60, 240), each frame scanning for a live enemy, choosing the controller
// and timing the attack. The triggers have no collider here, so no swing follows: this is the per-frame
// cost that every busy trigger pays, without physics.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/demo_components.h"
#include "game/carry/infront_of_player_trigger.h"
#include "game/characters/enemy_npc.h"
#include "game/core/registration.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller.h"

namespace {

constexpr int kTriggers = 10;

struct ArmedWorld {
    std::unique_ptr<engine::Engine> engine;
    std::vector<tavrin::InfrontOfPlayerTrigger*> triggers;

    explicit ArmedWorld(int enemies) {
        spdlog::set_level(spdlog::level::warn);
        engine::RegisterEngineComponents();
        tavrin::RegisterGameComponents();
        engine = std::make_unique<engine::Engine>();
        engine::input::InputSystem::Install(*engine);
        engine::PhysicsWorld::Of(*engine);
        engine::Scene& scene = engine->activeScene();
        auto* manager = scene.CreateObject("GameManager")->AddComponent<tavrin::TavrinGameManager>();
        engine::GameObject* hero = scene.CreateObject("Hero");
        auto* pc = hero->AddComponent<tavrin::PlayerController>();
        pc->isFingerUp = true;
        pc->ais = true;
        manager->pc = engine::Ref<tavrin::PlayerController>(pc);
        manager->pcBase = engine::Ref<tavrin::PlayerControllerBase>(pc);
        std::vector<tavrin::NPC*> npcs;
        for (int i = 0; i < enemies; ++i) {
            engine::GameObject* object = scene.CreateObject("Enemy");
            object->transform().SetPosition(
                {static_cast<float>(i % 16), 0, 2.0f + static_cast<float>(i / 16)});
            auto* npc = object->AddComponent<tavrin::NPC>();
            npc->canBeInteractedWith = true;
            npc->health = 1e30f;  // they stay alive however long the benchmark runs
            npcs.push_back(npc);
        }
        for (int t = 0; t < kTriggers; ++t) {
            engine::GameObject* object = scene.CreateObject("Trigger", hero);
            auto* trigger = object->AddComponent<tavrin::InfrontOfPlayerTrigger>();
            trigger->eachX = 0.5f;
            for (tavrin::NPC* npc : npcs) trigger->npcInTrigger.emplace_back(npc);
            triggers.push_back(trigger);
        }
        pc->frontTrigger = engine::Ref<engine::Component>(triggers.front());
        engine->RunFrames(2);
    }
};

void BM_FrontTriggersFrame(benchmark::State& state) {
    ArmedWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state) world.engine->RunFrames(1);
    state.counters["enemies"] = static_cast<double>(state.range(0));
    state.counters["triggers"] = kTriggers;
    state.SetLabel("10 front triggers, " + std::to_string(state.range(0)) + " enemies listed");
}
BENCHMARK(BM_FrontTriggersFrame)->Arg(15)->Arg(60)->Arg(240)->Unit(benchmark::kMicrosecond);

}  // namespace
