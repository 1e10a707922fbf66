// The scenario state machine: each command runs before a frame and may hold the script for more frames.
#include "engine/script/scenario_runner.h"

#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/graphics/camera.h"
#include "engine/input/input_system.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/field_text.h"
#include "engine/scene/instantiate.h"
#include "engine/script/scenario_paths.h"
#include "engine/text/format.h"
#include "engine/text/number.h"
#include "engine/ui/press_point.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace engine::script {

namespace {

// Scaled waits end at the first frame boundary that reaches them; float frame deltas summed in a double
// land a hair either side of round numbers.
constexpr double kTimeSlack = 1e-5;

std::string Num(double v) {
    return text::FormatShortest(v);
}

// The text goes in unescaped, so a quote inside it shows as it is; the result is for messages and
// is never parsed back here.
std::string Quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// What a comparison line expects, as the message repeats it.
std::string Expectation(const std::string& subject, const ScenarioCommand& c) {
    // A quoted literal keeps its quotes, so a message tells the text "5" from the number 5.
    std::string out = subject + " " + std::string(CompareOpText(c.op)) + " " +
                      (c.value.quoted ? Quote(c.value.raw) : c.value.raw);
    // A negative tolerance means the script gave none; a given 0 is still printed, as " (tol 0)".
    if (c.tolerance >= 0) out += " (tol " + Num(c.tolerance) + ")";
    return out;
}

// False for commands that can run before any scene exists, so a script can fill the store before
// the start scene loads. A kind not listed here counts as needing the world.
bool NeedsWorld(CommandKind kind) {
    switch (kind) {
        case CommandKind::Scene:
        case CommandKind::Restart:
        case CommandKind::PrefsSet:
        case CommandKind::PrefsSetInt:
        case CommandKind::PrefsSetFloat:
        case CommandKind::PrefsDelete:
        case CommandKind::PrefsDeleteAll:
        case CommandKind::ExpectPrefs:
        case CommandKind::ExpectPrefsJson:
        case CommandKind::ExpectLog:
        case CommandKind::ExpectNoLog:
        case CommandKind::ExpectLogCount:
        case CommandKind::MarkLog:
        case CommandKind::Player:
            return false;
        default:
            return true;
    }
}

// Takes the first match, with the active scene ahead of the persistent one, and passes over
// inactive objects and those being destroyed. Null when no object is left.
GameObject* FindTagged(Engine& engine, const std::string& tag) {
    for (Scene* scene : {&engine.activeScene(), &engine.persistentScene()})
        for (const auto& object : scene->objects())
            if (!object->IsDestroying() && object->activeInHierarchy() && object->CompareTag(tag))
                return object.get();
    return nullptr;
}

// A stored entry as a value: ints and floats as numbers, texts as they are.
ScenarioValue PrefValue(const PrefEntry& entry) {
    // A numeric entry whose text does not parse falls through and is compared as text.
    if (entry.kind != PrefKind::String)
        if (const auto v = text::ParseDouble(entry.text)) return ScenarioValue::Number(*v);
    return ScenarioValue::Text(entry.text);
}

}  // namespace

ScenarioRunner::ScenarioRunner(ScenarioScript script, ScenarioHost& host, ScenarioOptions options)
    : script_(std::move(script)), host_(host), options_(std::move(options)) {}

// An error outranks failed checks: three failed checks followed by an error give 2, not 1.
int ScenarioRunner::exitCode() const {
    if (summary_.stoppedByError) return 2;
    return summary_.failed > 0 ? 1 : 0;
}

