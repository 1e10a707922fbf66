// Scenario scripts run by the game itself: the host over a game session and the headless run.
#pragma once

#include <string>

#include "app/game_session.h"
#include "app/launch_options.h"
#include "engine/script/scenario_host.h"

namespace tavrin {

// Plays a script on a game session: restarts are new launches on the same store, the start scene is
// --scene or the default one.
class GameScenarioHost : public engine::script::ScenarioHost {
  public:
    explicit GameScenarioHost(GameSession& session) : session_(session) {}

    engine::Engine& engine() override { return *session_.engine(); }
    std::string StartScene() const override;
    // With --record, the recording starts before the first scene loads.
    bool LoadScene(const std::string& name, std::string& error) override;
    bool Relaunch(std::string& error) override;
    engine::Prefs* prefs() override { return session_.prefs(); }

  private:
    GameSession& session_;
};

// Runs options.scenario headless on fixed 1/60 s frames. Returns 0 when every check held, 1 when one
// failed, 2 when the script could not be read or stopped on an error.
int RunScenario(const LaunchOptions& options);

// Runs options.scenario in a window on the same fixed 1/60 s frames, options.speed of them per displayed
// frame, drawing the game as it goes; `screenshot` lines write PNGs. Same exit codes.
int RunScenarioWindow(const LaunchOptions& options);

}  // namespace tavrin
