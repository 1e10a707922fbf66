// One headless frame of the first island as the game runs it: the real scene with its stations, effects,
// counters and clock, 200 pickups lying around and the hero running among them by the joystick.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>
#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input_system.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/demo_components.h"
#include "engine/scene/instantiate.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/text/resources.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_system.h"
#include "game/carry/player_carry_multiple.h"
#include "game/core/registration.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller.h"

namespace {

constexpr int kPickups = 200;

// Owns everything one run needs. The constructor cannot return a failure, so it leaves early with
// pickups still 0, and BM_IslandFrame reads that as a world that did not load.
struct IslandWorld {
    std::filesystem::path store;
    std::unique_ptr<engine::Prefs> prefs;
    std::unique_ptr<engine::Engine> engine;
    int pickups = 0;

    IslandWorld() {
        spdlog::set_level(spdlog::level::warn);
        // Component types are registered before the load because scene JSON refers to them by type
        // name.
        engine::RegisterEngineComponents();
        engine::ui::RegisterUiComponents();
        tavrin::RegisterGameComponents();
        // The process id keeps simultaneous runs in separate directories; worlds within one
        // process reuse the path, so it is emptied before the prefs open.
        store =
            std::filesystem::temp_directory_path() / ("tavrin_bench_island_" + std::to_string(::getpid()));
        std::filesystem::remove_all(store);
        prefs = engine::Prefs::Open(store);
        engine::Prefs::SetCurrent(prefs.get());
        engine::EngineConfig config;
        config.headless = true;
        engine = std::make_unique<engine::Engine>(config);
        engine->SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(engine::text::Resources::Root()));
        engine::ui::UiSystem::Install(*engine);
        engine::input::InputSystem::Install(*engine);
        engine::PhysicsWorld::Of(*engine);
        engine::NavMeshSystem::Of(*engine);
        std::string error;
        if (!engine->LoadSceneNow("HcGame_LVL1", &error)) {
            spdlog::error("bench_island: {}", error);
            return;
        }
        tavrin::TavrinGameManager* manager = tavrin::TavrinGameManager::Instance();
        tavrin::PlayerController* hero = manager ? manager->pc.Get() : nullptr;
        if (!hero) return;
        // The hero refuses every pickup (capped at 0), so the 200 stay and every frame does the same work.
        if (tavrin::PlayerCarryMultiple* carrier = hero->playerCarryMultiple.Get())
            for (auto& settings : carrier->carryingSettings) settings.maxCarryCount = 0;
        engine::Scene& scene = engine->activeScene();
        engine::GameObject* loot = scene.Find("Loot");
        // Children already under Loot count towards the 200, so the loop only tops the field up;
        // with 200 or more it adds nothing.
        pickups = loot ? static_cast<int>(loot->children().size()) : 0;
        for (int i = 0; pickups < kPickups; ++i, ++pickups) {
            // Lays out rows of 14: x runs from -13 to 13 in steps of 2, and z grows by 2.2 per
            // row. For example, i = 17 is column 3 of row 1, giving x = -7 and z = -11.8.
            const float x = static_cast<float>(i % 14) * 2.0f - 13.0f;
            const float z = static_cast<float>(i / 14) * 2.2f - 14.0f;
            engine::Instantiate(scene, i % 5 == 0 ? "SkullKey" : "Coin", {x, 0, z}, {}, loot);
        }
        // The stick is fed before the warm-up frames, so the hero is already under way when timing
        // starts.
        engine::input::InputSystem::Find(*engine)->FeedStick({0.6f, 0.8f});
        engine->RunFrames(30);
    }
    // The engine goes first, while the prefs are still current. SetCurrent was given a raw
    // pointer, so it is cleared before the prefs are freed, and the directory is deleted last.
    ~IslandWorld() {
        engine.reset();
        engine::Prefs::SetCurrent(nullptr);
        prefs.reset();
        std::filesystem::remove_all(store);
    }
};

void BM_IslandFrame(benchmark::State& state) {
    IslandWorld world;
    if (!world.engine || world.pickups < kPickups) {
        state.SkipWithError("the island did not load");
        return;
    }
    // Counts from 1 after each frame, so the constructor's direction holds for the first 180
    // frames (three simulated seconds). At 180 the quotient 1 is odd and the stick reverses; at
    // 360 it is 2 and the stick returns.
    int64_t frames = 0;
    for (auto _ : state) {
        world.engine->Frame(1.0f / 60.0f);
        // Back and forth across the loot field.
        if (++frames % 180 == 0)
            engine::input::InputSystem::Find(*world.engine)
                ->FeedStick((frames / 180) % 2 ? engine::Vector2{-0.6f, -0.8f} : engine::Vector2{0.6f, 0.8f});
    }
    state.counters["pickups"] = world.pickups;
    state.SetLabel("first island, hero running among " + std::to_string(world.pickups) + " pickups");
}
// Without a fixed iteration count the library may call the function several times while it settles
// on one, and each call builds a new world outside the timed loop.
BENCHMARK(BM_IslandFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