// Runs commands until one has to wait. False means the caller must run one frame and call again;
// true means the script is over. Commands that need no frame all run before the same frame.
bool ScenarioRunner::BeforeFrame() {
    if (finished_) return true;
    // Skipped until a command has started. An empty script never gets in here, which matters
    // because size() - 1 below would wrap around for it.
    if (next_ > 0 || progress_.started) {
        if (engine().quitRequested()) {
            Fail(script_.commands[std::min(next_, script_.commands.size() - 1)],
                 "the game quit before the script ended");
            return true;
        }
        // Each waiting call adds one frame. With maxFrames 3, three calls may wait, and the fourth
        // stops here without asking whether its command would now be done.
        if (summary_.frames >= options_.maxFrames) {
            Fail(script_.commands[next_],
                 "the script is still running after " + std::to_string(options_.maxFrames) +
                     " frames (a wait at time scale 0, or a condition that never comes)");
            return true;
        }
    }
    while (next_ < script_.commands.size()) {
        const ScenarioCommand& c = script_.commands[next_];
        if (!progress_.started) {
            // Counted when a command starts, so polling it again after a frame adds nothing, and a
            // command that then fails is still counted.
            ++summary_.commandsRun;
            if (!worldReady_ && NeedsWorld(c.kind)) {
                // Set even when the host names no start scene, so the host is asked only once,
                // before the first command that needs a world.
                worldReady_ = true;
                const std::string start = host_.StartScene();
                if (!start.empty() && !LoadScene(c, start)) return true;
            }
            // The clocks are read after the start scene has loaded, so a wait measures from there
            // and not from before the load.
            progress_ = {};
            progress_.started = true;
            progress_.unscaledStart = engine().time().unscaledTime;
            progress_.scaledStart = engine().time().time;
            progress_.frameStart = engine().time().frameCount;
        }
        const Step step = Run(c);
        // Fail has already finished the script by this point, so the Step returned beside an error
        // has no effect.
        if (finished_) return true;
        // next_ and progress_ stay as they are, so the next call resumes this same command with
        // its start times and phase.
        if (step == Step::Wait) {
            ++summary_.frames;
            return false;
        }
        // Clears `started`, which makes the next command take its own start times and begin at
        // phase 0.
        progress_ = {};
        ++next_;
    }
    Finish();
    return true;
}

// Reached once, from the end of the commands or through Fail. Two failures in five checks read
// "FAILED, 2 of 5 checks failed", followed by the command and frame counts.
void ScenarioRunner::Finish() {
    finished_ = true;
    std::string line = "scenario " + script_.file + ": ";
    const std::string counts = " (" + std::to_string(summary_.commandsRun) + " commands, " +
                               std::to_string(summary_.frames) + " frames)";
    if (summary_.stoppedByError) {
        host_.Report(ScenarioMessage::Error, line + "stopped by an error" + counts);
    } else if (summary_.failed > 0) {
        host_.Report(ScenarioMessage::Failure, line + "FAILED, " + std::to_string(summary_.failed) + " of " +
                                                   std::to_string(summary_.checks) + " checks failed" +
                                                   counts);
    } else {
        host_.Report(ScenarioMessage::Info,
                     line + "passed, " + std::to_string(summary_.checks) + " checks held" + counts);
    }
}

// Ends the whole script, for commands that cannot be carried out; a condition that merely does not
// hold goes to Check. Callers must return straight after it, since the script is already finished.
void ScenarioRunner::Fail(const ScenarioCommand& c, const std::string& reason) {
    summary_.stoppedByError = true;
    summary_.error = c.Where() + ": " + reason;
    host_.Report(ScenarioMessage::Error, summary_.error);
    Finish();
}

// Counts the check and lets the script go on even when it failed. `actual` is read only on
// failure, so callers may pass an empty text when the check held.
void ScenarioRunner::Check(const ScenarioCommand& c, const std::string& expected, bool held,
                           const std::string& actual) {
    ++summary_.checks;
    if (held) return;
    ++summary_.failed;
    host_.Report(ScenarioMessage::Failure, c.Where() + ": expected " + expected + ", actual " + actual);
}

