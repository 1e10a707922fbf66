// The game executable: parses the command line and runs headless or in a window.
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include "app/autoplay_app.h"
#include "app/game_session.h"
#include "app/kill_switch.h"
#include "app/launch_options.h"
#include "app/replay_app.h"
#include "app/scenario_app.h"
#include "app/window_runner.h"
#include "engine/text/format.h"
#include "engine/text/log.h"

namespace {

// The session lives until this function returns, so its destructor finishes a recording and
// flushes the store after the summary line has been printed.
int RunHeadless(const tavrin::LaunchOptions& options) {
    tavrin::GameSession session(options, true);
    if (!session.LoadStartScene()) {
        std::fprintf(stderr, "tavrin: %s\n", session.error().c_str());
        return 1;
    }
    engine::Engine& e = *session.engine();
    // An explicit 0 is kept as a length; the default applies when the option was left out and the
    // value is still -1.
    const double seconds = options.seconds >= 0 ? options.seconds : tavrin::kDefaultHeadlessSeconds;
    const int64_t frames = e.RunFor(seconds);
    const size_t objects = e.activeScene().ObjectCount() + e.persistentScene().ObjectCount();
    std::printf("%s\n", engine::text::Format("tavrin headless: scene {0}, {1} frames, {2:F2} s simulated, {3} objects",
                                             e.activeScene().name(), frames, e.time().time, static_cast<int64_t>(objects))
                            .c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    tavrin::LaunchOptions options;
    CLI::App app{"Tavrin: a pirate action game with an idle-arcade economy"};
    app.add_flag("--headless", options.headless, "Run without a window, on fixed 1/60 s frames");
    app.add_option("--scene", options.scene, "Scene to start in (see assets/scenes/build.json)");
    // Refusing negative input keeps -1 free to mean that no length was given.
    app.add_option("--seconds", options.seconds, "Stop after this many simulated seconds")->check(CLI::NonNegativeNumber);
    app.add_option("--data-dir", options.dataDir, "Folder of the player's store (default: ~/.local/share/tavrin)");
    app.add_option("--seed", options.seed, "Seed of the game's random generator");
    app.add_option("--screenshot", options.screenshot, "Window build: write a PNG after --seconds and quit");
    app.add_option("--scenario", options.scenario, "Run a scenario script and exit: 0 when every check held, 1 "
                   "when one failed, 2 on an error in the script (see docs/scenarios.md)");
    app.add_option("--speed", options.speed, "Window scenario runs: frames per displayed frame")
        ->check(CLI::Range(1, 1000));
    app.add_option("--width", options.width, "Window width in pixels")->check(CLI::Range(120, 8192));
    app.add_option("--height", options.height, "Window height in pixels")->check(CLI::Range(120, 8192));
    app.add_flag("--autoplay", options.autoplay, "The automatic player plays through the touch screen and "
                 "joystick (with --headless: prints a progress line per simulated minute)");
    app.add_option("--report", options.autoplayReport, "Autoplay: write the JSON report to this file at the end");
    app.add_flag("--expect-playthrough", options.expectPlaythrough, "Autoplay: exit 1 unless the first "
                 "island's goals were met (armory open, an upgrade, a quest, level 3, 20 kills)");
    app.add_option("--record", options.record, "Write the session's input timeline to this file; prints the "
                   "state hash at the end (see engine/input/input_recorder.h)");
    app.add_option("--replay", options.replay, "Play a recorded session back (on an in-memory copy of the store "
                   "it started on, unless --data-dir is given) and print the state hash at its last frame");
    // Hidden options of the kill tests (tests/tools/kill_test.cpp).
    app.add_option("--kill-at-frame", options.killAtFrame)->group("");
    // An empty group name hides an option from --help while it still parses.
    app.add_option("--kill-at-write", options.killAtWrite)->group("");
    app.add_flag("--log-saves", options.logSaves)->group("");
    // This macro returns from main by itself for --help and for bad arguments, so nothing below
    // runs then and no store is opened.
    CLI11_PARSE(app, argc, argv);

    // Logging is set up before the run modes, which may log as soon as they start. RunAutoplay
    // later raises the level to warnings.
    engine::text::InitLogging(spdlog::level::info);
    // Placed ahead of the branches because RunReplay, RunAutoplay and RunHeadless open the store.
    // The values go in by position, frame before write; both are 64-bit integers, so swapping them
    // would still compile.
    tavrin::ArmKillSwitch({options.killAtFrame, options.killAtWrite, options.logSaves});
    // The tests below set the precedence: a replay first, then a scenario, then headless autoplay,
    // plain headless and last the window. A replay takes its input, seed and scene from the
    // recording, which is why another source of input is refused with exit code 2 instead of being
    // ignored.
    if (!options.replay.empty()) {
        if (!options.record.empty() || options.autoplay || !options.scenario.empty()) {
            std::fprintf(stderr, "tavrin: --replay plays a recording alone (no --record, --autoplay or --scenario)\n");
            return 2;
        }
        return tavrin::RunReplay(options);
    }
    // This comes before the autoplay test, so with both options given the scenario functions are
    // the ones called.
    if (!options.scenario.empty())
        return options.headless ? tavrin::RunScenario(options) : tavrin::RunScenarioWindow(options);
    // Autoplay without --headless passes both tests and reaches RunWindow, with options.autoplay
    // still set.
    if (options.autoplay && options.headless) return tavrin::RunAutoplay(options);
    if (options.headless) return RunHeadless(options);
    return tavrin::RunWindow(options);
}
