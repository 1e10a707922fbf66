// One run of the game: the store, the asset folder, registered components and the engine.
#pragma once

#include <memory>
#include <string>

#include "app/launch_options.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"

namespace tavrin {

class GameSession {
public:
    // Opens the store and prepares the engine; on failure `error` says why and engine() is null.
    GameSession(const LaunchOptions& options, bool headless);
    ~GameSession();

    engine::Engine* engine() const { return engine_.get(); }
    const std::string& error() const { return error_; }
    // Loads the start scene (options.scene or the default).
    bool LoadStartScene();

private:
    LaunchOptions options_;
    std::unique_ptr<engine::Prefs> prefs_;
    std::unique_ptr<engine::Engine> engine_;
    std::string error_;
};

}  // namespace tavrin