bool ScenarioRunner::LoadScene(const ScenarioCommand& c, const std::string& name) {
    std::string error;
    if (!host_.LoadScene(name, error)) {
        Fail(c, "cannot load scene " + Quote(name) + ": " + error);
        return false;
    }
    // Remembered only after a successful load, because Restart comes back to this scene.
    currentScene_ = name;
    worldReady_ = true;
    return true;
}

// Loads no scene itself; both callers follow it with LoadScene. On failure the script has already
// been stopped.
bool ScenarioRunner::Relaunch(const ScenarioCommand& c) {
    std::string error;
    if (!host_.Relaunch(error)) {
        Fail(c, "cannot restart: " + error);
        return false;
    }
    // A finger held before the relaunch no longer counts, so a later move or lift needs a new
    // finger down first.
    fingerDown_ = false;
    return true;
}

// Called again with the same command after each Wait, so whatever must last between calls is kept
// in progress_ or in members, not in locals.
ScenarioRunner::Step ScenarioRunner::Run(const ScenarioCommand& c) {
    switch (c.kind) {
        case CommandKind::Scene:
            if (c.mode == CommandMode::Fresh) {
                Prefs* prefs = host_.prefs();
                if (!prefs) {
                    Fail(c, "there is no store to wipe");
                    return Step::Done;
                }
                // The store is wiped before the relaunch, so the game starts up again with nothing
                // saved.
                if (!prefs->DeleteAll()) {
                    Fail(c, "the store refused to be wiped: " + prefs->LastErrorMessage());
                    return Step::Done;
                }
                if (!Relaunch(c)) return Step::Done;
            }
            LoadScene(c, c.target);
            return Step::Done;
        case CommandKind::Restart: {
            // The name is settled and copied before Relaunch: the scene last loaded by the script,
            // else the host's start scene, else the name of the active scene.
            std::string scene = currentScene_.empty() ? host_.StartScene() : currentScene_;
            if (scene.empty()) scene = engine().activeScene().name();
            if (Relaunch(c)) LoadScene(c, scene);
            return Step::Done;
        }
        case CommandKind::PrefsSet:
        case CommandKind::PrefsSetInt:
        case CommandKind::PrefsSetFloat:
        case CommandKind::PrefsDelete:
        case CommandKind::PrefsDeleteAll: {
            Prefs* prefs = host_.prefs();
            if (!prefs) {
                Fail(c, "there is no store in this run");
                return Step::Done;
            }
            // The case labels admit just these five kinds, so exactly one of the tests below
            // matches and `ok` is the result of a single store call.
            bool ok = false;
            if (c.kind == CommandKind::PrefsSet) ok = prefs->SetString(c.target, c.text);
            if (c.kind == CommandKind::PrefsSetInt)
                ok = prefs->SetInt(c.target, static_cast<int32_t>(c.numbers[0]));
            if (c.kind == CommandKind::PrefsSetFloat)
                ok = prefs->SetFloat(c.target, static_cast<float>(c.numbers[0]));
            if (c.kind == CommandKind::PrefsDelete) ok = prefs->DeleteKey(c.target);
            if (c.kind == CommandKind::PrefsDeleteAll) ok = prefs->DeleteAll();
            if (!ok) Fail(c, "the store refused the write: " + prefs->LastErrorMessage());
            return Step::Done;
        }
        case CommandKind::Wait:
            // With a wait of 1 and 0.999995 s elapsed, the slack gives 1.000005 and the wait ends
            // now instead of a frame late. A wait of 0 ends without any frame.
            return engine().time().time - progress_.scaledStart + kTimeSlack >= c.numbers[0] ? Step::Done
                                                                                             : Step::Wait;
        case CommandKind::WaitReal:
            return engine().time().unscaledTime - progress_.unscaledStart + kTimeSlack >= c.numbers[0]
                       ? Step::Done
                       : Step::Wait;
        case CommandKind::WaitFrames:
            // Started at frame 10, a wait of 3 ends when the counter reads 13.
            return static_cast<double>(engine().time().frameCount - progress_.frameStart) >= c.numbers[0]
                       ? Step::Done
                       : Step::Wait;
        case CommandKind::WaitUntil:
            return RunWaitUntil(c);
        case CommandKind::FingerDown:
        case CommandKind::FingerMove:
        case CommandKind::FingerUp:
        case CommandKind::Joystick:
        case CommandKind::Key:
            return RunInput(c);
        case CommandKind::WalkTo:
            return RunWalk(c);
        case CommandKind::Press:
            return RunPress(c);
        case CommandKind::Get: {
            std::string error;
            const auto value = ReadPath(engine(), c.target, &error);
            if (!value) {
                Fail(c, error);
                return Step::Done;
            }
            host_.Report(ScenarioMessage::Info, c.Where() + ": " + c.target + " = " + value->ToText());
            return Step::Done;
        }
        case CommandKind::Set: {
            std::string error;
            if (!WritePath(engine(), c.target, c.value, &error)) Fail(c, error);
            return Step::Done;
        }
        case CommandKind::Spawn: {
            const Vector3 at(static_cast<float>(c.numbers[0]), static_cast<float>(c.numbers[1]),
                             static_cast<float>(c.numbers[2]));
            GameObject* spawned = Instantiate(engine().activeScene(), c.target, at);
            if (!spawned) {
                Fail(c, "cannot spawn template " + Quote(c.target) + " (see the log above)");
                return Step::Done;
            }
            // Without a name in the command the object keeps the one it was created with; with
            // one, later commands can find it by that name.
            if (!c.text.empty()) spawned->SetName(c.text);
            return Step::Done;
        }
        case CommandKind::Expect: {
            std::string error;
            const auto actual = ReadPath(engine(), c.target, &error);
            if (!actual) {
                Fail(c, error);
                return Step::Done;
            }
            // The result has two layers: an empty optional means the two values cannot be compared
            // and stops the script, while a contained false is an ordinary failed check.
            const auto held = Compare(*actual, c.op, c.value, c.tolerance, &error);
            if (!held) {
                Fail(c, c.target + ": " + error);
                return Step::Done;
            }
            Check(c, Expectation(c.target, c), *held, actual->ToText());
            return Step::Done;
        }
        case CommandKind::ExpectPrefs:
        case CommandKind::ExpectPrefsJson: {
            Prefs* prefs = host_.prefs();
            if (!prefs) {
                Fail(c, "there is no store in this run");
                return Step::Done;
            }
            const auto entry = prefs->Find(c.target);
            const std::string subject = c.kind == CommandKind::ExpectPrefs
                                            ? "prefs " + Quote(c.target)
                                            : "prefs " + Quote(c.target) + " at " + c.text;
            // No entry can mean a missing key or a failed read. The failed read is caught first,
            // or it would satisfy a check that the key is absent.
            if (!entry && prefs->LastError() != PrefsError::None) {
                Check(c, subject + " to be readable", false, "unreadable: " + prefs->LastErrorMessage());
                return Step::Done;
            }
            if (c.mode == CommandMode::Absent || c.mode == CommandMode::Present) {
                const bool wantPresent = c.mode == CommandMode::Present;
                // Holds when presence matches the wish: an entry found where absence was wanted
                // gives true == false, and the message quotes the stored text.
                Check(c, subject + (wantPresent ? " present" : " absent"), entry.has_value() == wantPresent,
                      entry ? Quote(entry->text) : "absent");
                return Step::Done;
            }
            // A missing key fails the check but does not stop the script, so later commands still
            // run.
            if (!entry) {
                Check(c, Expectation(subject, c), false, "absent");
                return Step::Done;
            }
            std::optional<ScenarioValue> actual;
            std::string error;
            if (c.kind == CommandKind::ExpectPrefs) {
                actual = PrefValue(*entry);
            } else {
                actual = ReadJsonPath(entry->text, c.text, &error);
                // Stored text that is not JSON, or has nothing at the path, is treated as a wrong
                // result of the game: a failed check, not an error.
                if (!actual) {
                    Check(c, Expectation(subject, c), false, error);
                    return Step::Done;
                }
            }
            const auto held = Compare(*actual, c.op, c.value, c.tolerance, &error);
            if (!held) {
                Fail(c, subject + ": " + error);
                return Step::Done;
            }
            Check(c, Expectation(subject, c), *held, actual->ToText());
            return Step::Done;
        }
        case CommandKind::ExpectLog:
        case CommandKind::ExpectNoLog: {
            const auto lines = log_.Lines();
            const std::string* match = nullptr;
            size_t since = 0;
            // Keeps the first match but walks on to the end, so `since` counts all lines after the
            // mark: mark 4 with 7 lines gives 3.
            for (size_t i = logMark_; i < lines.size(); ++i, ++since)
                if (!match && lines[i].find(c.text) != std::string::npos) match = &lines[i];
            if (c.kind == CommandKind::ExpectLog) {
                Check(c, "a log line containing " + Quote(c.text) + " since the last mark", match != nullptr,
                      "none of " + std::to_string(since) + " lines");
            } else {
                Check(c, "no log line containing " + Quote(c.text) + " since the last mark", match == nullptr,
                      match ? Quote(*match) : std::string());
            }
            return Step::Done;
        }
        case CommandKind::ExpectLogCount: {
            const auto lines = log_.Lines();
            size_t n = 0;
            for (size_t i = logMark_; i < lines.size(); ++i)
                if (lines[i].find(c.text) != std::string::npos) ++n;
            const ScenarioValue actual = ScenarioValue::Number(static_cast<double>(n));
            std::string error;
            const auto held = Compare(actual, c.op, c.value, 0, &error);
            if (!held) {
                Fail(c, error);
                return Step::Done;
            }
            Check(
                c,
                Expectation("the count of log lines containing " + Quote(c.text) + " since the last mark", c),
                *held, actual.ToText());
            return Step::Done;
        }
        case CommandKind::MarkLog:
            // The mark is an index: with 12 lines logged, the searches start at lines[12], the
            // next one to arrive.
            logMark_ = log_.Lines().size();
            return Step::Done;
        case CommandKind::ExpectCount: {
            // Checked first so that a misspelt type stops the script and is never compared as a
            // count.
            if (!ComponentRegistry::Global().Has(c.target)) {
                Fail(c, "unknown component type " + Quote(c.target));
                return Step::Done;
            }
            const size_t n = engine().activeScene().CountComponents(c.target) +
                             engine().persistentScene().CountComponents(c.target);
            const ScenarioValue actual = ScenarioValue::Number(static_cast<double>(n));
            std::string error;
            const auto held = Compare(actual, c.op, c.value, 0, &error);
            if (!held) {
                Fail(c, error);
                return Step::Done;
            }
            Check(c, Expectation("the count of live " + c.target, c), *held, actual.ToText());
            return Step::Done;
        }
        case CommandKind::ExpectDistance: {
            GameObject* from = FindObjectByPath(engine(), c.target);
            GameObject* to = FindObjectByPath(engine(), c.text);
            if (!from || !to) {
                // Names the missing object, or the first of the two when neither is found.
                Fail(c, "no object " + Quote(from ? c.text : c.target));
                return Step::Done;
            }
            // The full three-dimensional distance, unlike the walk command, which ignores height.
            const ScenarioValue actual = ScenarioValue::Number(
                Vector3::Distance(from->transform().position(), to->transform().position()));
            std::string error;
            const auto held = Compare(actual, c.op, c.value, c.tolerance, &error);
            if (!held) {
                Fail(c, error);
                return Step::Done;
            }
            // Three decimals are for the message alone: 2.0004 is compared in full but shown as
            // 2.000 m.
            Check(c, Expectation("the distance from " + c.target + " to " + c.text, c), *held,
                  text::FormatFixed(actual.number, 3) + " m");
            return Step::Done;
        }
        case CommandKind::Timescale:
            // At scale 0 the clock behind Wait stands still; the timeouts, WaitReal and the
            // joystick hold use the unscaled clock.
            engine().time().scale = static_cast<float>(c.numbers[0]);
            return Step::Done;
        case CommandKind::Screenshot: {
            const ScreenshotResult result = host_.Screenshot(c.target);
            // A written or skipped picture adds no check, so a run that cannot draw may still
            // pass; a failed one counts as a failed check.
            switch (result.status) {
                case ScreenshotResult::Status::Written:
                    host_.Report(ScenarioMessage::Info, c.Where() + ": wrote " + c.target);
                    break;
                case ScreenshotResult::Status::Skipped:
                    host_.Report(ScenarioMessage::Info,
                                 c.Where() + ": screenshot " + c.target + " skipped: " + result.detail);
                    break;
                case ScreenshotResult::Status::Failed:
                    Check(c, "a screenshot in " + c.target, false, result.detail);
                    break;
            }
            return Step::Done;
        }
        case CommandKind::Player:
            // Holds for the walk commands that follow, until another player command changes it.
            options_.playerTag = c.target;
            return Step::Done;
    }
    return Step::Done;
}

