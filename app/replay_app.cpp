// Recording a session's input and playing it back.
#include "app/replay_app.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <vector>

#include <spdlog/spdlog.h>
#include <zlib.h>

#include "app/game_session.h"
#include "engine/core/engine.h"
#include "engine/input/input_system.h"
#include "engine/prefs/prefs.h"
#include "engine/text/format.h"
#include "game/core/state_hash.h"

#include "engine/graphics/camera.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_system.h"

#ifdef TAVRIN_HAS_WINDOW
#include <SDL.h>
#include <epoxy/gl.h>

#include "app/fixed_window.h"
#endif

namespace tavrin {

namespace {

// Prints the total, then one name=hash pair per part, separated by spaces. Recording and replay
// both print through here, so their lines can be compared directly, and the parts show where two
// runs differ.
void PrintHash(const StateHash& hash) {
    std::string parts;
    for (const StateHash::Part& p : hash.parts) {
        if (!parts.empty()) parts += ' ';
        parts += p.name + "=" + StateHash::Hex(p.hash);
    }
    std::printf("state hash: %s\n", hash.Hex().c_str());
    std::printf("state hash parts: %s\n", parts.c_str());
    std::fflush(stdout);
}

// Puts a recorded store entry into the store with its kind.
bool RestoreEntry(engine::Prefs& prefs, const engine::PrefEntry& e) {
    // The recording holds values as text, so numbers are parsed back before they are stored under
    // their kind.
    const char* first = e.text.data();
    const char* last = first + e.text.size();
    switch (e.kind) {
        case engine::PrefKind::String:
            return prefs.SetString(e.key, e.text);
        case engine::PrefKind::Int: {
            int32_t value = 0;
            auto [ptr, ec] = std::from_chars(first, last, value);
            // The whole text must be a number that fits. An empty text, "12x" (parsing stops at
            // the x) and "99999999999" (too large for 32 bits) are all refused rather than stored
            // in part.
            if (ec != std::errc() || ptr != last) return false;
            return prefs.SetInt(e.key, value);
        }
        case engine::PrefKind::Float: {
            float value = 0;
            auto [ptr, ec] = std::from_chars(first, last, value);
            if (ec != std::errc() || ptr != last) return false;
            return prefs.SetFloat(e.key, value);
        }
    }
    // Reached when the kind is none of the three; the caller then gives up the replay.
    return false;
}

// Compares position by position, so both lists must be in the same order; here both come from
// Prefs::List. The kind counts too: an integer 1 and a text "1" differ.
bool SameEntries(const std::vector<engine::PrefEntry>& a, const std::vector<engine::PrefEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].kind != b[i].kind || a[i].text != b[i].text) return false;
    return true;
}

// A replay without a window of a session recorded in one: at the end of each frame the main camera takes
// the screen's size and the world-space user interface is laid out through it, as the window's drawing
// did, so that touches land on the same controls.
class WindowViewSystem final : public engine::EngineSystem {
  public:
    void Render(engine::Engine& e) override {
        engine::ui::UiSystem* ui = engine::ui::UiSystem::Find(e);
        if (!ui) return;
        if (engine::Camera* camera = engine::Camera::Main(e)) {
            // The size is set before the matrices are read, so the projection can follow the
            // recorded screen's shape.
            camera->SetTargetSize(engine::ui::Screen::width(), engine::ui::Screen::height());
            ui->SetWorldCamera(camera->worldToCameraMatrix(), camera->projectionMatrix());
        } else {
            // Without a main camera the previous one is dropped, so touches are not tested against
            // an outdated view.
            ui->ClearWorldCamera();
        }
    }
};

