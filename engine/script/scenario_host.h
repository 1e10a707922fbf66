// What a scenario run needs from the program that hosts it: the engine, scene loading, relaunches,
// the store, screenshots and a place to print.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {
class Engine;
class Prefs;
}  // namespace engine

namespace engine::script {

enum class ScenarioMessage {
    Info,     // values printed by `get`, skipped screenshots, the summary of a run that held
    Failure,  // a check that did not hold, and the summary of a run with failed checks
    Error,    // what stopped the script
};

struct ScreenshotResult {
    enum class Status { Written, Skipped, Failed };
    Status status = Status::Skipped;
    std::string detail;  // why it was skipped or failed
};

class ScenarioHost {
  public:
    virtual ~ScenarioHost() = default;

    // The engine frames run on now; a relaunch replaces it.
    virtual Engine& engine() = 0;
    // Loads a scene on the current engine as a launch does. Default: Engine::LoadSceneNow.
    virtual bool LoadScene(const std::string& name, std::string& error);
    // The scene a script plays in when it needs the world before it names one; empty: the active
    // scene stays as it is.
    virtual std::string StartScene() const { return {}; }
    // A new launch on the same store: the engine, with every object and persistent object, is destroyed
    // and a new one built through the program's start-up code, with no scene loaded. Default: refused.
    virtual bool Relaunch(std::string& error);
    // The store the game uses. Default: Prefs::Current().
    virtual Prefs* prefs();
    // Renders the current frame to a PNG. Default: skipped, there is no renderer in headless runs.
    virtual ScreenshotResult Screenshot(const std::filesystem::path& file);
    // One line of output. Default: Info and Failure to stdout, Error to stderr.
    virtual void Report(ScenarioMessage kind, std::string_view line);
};

}  // namespace engine::script
