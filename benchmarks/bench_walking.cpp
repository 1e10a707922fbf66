// One headless frame of an area scene in which the game manager's walking hero runs by the joystick,
// with a number of trigger volumes (stand-ins for loot and stations) lying around him.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>
#include <unistd.h>

#include "engine/anim/anim_components.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/input/input_system.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/sphere_collider.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/json_scene_loader.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller.h"

namespace {

// Times whole engine frames with a hero steered by a fed joystick among trigger spheres. This
// template is written to a temporary folder, where the scene loader finds it when the game manager
// creates the hero. WalkingWorld sets up store, engine, input, physics and scene in that order,
// and the timed loop then only runs frames and turns the stick. The field paths name the child
// "Mesh" and its Animator, so renaming that child means changing them too.
constexpr const char* kPlayer = R"({
  "name": "Player",
  "components": [
    { "type": "Rigidbody", "fields": { "useGravity": false, "constraints": 112 } },
    { "type": "CapsuleCollider" },
    { "type": "PlayerController", "fields": {
        "rb": ".", "meshParent": "Mesh", "animationPlayer": "Mesh:Animator", "_Controller": "Mesh:Animator" } }
  ],
  "children": [ { "name": "Mesh", "components": [ { "type": "Animator", "fields": { "controller": "Humanoid" } } ] } ]
})";

struct WalkingWorld {
    std::filesystem::path dir;
    std::unique_ptr<engine::Prefs> prefs;
    std::unique_ptr<engine::Engine> engine;
    tavrin::TavrinGameManager* manager = nullptr;

    explicit WalkingWorld(int triggers) {
        spdlog::set_level(spdlog::level::warn);
        // The template names its component types as text, so they must be registered before it is
        // loaded. The animation call also provides the "Humanoid" controller it asks for.
        engine::RegisterPhysicsComponents();
        engine::RegisterAnimComponents();
        tavrin::RegisterPlayerComponents();
        tavrin::RegisterGameManagerComponents();
        dir = std::filesystem::temp_directory_path() / ("tavrin_bench_walking_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "templates");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the loader reads it.
        std::ofstream(dir / "templates" / "Player.json") << kPlayer;
        prefs = engine::Prefs::Open(dir);
        engine::Prefs::SetCurrent(prefs.get());
        engine = std::make_unique<engine::Engine>();
        engine->SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(dir));
        engine::input::InputSystem::Install(*engine);
        engine::PhysicsWorld::Of(*engine);

        auto& scene = engine->activeScene();
        scene.BeginBuild();
        auto* ground = scene.CreateObject("Ground");
        // Centred at y = -0.5 and 1 high, so the top of the ground is at y = 0.
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->size = {200, 1, 200};
        for (int i = 0; i < triggers; ++i) {
            auto* loot = scene.CreateObject("Loot" + std::to_string(i));
            // Rows of 20, 3 apart: number 25 is in column 5, row 1, at x = -15, z = -12. All 200
            // fill x from -30 to 27 and z from -15 to 12.
            loot->transform().SetPosition(
                {static_cast<float>(i % 20) * 3.0f - 30.0f, 0.5f, static_cast<float>(i / 20) * 3.0f - 15.0f});
            // A trigger reports overlap without blocking, so the hero can run through.
            loot->AddComponent<engine::SphereCollider>()->isTrigger = true;
        }
        manager = scene.CreateObject("GameManager")->AddComponent<tavrin::TavrinGameManager>();
        // Must match the template's file name and be set before InitializeGame.
        manager->playerTemplate = "Player";
        scene.EndBuild();
        manager->InitializeGame();
        // This vector has length 1 (0.36 + 0.64), so the stick is at full tilt.
        engine::input::InputSystem::Find(*engine)->FeedStick({0.6f, 0.8f});
        // Runs the first frames here, so one-time start-up work stays out of the timing.
        engine->RunFrames(10);
    }
    ~WalkingWorld() {
        // The engine is torn down while the store is still open and current; the folder goes last
        // because the store lies in it.
        engine.reset();
        engine::Prefs::SetCurrent(nullptr);
        prefs.reset();
        std::filesystem::remove_all(dir);
    }
};

// The stick is fed only at turns, every 240 frames or 4 seconds of game time. At frame 240 the
// quotient is 1, so he turns back; at 480 it is 2, so he goes forward again.
void BM_WalkingFrame(benchmark::State& state) {
    WalkingWorld world(static_cast<int>(state.range(0)));
    int64_t frames = 0;
    for (auto _ : state) {
        world.engine->Frame(1.0f / 60.0f);
        // Walk back and forth so the hero keeps crossing the triggers.
        if (++frames % 240 == 0)
            engine::input::InputSystem::Find(*world.engine)
                ->FeedStick((frames / 240) % 2 ? engine::Vector2{-0.6f, -0.8f} : engine::Vector2{0.6f, 0.8f});
    }
    state.SetLabel("hero walking, " + std::to_string(state.range(0)) + " triggers around");
}
// The run without triggers is the baseline; the difference to 200 is what they cost.
BENCHMARK(BM_WalkingFrame)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
