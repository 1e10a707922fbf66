// Fuzz target: scene-file text -> prepared objects (templates from assets/) -> objects built with the
// game's components in a headless engine, which then runs two frames.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/demo_components.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/text/random.h"
#include "engine/text/resources.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_system.h"
#include "fuzzing/fuzz_support.h"
#include "game/characters/npc_area.h"
#include "game/core/registration.h"

namespace {

// Templates are read once and kept, as in a game session.
std::shared_ptr<engine::JsonSceneLoader>& Loader() {
    static std::shared_ptr<engine::JsonSceneLoader> loader;
    return loader;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavrin::fuzz::QuietLogs();
    engine::RegisterEngineComponents();
    engine::ui::RegisterUiComponents();
    tavrin::RegisterGameComponents();
    Loader() = std::make_shared<engine::JsonSceneLoader>(engine::text::Resources::Root());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto prepared = Loader()->PrepareText("scenes/Fuzz.json", tavrin::fuzz::AsText(data, size), error);
    if (!prepared) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    // Every input starts from a fresh install: an empty store, the same seed, no boss ship cooling down.
    std::unique_ptr<engine::Prefs> prefs = engine::Prefs::OpenInMemory();
    engine::Prefs::SetCurrent(prefs.get());
    engine::Random::SeedGlobal(1);
    tavrin::NpcArea::ClearBossShipCooldowns();
    {
        engine::Engine engine;
        engine.SetSceneLoader(Loader());
        engine::ui::UiSystem::Install(engine);
        engine::PhysicsWorld::Of(engine);
        engine::NavMeshSystem::Of(engine);
        engine::Scene& scene = engine.ResetActiveScene("Fuzz");
        scene.BeginBuild();
        FUZZ_CHECK(Loader()->Build(scene, prepared, error));
        scene.EndBuild();
        engine.RunFrames(2);
    }
    engine::Prefs::SetCurrent(nullptr);
    return 0;
}
