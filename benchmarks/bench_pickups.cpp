// One headless frame with 200 pickups lying around and the player walking among them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/demo_components.h"
#include "engine/scene/instantiate.h"
#include "engine/scene/json_scene_loader.h"
#include "game/carry/pickup_base.h"
#include "game/carry/player_carry_multiple.h"
#include "game/core/registration.h"
#include "game/fx/fx_manager.h"
#include "game/player/player_controller_base.h"
#include "game/progression/player_profile.h"

namespace {
// Times whole engine frames while a player moves through coins that it cannot collect. The
// benchmark writes two templates into a temp folder, registers the component types, makes a fresh
// store current, builds the scene and spawns the coins, in that order, because the later steps
// draw on the earlier ones. Each timed pass then moves the player and runs one frame.
// BenchController adds no behaviour to its base; it is the concrete type that the player object
// carries.
class BenchController : public tavrin::PlayerControllerBase {
    ENGINE_COMPONENT(BenchController)
};
}  // namespace

static void BM_FrameWith200Pickups(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "carry-bench";
    // Clears what an earlier run left, so that no old store is opened.
    fs::remove_all(root);
    fs::create_directories(root / "assets/templates");
    fs::create_directories(root / "store");
    // The unnamed stream closes at the end of the statement, so the template is fully on disk
    // before it is loaded.
    std::ofstream(root / "assets/templates/Glow.json") << R"({ "name": "Glow", "components": [ { "type": "ParticleSystem", "fields": {"emissionRate": 4} } ] })";
    std::ofstream(root / "assets/templates/Coin.json") << R"({ "name": "Coin", "components": [
        { "type": "CashPickup" }, { "type": "SphereCollider", "fields": { "isTrigger": true, "radius": 0.5 } } ] })";
    engine::RegisterEngineComponents();
    tavrin::RegisterGameComponents();
    auto prefs = engine::Prefs::Open(root / "store");
    // Only a raw pointer is passed; the local prefs keeps ownership and has to outlive its use as
    // the current store.
    engine::Prefs::SetCurrent(prefs.get());
    {
        // The inner block destroys the engine while the store is still open and current.
        engine::Engine e;
        e.SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(root / "assets"));
        engine::Scene& s = e.activeScene();
        s.BeginBuild();
        s.CreateObject("PlayerProfile")->AddComponent<tavrin::PlayerProfile>();
        auto* fx = s.CreateObject("FX")->AddComponent<tavrin::FXManager>();
        fx->lootGlow = fx->lootGlowGreen = "Glow";
        engine::GameObject* player = s.CreateObject("Player");
        // The loop sets the player's position itself, so gravity and contacts must not move the
        // body.
        player->AddComponent<engine::Rigidbody>()->isKinematic = true;
        player->AddComponent<engine::SphereCollider>()->radius = 0.5f;
        auto* carrier = player->AddComponent<tavrin::PlayerCarryMultiple>();
        // Capped at 0: every contact is refused, so the 200 pickups stay and the frame stays the same.
        carrier->carryingSettings = {{tavrin::CarryableType::Cash, 0, {}, "", {}, {}}};
        player->AddComponent<BenchController>()->playerCarryMultiple = carrier;
        s.EndBuild();
        // Twenty columns and ten rows, 2 apart. Coin 47 lands at x = 7 * 2 - 20 = -6 and z = 2 * 2
        // - 10 = -6.
        for (int i = 0; i < 200; ++i)
            engine::Instantiate(s, "Coin", {static_cast<float>(i % 20) * 2.0f - 20, 0, static_cast<float>(i / 20) * 2.0f - 10});
        // Keeps the first frames after spawning out of the timing.
        e.RunFrames(5);
        float t = 0;
        for (auto _ : state) {
            t += 1.0f / 60.0f;
            // An ellipse inside the coin grid; one lap takes 2 pi seconds, about 377 frames.
            player->transform().SetPosition({std::cos(t) * 8, 0, std::sin(t) * 6});
            e.Frame(1.0f / 60.0f);
        }
    }
    state.SetLabel("200 coin triggers, hero circling among them");
    // Comes before prefs is destroyed on return, so the current pointer does not dangle.
    engine::Prefs::SetCurrent(nullptr);
}
BENCHMARK(BM_FrameWith200Pickups)->Unit(benchmark::kMicrosecond);
