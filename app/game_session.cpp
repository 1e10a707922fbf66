// Start-up shared by the headless and the window runs.
#include "app/game_session.h"
#include "app/replay_app.h"
#include "app/kill_switch.h"

#include <spdlog/spdlog.h>

#include "engine/nav/nav_mesh_system.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/data_dir.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/scene/demo_components.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_system.h"
#include "engine/text/random.h"
#include "engine/text/resources.h"
#include "game/characters/npc_area.h"
#include "game/core/registration.h"

namespace tavrin {

GameSession::GameSession(const LaunchOptions& options, bool headless) : options_(options), headless_(headless) {
    const std::filesystem::path dataDir =
        options.dataDir.empty() ? engine::DefaultDataDir() : std::filesystem::path(options.dataDir);
    std::string error;
    prefs_ = options.inMemoryStore ? engine::Prefs::OpenInMemory() : engine::Prefs::Open(dataDir, &error);
    if (!prefs_) {
        // The player's file stays untouched; this session plays on a store that is not saved.
        spdlog::error("{}", error);
        spdlog::error("Starting with a temporary store: nothing of this session will be saved, and the "
                      "stored file is left as it is.");
        prefs_ = engine::Prefs::OpenInMemory();
    }
    engine::Prefs::SetCurrent(prefs_.get());
    engine::Random::SeedGlobal(options.seed);

    engine::RegisterEngineComponents();
    engine::ui::RegisterUiComponents();
    RegisterGameComponents();
    CreateEngine();
}

void GameSession::CreateEngine() {
    // Every launch frees the boss ships again: their cooldowns last one session of play.
    NpcArea::ClearBossShipCooldowns();
    engine::EngineConfig config;
    config.headless = headless_;
    engine_ = std::make_unique<engine::Engine>(config);
    WatchFrames(*engine_);  // kill tests only (--kill-at-frame); does nothing otherwise
    engine_->SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(engine::text::Resources::Root()));
    // Touches reach the user interface first, then the joystick and the global finger listeners.
    engine::ui::UiSystem::Install(*engine_);
    // The worlds exist from the start, so the systems run in the same order in every scene.
    engine::PhysicsWorld::Of(*engine_);
    engine::NavMeshSystem::Of(*engine_);
    // A backgrounded app may be killed without another word: everything stored must be on disk.
    engine_->AddApplicationPauseListener([this](bool paused) {
        if (paused && prefs_) prefs_->Flush();
    });
}

void GameSession::Relaunch() {
    if (recorder_) {
        spdlog::warn("A recording cannot go on across a restart: it ends here");
        recorder_->Finish();
    }
    engine_.reset();
    recorder_.reset();  // its clock served the engine to the end
    if (prefs_) prefs_->Flush();
    engine::Random::SeedGlobal(options_.seed);
    CreateEngine();
}

GameSession::~GameSession() {
    if (recorder_) recorder_->Finish();
    engine_.reset();
    recorder_.reset();  // its clock served the engine to the end
    if (prefs_) prefs_->Flush();
    engine::Prefs::SetCurrent(nullptr);
}

void GameSession::StartRecordingIfAsked(const std::string& scene) {
    if (options_.record.empty() || recorder_ || !engine_) return;
    recorder_ = std::make_unique<SessionRecorder>(*this, options_.record, scene);
}

bool GameSession::LoadStartScene() {
    const std::string name = options_.scene.empty() ? kDefaultScene : options_.scene;
    StartRecordingIfAsked(name);
    std::string error;
    if (!engine_->LoadSceneNow(name, &error)) {
        error_ = "cannot load scene '" + name + "': " + error;
        return false;
    }
    return true;
}

}  // namespace tavrin