#ifdef TAVRIN_HAS_WINDOW
// Steps the recorded frames in a window, drawing each; window input other than closing is not passed on.
int ReplayInWindow(const LaunchOptions& options, engine::Engine& e, const engine::input::InputRecording& rec,
                   engine::input::InputPlayer& player, int64_t& framesRun) {
    FixedWindow fixed;
    if (!OpenFixedWindow(options, "Tavrin replay: " + options.replay, fixed)) return 2;
    engine::Window* window = fixed.window.get();
    engine::Renderer& renderer = fixed.renderer;
    engine::ui::UiAtlasImage atlas;
    // Frame times are stored as runs of equal steps: 120 frames of 1/60 s can be one entry with
    // count 120. Once the game asks to quit, the inner loop's test fails for the remaining runs
    // too, so no more frames are stepped.
    for (const auto& run : rec.deltas) {
        for (int64_t i = 0; i < run.count && !e.quitRequested(); ++i) {
            SDL_Event event;
            while (SDL_PollEvent(&event))
                if (event.type == SDL_QUIT) {
                    std::fprintf(stderr, "tavrin: the window was closed before the replay ended\n");
                    return 2;
                }
            // The recorded input goes in before the frame that consumes it, and the frame takes
            // the recorded step, not the real time passed. Drawing comes after, so its speed does
            // not affect the simulation.
            player.BeforeFrame(e);
            e.Frame(run.delta);
            ++framesRun;
            int width = 0, height = 0;
            window->DrawableSize(width, height);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            renderer.RenderEngine(e, width, height);
            if (engine::ui::UiSystem* ui = engine::ui::UiSystem::Find(e)) {
                // The layout follows the recorded screen size; only the drawing is scaled to the window.
                if (const engine::Camera* camera = engine::Camera::Main(e)) {
                    ui->SetWorldCamera(camera->worldToCameraMatrix(), camera->projectionMatrix());
                } else {
                    ui->ClearWorldCamera();
                }
                const engine::ui::UiDrawList& list = ui->BuildDrawList();
                atlas = ui->atlasImage();
                renderer.RenderUi(list, &atlas, width, height);
                // A session recorded without a window never had its world-space controls under a finger.
                if (!rec.window) ui->ClearWorldCamera();
            }
            window->Swap();
        }
    }
    return 0;
}
#endif

}  // namespace

// Identifies the running executable by its size and CRC-32, read through Linux's /proc. The
// recorder stores the text and RunReplay compares it with its own. If the file cannot be opened
// the result is "unknown".
std::string BuildIdentity() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    if (!in) return "unknown";
    // This call returns the CRC's starting value. Each block's result is then passed into the next
    // call, so the sum covers the file without holding it in memory.
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t size = 0;
    std::vector<char> buffer(1 << 20);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last block is usually short, and such a read puts the stream in a failed state
        // although bytes arrived. Using the byte count keeps them: a file of 2.5 MiB is read as
        // two full blocks and a half one.
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
        size += static_cast<uint64_t>(got);
    }
    char text[64];
    std::snprintf(text, sizeof text, "exe %llu crc32 %08lx", static_cast<unsigned long long>(size),
                  static_cast<unsigned long>(crc));
    return text;
}

// ---- SessionRecorder ----

SessionRecorder::SessionRecorder(GameSession& session, std::string path, std::string scene)
    : session_(session), path_(std::move(path)) {
    // The engine must exist and its first scene must not be loaded yet, so that the clock, the
    // loading mode and the input recorder are in place from the start. LoadStartScene keeps this
    // order.
    engine::Engine& e = *session.engine();
    const auto start = e.clock().UtcNow();
    // The start time is read from the engine's previous clock before that is replaced. It is also
    // stored in the recording, from which a replay builds the same kind of clock, so times read by
    // the game do not depend on the real date.
    clock_ = std::make_unique<engine::input::EngineTimeClock>(e, start);
    // The engine gets a plain pointer while this recorder keeps ownership, so the engine must be
    // destroyed first. Relaunch and the session's destructor both do that.
    e.SetClock(clock_.get());
    e.SetDeterministicSceneLoads(true);
    recorder_ = std::make_unique<engine::input::InputRecorder>(e, engine::input::InputSystem::Install(e));
    engine::input::InputRecording& rec = recorder_->recording();
    rec.seed = session.options().seed;
    rec.scene = std::move(scene);
    rec.build = BuildIdentity();
    rec.SetStartUtc(start);
    rec.window = !session.options().headless;
    // The store is copied before the game can change it, because a replay has to begin from these
    // values.
    if (engine::Prefs* prefs = session.prefs()) rec.store = prefs->List();
    // Said now rather than after the whole session: the file is written at the end.
    if (!std::ofstream(path_, std::ios::binary | std::ios::trunc))
        std::fprintf(stderr, "tavrin: cannot write the recording %s\n", path_.c_str());
    spdlog::info("Recording the session's input to {}", path_);
}

SessionRecorder::~SessionRecorder() = default;

bool SessionRecorder::Finish() {
    // A repeated call must not stop the recorder or write the file again.
    if (finished_) return true;
    finished_ = true;
    recorder_->Stop();
    // Reads the live engine and store, so a session has to call Finish before it destroys its
    // engine.
    const StateHash hash = ComputeStateHash(*session_.engine(), session_.prefs());
    std::string error;
    const bool written = recorder_->recording().WriteFile(path_, &error);
    const auto& rec = recorder_->recording();
    if (written) {
        std::printf("recorded %lld frames, %zu input events to %s\n", static_cast<long long>(rec.frames),
                    rec.events.size(), path_.c_str());
    } else {
        std::fprintf(stderr, "tavrin: %s\n", error.c_str());
    }
    PrintHash(hash);
    return written;
}