// Polls once per frame. A path that cannot be read yet counts as not true yet, since the object
// may still appear, but a value that cannot be compared stops the script at once.
ScenarioRunner::Step ScenarioRunner::RunWaitUntil(const ScenarioCommand& c) {
    std::string error;
    const auto actual = ReadPath(engine(), c.target, &error);
    if (actual) {
        const auto held = Compare(*actual, c.op, c.value, c.tolerance, &error);
        if (!held) {
            Fail(c, c.target + ": " + error);
            return Step::Done;
        }
        // Tested before the timeout, so a condition that comes true in the very frame the time
        // runs out still holds.
        if (*held) {
            Check(c, Expectation(c.target, c), true, {});
            return Step::Done;
        }
    }
    // A negative timeout means the script gave none. An explicit 0 polls once and then decides.
    const double timeout = c.timeout >= 0 ? c.timeout : options_.defaultTimeout;
    if (engine().time().unscaledTime - progress_.unscaledStart + kTimeSlack < timeout) return Step::Wait;
    // A path that never named anything is a mistake in the script rather than in the game.
    if (!actual) {
        // Only this last poll decides: a path that could be read in earlier frames but not now
        // also stops the script, with the error of this read.
        Fail(c, error);
        return Step::Done;
    }
    Check(c, Expectation(c.target, c) + " within " + Num(timeout) + " s", false, actual->ToText());
    return Step::Done;
}

