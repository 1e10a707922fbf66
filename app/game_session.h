// One run of the game: the store, the asset folder, registered components and the engine.
#pragma once

#include <memory>
#include <string>

#include "app/launch_options.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"

namespace tavrin {

class SessionRecorder;

class GameSession {
public:
    // Opens the store and prepares the engine; on failure `error` says why and engine() is null.
    GameSession(const LaunchOptions& options, bool headless);
    ~GameSession();

    engine::Engine* engine() const { return engine_.get(); }
    const std::string& error() const { return error_; }
    // Loads the start scene (options.scene or the default).
    bool LoadStartScene();
    // A new launch on the same store: the engine and every object go, and a new engine is built as at
    // start-up (no scene loaded yet). Scenario scripts restart the game this way.
    void Relaunch();
    engine::Prefs* prefs() const { return prefs_.get(); }
    // With --record: starts recording this launch before its first scene, `scene`, loads (once;
    // LoadStartScene calls it). The recording is written, and the state hash printed, when the session
    // ends or relaunches.
    void StartRecordingIfAsked(const std::string& scene);
    const LaunchOptions& options() const { return options_; }

private:
    void CreateEngine();

    LaunchOptions options_;
    bool headless_;
    std::unique_ptr<engine::Prefs> prefs_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<SessionRecorder> recorder_;
    std::string error_;
};

}  // namespace tavrin
