// The headless scenario run.
#include "app/scenario_app.h"

#include <cstdio>

#include "engine/script/scenario_runner.h"
#include "engine/script/scenario_script.h"

namespace tavrin {

// Reads a scenario script, then builds a session with a host over it and hands both to the
// headless runner; the host passes scene loads and relaunches on to the session, and an unreadable
// script ends the run before any session exists.
std::string GameScenarioHost::StartScene() const {
    const std::string& scene = session_.options().scene;
    return scene.empty() ? kDefaultScene : scene;
}

bool GameScenarioHost::LoadScene(const std::string& name, std::string& error) {
    session_.StartRecordingIfAsked(name);
    return engine::script::ScenarioHost::LoadScene(name, error);
}

// Reports success in every case and leaves the error text alone.
bool GameScenarioHost::Relaunch(std::string&) {
    session_.Relaunch();
    return true;
}

int RunScenario(const LaunchOptions& options) {
    engine::script::ScenarioScript script;
    std::string error;
    if (!engine::script::LoadScenarioFile(options.scenario, script, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    GameSession session(options, true);
    GameScenarioHost host(session);
    engine::script::ScenarioRunner runner(std::move(script), host);
    return engine::script::RunScenarioHeadless(runner, host);
}

}  // namespace tavrin