ScenarioRunner::Step ScenarioRunner::RunInput(const ScenarioCommand& c) {
    input::InputSystem& input = input::InputSystem::Install(engine());
    // Holds how many times this command has been called before. Each fed event is followed by a
    // Wait, so the game gets a frame with it before the next one is fed.
    const int phase = progress_.phase++;
    switch (c.kind) {
        case CommandKind::FingerDown:
        case CommandKind::FingerMove:
        case CommandKind::FingerUp: {
            // The event went in on the first call and a frame has passed. A finger down and a
            // finger up in a row therefore never share a frame.
            if (phase > 0) return Step::Done;
            const bool at = c.numbers.size() == 2;
            // Without coordinates the event happens at the last finger point, so a bare finger up
            // lifts where the last move ended.
            const Vector2 point =
                at ? Vector2(static_cast<float>(c.numbers[0]), static_cast<float>(c.numbers[1])) : fingerAt_;
            if (c.kind == CommandKind::FingerDown) {
                input.FeedFingerDown(options_.fingerId, point.x, point.y);
                fingerDown_ = true;
            } else if (!fingerDown_) {
                Fail(c, "no finger is down");
                return Step::Done;
            } else if (c.kind == CommandKind::FingerMove) {
                input.FeedFingerMove(options_.fingerId, point.x, point.y);
            } else {
                input.FeedFingerUp(options_.fingerId, point.x, point.y);
                fingerDown_ = false;
            }
            fingerAt_ = point;
            return Step::Wait;
        }
        case CommandKind::Joystick:
            // Phases: 0 take the stick, 1 hold it for the time (unscaled), 2 the release has been fed.
            if (phase == 0) {
                input.FeedStick({static_cast<float>(c.numbers[0]), static_cast<float>(c.numbers[1])});
                return Step::Wait;
            }
            if (phase == 1) {
                if (engine().time().unscaledTime - progress_.unscaledStart + kTimeSlack < c.numbers[2]) {
                    // Undoes the increment above, so the next call comes back to the hold phase. A
                    // hold of 0.5 s polled at 0.2, 0.4 and 0.6 s lets go at 0.6.
                    progress_.phase = 1;
                    return Step::Wait;
                }
                input.FeedStick({0, 0});
                return Step::Wait;
            }
            return Step::Done;
        case CommandKind::Key:
            // With a mode, only the press or only the release is fed, and a pressed key stays down
            // until a later command. Without one, the key is tapped: down, a frame, up, a frame.
            if (c.mode != CommandMode::None) {
                if (phase > 0) return Step::Done;
                input.FeedKey(c.target, c.mode == CommandMode::KeyDown);
                return Step::Wait;
            }
            if (phase == 0) input.FeedKey(c.target, true);
            if (phase == 1) input.FeedKey(c.target, false);
            return phase < 2 ? Step::Wait : Step::Done;
        default:
            return Step::Done;
    }
}

