// Runs a parsed scenario script against the game, one step before each frame, through the real input path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/script/scenario_host.h"
#include "engine/script/scenario_script.h"
#include "engine/text/log.h"

namespace engine::script {

struct ScenarioOptions {
    // The object that `walk-to` moves carries this tag (the script can change it with `player TAG`).
    std::string playerTag = "Player";
    // Unscaled seconds that `wait-until` and `walk-to` wait when the line gives no timeout.
    double defaultTimeout = 10.0;
    // Metres on the ground plane within which `walk-to` counts as arrived.
    double walkTolerance = 0.5;
    // A script still running after this many frames stops with an error (a wait at time scale 0, a
    // condition that never comes).
    int64_t maxFrames = 60 * 600;
    // The touch finger of finger-down/up and press (the mouse is finger 0).
    int32_t fingerId = 1;
};

struct ScenarioSummary {
    int checks = 0;  // expect*, wait-until, walk-to and press
    int failed = 0;
    int commandsRun = 0;
    int64_t frames = 0;
    bool stoppedByError = false;
    std::string error;  // "FILE:LINE: reason"
};

// A state machine advanced once per frame: BeforeFrame runs every command that is due, up to one that has
// to wait for frames (a wait, input that the next input phase must see, a condition), and returns true
// once the script has ended. The same runner serves headless runs and the window loop.
class ScenarioRunner {
  public:
    ScenarioRunner(ScenarioScript script, ScenarioHost& host, ScenarioOptions options = {});
    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    // Call before each frame of host.engine() (read the engine from the host afterwards: a restart
    // replaces it). True when the script has ended; the summary line has been reported then.
    bool BeforeFrame();
    bool finished() const { return finished_; }
    // 0: every check held; 1: a check failed; 2: the script stopped on an error. Valid once finished.
    int exitCode() const;
    const ScenarioSummary& summary() const { return summary_; }

  private:
    enum class Step { Done, Wait };
    Step Run(const ScenarioCommand& c);
    Step RunInput(const ScenarioCommand& c);
    Step RunWalk(const ScenarioCommand& c);
    Step RunPress(const ScenarioCommand& c);
    Step RunWaitUntil(const ScenarioCommand& c);
    void Check(const ScenarioCommand& c, const std::string& expected, bool held, const std::string& actual);
    void Fail(const ScenarioCommand& c, const std::string& reason);
    bool LoadScene(const ScenarioCommand& c, const std::string& name);
    bool Relaunch(const ScenarioCommand& c);
    void Finish();
    Engine& engine() { return host_.engine(); }

    ScenarioScript script_;
    ScenarioHost& host_;
    ScenarioOptions options_;
    ScenarioSummary summary_;
    text::LogCapture log_;
    size_t logMark_ = 0;
    size_t next_ = 0;
    bool finished_ = false;
    bool worldReady_ = false;
    std::string currentScene_;
    // The command in progress: how far it got and when it started (unscaled and scaled engine time).
    struct Progress {
        bool started = false;
        int phase = 0;
        double unscaledStart = 0;
        double scaledStart = 0;
        int64_t frameStart = 0;
    } progress_;
    bool fingerDown_ = false;
    Vector2 fingerAt_;
};

// Headless driver: BeforeFrame, then one frame of the engine's fixed length, until the script ends.
// Returns the exit code.
int RunScenarioHeadless(ScenarioRunner& runner, ScenarioHost& host);

// For a loop that shows the run: up to `frames` script steps and engine frames (`--speed N` gives N per
// displayed frame). True when the script has ended.
bool RunScenarioFrames(ScenarioRunner& runner, ScenarioHost& host, int frames);

}  // namespace engine::script
