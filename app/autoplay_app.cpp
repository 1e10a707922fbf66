// The autoplay run mode.
#include "app/autoplay_app.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <spdlog/spdlog.h>

#include "app/game_session.h"
#include "engine/core/engine.h"
#include "game/core/autoplay.h"
#include "game/core/autoplay_report.h"

namespace tavrin {

namespace {

// Headless autoplay without --seconds plays this long: the first island's playthrough.
constexpr double kDefaultAutoplaySeconds = 900.0;

// The seconds are the engine's own unscaled clock, not time since the run began, so a caller that
// wants run time subtracts its start time, as the progress lines do. The object count adds the
// persistent scene to the active one, so objects that outlive a scene change are counted too.
AutoplaySample Sample(engine::Engine& e) {
    AutoplaySample s;
    s.seconds = e.time().unscaledTime;
    s.objects = static_cast<int64_t>(e.activeScene().ObjectCount() + e.persistentScene().ObjectCount());
    s.rssMegabytes = ResidentMegabytes();
    return s;
}

// Runs the bot at the end of each frame of the window loop: its input is seen by the next frame.
class AutoplaySystem final : public engine::EngineSystem {
  public:
    explicit AutoplaySystem(AutoplayOptions options) : bot_(options) {}
    void Render(engine::Engine& e) override { bot_.BeforeFrame(e); }

  private:
    AutoplayBot bot_;
};

}  // namespace

void InstallAutoplay(engine::Engine& engine, const LaunchOptions& options) {
    // The seed is the one setting passed on. The trace callback stays at its default here, because
    // TAVRIN_AUTOPLAY_TRACE is read in RunAutoplay.
    AutoplayOptions bot;
    bot.seed = options.seed;
    engine.AddSystem<AutoplaySystem>(bot);
}

int RunAutoplay(const LaunchOptions& options) {
    GameSession session(options, true);
    if (!session.LoadStartScene()) {
        std::fprintf(stderr, "tavrin: %s\n", session.error().c_str());
        return 1;
    }
    // The game's own messages would drown the progress lines: warnings and errors only.
    spdlog::set_level(spdlog::level::warn);
    engine::Engine& e = *session.engine();
    AutoplayOptions botOptions;
    botOptions.seed = options.seed;
    // TAVRIN_AUTOPLAY_TRACE=1 prints the bot's goals and taps as it plays.
    if (const char* trace = std::getenv("TAVRIN_AUTOPLAY_TRACE"); trace && *trace && *trace != '0')
        botOptions.trace = [](const std::string& line) { std::printf("  bot %s\n", line.c_str()); };
    AutoplayBot bot(botOptions);

    // Zero is a valid length: it gives no frames, but the summary and the report are still
    // produced. A negative value, such as the default -1, means no length was given.
    const double seconds = options.seconds >= 0 ? options.seconds : kDefaultAutoplaySeconds;
    // At 60 frames a second the default 900 s make 54000 frames. Rounding picks the nearest whole
    // frame: 2.51 s is 150.6 frames and runs as 151.
    const auto frames = static_cast<int64_t>(std::llround(seconds * 60.0));
    AutoplayRunFigures run;
    run.seed = options.seed;
    run.scene = e.activeScene().name();
    run.start = Sample(e);
    // The peaks start from the first sample, so a run shorter than a minute still has them. They
    // are compared again at each progress line and at the end; a spike between two samples does
    // not show.
    run.peakObjects = run.start.objects;
    run.peakRssMegabytes = run.start.rssMegabytes;
    const double startTime = e.time().unscaledTime;
    double nextLine = startTime + 60.0;
    const auto wallStart = std::chrono::steady_clock::now();
    for (int64_t f = 0; f < frames; ++f) {
        bot.BeforeFrame(e);
        e.RunFrames(1);
        // Sixty seconds are 3600 added steps of 1/60 s, and their sum can land a hair below the
        // mark. The small slack keeps the line from slipping to the following frame.
        if (e.time().unscaledTime + 1e-6 >= nextLine) {
            // Moving the mark by a fixed 60 s, rather than to the current time plus 60, keeps a
            // late line from delaying the ones after it.
            nextLine += 60.0;
            AutoplaySample s = Sample(e);
            s.seconds -= startTime;
            run.peakObjects = std::max(run.peakObjects, s.objects);
            run.peakRssMegabytes = std::max(run.peakRssMegabytes, s.rssMegabytes);
            std::printf("%s\n", AutoplayProgressLine(s, AutoplayBot::ReadWorld(e), bot.stats()).c_str());
            std::fflush(stdout);
        }
    }
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    run.simulatedSeconds = e.time().unscaledTime - startTime;
    run.end = Sample(e);
    run.peakObjects = std::max(run.peakObjects, run.end.objects);
    run.peakRssMegabytes = std::max(run.peakRssMegabytes, run.end.rssMegabytes);
    const AutoplayWorld world = AutoplayBot::ReadWorld(e);
    const nlohmann::json report = AutoplayReportJson(run, world, bot.stats());
    std::printf(
        "autoplay done: %.0f s simulated in %.1f s (x%.0f), level %d, cash %d, kills %d, stations %zu/%d, "
        "upgrades %d, quests %d, deaths %d\n",
        run.simulatedSeconds, run.wallSeconds, report["speedFactor"].get<double>(), world.level, world.cash,
        bot.stats().kills, bot.stats().stationsUnlocked.size(), bot.stats().stationCount,
        bot.stats().upgradesBought, bot.stats().questsClaimed, bot.stats().deaths);
    // Timeline entries carry engine time, so the start time is taken off to match the progress
    // lines.
    for (const auto& m : bot.stats().timeline)
        std::printf("  %7.1f s  %s\n", m.time - startTime, m.what.c_str());
    if (!options.autoplayReport.empty()) {
        std::ofstream out(options.autoplayReport);
        out << report.dump(2) << "\n";
        // A stream that failed to open stays in a failed state, so this one test covers that case
        // as well as a failed write. The message does not change the exit code.
        if (!out)
            std::fprintf(stderr, "tavrin: cannot write the report to %s\n", options.autoplayReport.c_str());
    }
    if (options.expectPlaythrough) {
        const auto missed = MissedPlaythroughGoals(world, bot.stats());
        for (const auto& m : missed)
            std::fprintf(stderr, "autoplay: playthrough goal missed: %s\n", m.c_str());
        // The missed goals have been printed by now, so the failing run names them together
        // instead of stopping at the first.
        if (!missed.empty()) return 1;
        std::printf("autoplay: every playthrough goal was met\n");
    }
    return 0;
}

}  // namespace tavrin