// Finds both objects and steers afresh each frame, so a moving target is followed and no pointer
// outlives a frame. Phase 0 is walking; phase 1 means the stick has been let go.
ScenarioRunner::Step ScenarioRunner::RunWalk(const ScenarioCommand& c) {
    input::InputSystem& input = input::InputSystem::Install(engine());
    if (progress_.phase == 1) return Step::Done;  // the release has been seen by an input phase
    GameObject* player = FindTagged(engine(), options_.playerTag);
    if (!player) {
        Fail(c, "no active object tagged " + Quote(options_.playerTag) +
                    " to walk (choose the tag with `player TAG`)");
        return Step::Done;
    }
    GameObject* target = FindObjectByPath(engine(), c.target);
    if (!target) {
        input.FeedStick({0, 0});
        Fail(c, "no object " + Quote(c.target));
        return Step::Done;
    }
    const Vector3 from = player->transform().position();
    const Vector3 to = target->transform().position();
    // Height is left out, and the y of this vector is world z. From (0, 0, 0) to (3, 5, 4) the
    // distance is 5.
    const Vector2 offset(to.x - from.x, to.z - from.z);
    const double distance = offset.Magnitude();
    const double within = c.within >= 0 ? c.within : options_.walkTolerance;
    const double timeout = c.timeout >= 0 ? c.timeout : options_.defaultTimeout;
    const std::string expected = player->name() + " within " + Num(within) + " m of " + c.target;
    // Arrival comes before the timeout, so reaching the target in the last frame still holds.
    if (distance <= within) {
        Check(c, expected, true, {});
        input.FeedStick({0, 0});
        progress_.phase = 1;
        return Step::Wait;
    }
    if (engine().time().unscaledTime - progress_.unscaledStart + kTimeSlack >= timeout) {
        Check(c, expected + " in " + Num(timeout) + " s", false,
              text::FormatFixed(distance, 2) + " m away at " +
                  ScenarioValue::Vector({from.x, from.y, from.z}).ToText());
        // A timeout is only a failed check and the script goes on, so the stick must be centred or
        // the player would keep walking through the next commands.
        input.FeedStick({0, 0});
        progress_.phase = 1;
        return Step::Wait;
    }
    // Full deflection toward the target, as the player sees it: the stick is read relative to the main
    // camera's heading (joystick up walks away from the camera); without a camera, up is world +z.
    float yaw = 0;
    if (const Camera* camera = Camera::Main(engine())) {
        const Vector3 f = camera->transform().forward();
        // A camera looking straight up or down has no heading on the ground; yaw then stays 0, as
        // if there were no camera. Forward +z gives 0 and +x gives a quarter turn.
        if (f.x * f.x + f.z * f.z > 1e-8f) yaw = std::atan2(f.x, f.z);
    }
    // The distance is above `within` here, so with a tolerance of zero or more this never divides
    // by zero.
    const Vector2 world = offset / static_cast<float>(distance);
    const float cosYaw = std::cos(yaw), sinYaw = std::sin(yaw);
    // Turns the world direction into the camera's frame. With the camera facing +x (cosine 0, sine
    // 1) and the target toward +x, (1, 0) becomes (0, 1): stick straight up.
    input.FeedStick({world.x * cosYaw - world.y * sinYaw, world.x * sinYaw + world.y * cosYaw});
    return Step::Wait;
}