// ---- Replay ----

int RunReplay(const LaunchOptions& options) {
#ifndef TAVRIN_HAS_WINDOW
    if (!options.headless) {
        std::fprintf(stderr, "tavrin: this build has no window; replay with --headless\n");
        return 2;
    }
#endif
    std::string error;
    // Read before the session is built, so an unreadable recording ends the run without opening a
    // store.
    const auto rec = engine::input::InputRecording::ReadFile(options.replay, &error);
    if (!rec) {
        std::fprintf(stderr, "tavrin: %s\n", error.c_str());
        return 2;
    }
    const std::string build = BuildIdentity();
    if (rec->build != build)
        spdlog::warn("The recording was made by another build ({}; this is {}): the replay may differ",
                     rec->build, build);

    // The seed and scene of the recording replace those of the command line, and the record path
    // is cleared so that LoadStartScene does not start a new recording of the replay.
    LaunchOptions o = options;
    o.seed = rec->seed;
    o.scene = rec->scene;
    o.record.clear();
    // Without --data-dir the replay uses a store in memory, which leaves the player's own store
    // untouched.
    o.inMemoryStore = options.dataDir.empty();

    // Declared before the session: the engine reads this clock until it is destroyed.
    std::unique_ptr<engine::input::EngineTimeClock> clock;
    GameSession session(o, options.headless);
    engine::Engine* e = session.engine();
    engine::Prefs* prefs = session.prefs();
    if (!e || !prefs) {
        std::fprintf(stderr, "tavrin: %s\n", session.error().c_str());
        return 2;
    }
    const std::vector<engine::PrefEntry> current = prefs->List();
    // An empty store is filled from the recording; this is the normal case in memory, and a new
    // --data-dir folder is filled too. A store that already has entries is left as it is, and a
    // difference leads to a warning, not a stop.
    if (current.empty()) {
        for (const engine::PrefEntry& entry : rec->store)
            if (!RestoreEntry(*prefs, entry)) {
                std::fprintf(stderr, "tavrin: %s: the recorded store value of '%s' cannot be restored\n",
                             options.replay.c_str(), entry.key.c_str());
                return 2;
            }
    } else if (!SameEntries(current, rec->store)) {
        spdlog::warn("The store in {} differs from the one the recording started on: the replay may differ",
                     options.dataDir);
    }
    // These steps mirror the recorder's constructor and must come before the first scene loads;
    // otherwise its start-up code would see another time, loading order or input. The store was
    // filled earlier for the same reason.
    clock = std::make_unique<engine::input::EngineTimeClock>(*e, rec->startUtc());
    e->SetClock(clock.get());
    e->SetDeterministicSceneLoads(true);
    engine::input::InputPlayer player(*rec, *e, engine::input::InputSystem::Install(*e));
    if (!session.LoadStartScene()) {
        std::fprintf(stderr, "tavrin: %s\n", session.error().c_str());
        return 2;
    }

    int64_t framesRun = 0;
    if (options.headless) {
        if (rec->window) e->AddSystem<WindowViewSystem>();
        for (const auto& run : rec->deltas)
            for (int64_t i = 0; i < run.count && !e->quitRequested(); ++i, ++framesRun) {
                player.BeforeFrame(*e);
                e->Frame(run.delta);
            }
    } else {
#ifdef TAVRIN_HAS_WINDOW
        // A window that cannot be opened or is closed early ends the run here, so no hash is
        // printed for a half-played session.
        if (const int rc = ReplayInWindow(options, *e, *rec, player, framesRun); rc != 0) return rc;
#endif
    }
    player.Stop();
    // The counts differ when the game asked to quit before the recorded frames ran out. The hash
    // below then describes that earlier moment.
    if (framesRun != rec->frames)
        spdlog::warn("The game quit after {} of the recording's {} frames", framesRun, rec->frames);
    std::printf("%s\n", engine::text::Format(
                            "replayed {0} frames, {1:F2} s simulated, {2} input events from {3}", framesRun,
                            e->time().unscaledTime, static_cast<int64_t>(rec->events.size()), options.replay)
                            .c_str());
    // Uses the same hash and format as the end of a recording, while the session is still alive.
    // Matching lines mean that the replay reached the same hashed state.
    PrintHash(ComputeStateHash(*e, prefs));
    return 0;
}

}  // namespace tavrin