// Phase 0 finds the point and puts the finger down, phase 1 lifts it, phase 2 ends the command, so
// the down and the up each get their own frame.
ScenarioRunner::Step ScenarioRunner::RunPress(const ScenarioCommand& c) {
    input::InputSystem& input = input::InputSystem::Install(engine());
    const int phase = progress_.phase++;
    if (phase == 1) {
        // Lifts at the stored point without looking the element up again, so it works even if the
        // element has moved or gone since the touch.
        input.FeedFingerUp(options_.fingerId, fingerAt_.x, fingerAt_.y);
        return Step::Wait;
    }
    if (phase >= 2) return Step::Done;
    ui::UiSystem* ui = ui::UiSystem::Find(engine());
    if (!ui) {
        Fail(c, "press needs the user-interface system, and this run has none");
        return Step::Done;
    }
    GameObject* element = FindObjectByPath(engine(), c.target);
    if (!element) {
        Fail(c, "no object " + Quote(c.target));
        return Step::Done;
    }
    // A missing object or control is an error that stops the script; a control that exists but
    // cannot be pressed now is only a failed check below.
    if (!element->GetComponent<ui::Selectable>()) {
        Fail(c, Quote(element->Path()) + " has no button or other control");
        return Step::Done;
    }
    const std::string expected = element->Path() + " to be pressable";
    // The same check the automatic player taps through (engine/ui/press_point.h).
    const ui::PressPoint press = ui::FindPressPoint(*ui, *element);
    if (!press) {
        // No finger has been put down yet, so the command can end here with nothing to release.
        Check(c, expected, false, press.refusal);
        return Step::Done;
    }
    // This check says the control could be pressed; what the press brings about is left to later
    // commands.
    Check(c, expected, true, {});
    fingerAt_ = *press.point;
    input.FeedFingerDown(options_.fingerId, fingerAt_.x, fingerAt_.y);
    return Step::Wait;
}

// Ends for any script, since BeforeFrame returns false at most maxFrames times. The engine is
// fetched from the host on each turn, so no reference is held across a relaunch.
int RunScenarioHeadless(ScenarioRunner& runner, ScenarioHost& host) {
    while (!runner.BeforeFrame()) host.engine().RunFrames(1);
    return runner.exitCode();
}

// Advances the script by at most `frames` frames, and a later call picks up where this one
// stopped.
bool RunScenarioFrames(ScenarioRunner& runner, ScenarioHost& host, int frames) {
    for (int i = 0; i < frames; ++i) {
        if (runner.BeforeFrame()) return true;
        host.engine().RunFrames(1);
    }
    // The last frame has run but the script has not looked at it yet. A sole wait of 2 frames run
    // with `frames` 2 returns false here and ends at the start of the next call.
    return runner.finished();
}

}  // namespace engine::script
