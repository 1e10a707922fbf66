// The scenario runner on a hand-built scene: waits, checks, errors, logs, counts, the store, restarts and
// input given through the same path as a player's.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/demo/joystick_mover.h"
#include "engine/graphics/camera.h"
#include "engine/input/input_system.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/demo_components.h"
#include "engine/script/scenario_runner.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_system.h"
#include "tests/support/test_support.h"

namespace engine::script {
namespace {

// Counts up every `interval` seconds of scaled time, says so in the log at 3, and records clicks and keys.
class ScenarioProbe : public Component {
    ENGINE_COMPONENT(ScenarioProbe)
  public:
    float value = 0.5f;
    int32_t count = 0;
    bool flag = false;
    std::string label = "idle";
    Vector3 offset{1, 2, 3};
    std::vector<int32_t> items{4, 5};
    // Seconds per count. Update divides by it, so it must not be zero.
    float interval = 0.5f;
    // Raised by the listener that Build puts on the Play button, not by Update.
    int32_t clicks = 0;
    int32_t keyPresses = 0;
    // References for paths that read on through them.
    Ref<GameObject> target;
    // Build fills this with Play at index 0 and Locked at index 1; scripts rely on that order.
    std::vector<Ref<ui::Button>> buttons;
    // Left unset on purpose, for the path that ends at a reference to nothing.
    Ref<ui::Button> noButton;

    // The names given here are the ones scripts write after "ScenarioProbe.", so renaming one
    // breaks the scripts below. elapsed_ is not listed and stays out of their reach.
    void VisitFields(FieldVisitor& v) override {
        v("value", value);
        v("count", count);
        v("flag", flag);
        v("label", label);
        v("offset", offset);
        v("items", items);
        v("interval", interval);
        v("clicks", clicks);
        v("keyPresses", keyPresses);
        v("target", target);
        v("buttons", buttons);
        v("noButton", noButton);
    }
    void Update() override {
        // The delta is scaled time: at timescale 0.5 a real second adds just half a second here.
        elapsed_ += engine().time().delta;
        // The small addition makes up for rounding in the summed frame times. With an interval of
        // 0.5 and a sum of 0.9999999 the quotient is 1.9999998, which would floor to 1; with the
        // addition it gives 2.
        const auto reached = static_cast<int32_t>(std::floor(elapsed_ / interval + 1e-6));
        // This compares with the count of the previous frame, so it must stay above the
        // assignment. The line is logged once, on the frame that crosses 3, and the log tests
        // depend on there being no second one.
        if (reached >= 3 && count < 3) spdlog::info("probe reached {}", reached);
        count = reached;
        flag = count >= 3;
        if (auto* input = input::InputSystem::Find(engine()); input && input->WasKeyPressed("space"))
            ++keyPresses;
    }

  private:
    // Starts at zero with every new component, which is why reloading the scene or restarting
    // brings count back to 0.
    double elapsed_ = 0;
};

// Walks on the ground plane as the joystick points: x to world x, y to world z.
class StickWalker : public Component {
    ENGINE_COMPONENT(StickWalker)
  public:
    float speed = 4.0f;
    void VisitFields(FieldVisitor& v) override { v("speed", speed); }
    void Update() override {
        const Vector2 stick = input::InputSystem::Find(engine())->joystick().value();
        // At full stick this covers speed units per scaled second, so "joystick 1 0 for 1" moves
        // the walker from x = 0 to x = 4.
        transform().Translate(Vector3(stick.x, 0, stick.y) * (speed * engine().time().delta));
    }
};

// Runs scripts on a scene built by hand ("Probe"), on a real store in a temporary folder.
class ProbeHost : public ScenarioHost {
  public:
    // The store is borrowed and must outlive the host. Launch makes an engine without the Probe
    // scene; that is built when LoadScene is called.
    explicit ProbeHost(Prefs* prefs) : prefs_(prefs) { Launch(); }

    // Relaunch destroys the engine behind this reference, so fetch it again after a script that
    // may restart.
    Engine& engine() override { return *engine_; }
    std::string StartScene() const override { return startScene; }
    Prefs* prefs() override { return prefs_; }
    // Resetting first destroys the old engine before the new one is made; assigning in Launch
    // alone would have both alive for a moment. The store is not touched, so saved values survive,
    // and no scene is built here.
    bool Relaunch(std::string&) override {
        engine_.reset();
        Launch();
        ++relaunches;
        return true;
    }
    // Replaces the scene inside the same engine, so objects start afresh while the engine's clock
    // runs on. Any name but "Probe" fails, and the runner puts this error text into its own
    // "cannot load scene" message.
    bool LoadScene(const std::string& name, std::string& error) override {
        if (name != "Probe") {
            error = "scene '" + name + "' is not in the build list";
            return false;
        }
        Build(engine_->ResetActiveScene(name));
        return true;
    }
    // Every line goes to output, and errors are kept a second time in errors, so tests can look at
    // the first error without searching the summary and check lines.
    void Report(ScenarioMessage kind, std::string_view line) override {
        output += std::string(line) + "\n";
        if (kind == ScenarioMessage::Error) errors.emplace_back(line);
    }

    // Returns the exit code the tests compare: 0 when all checks held, 1 when some failed, 2 when
    // the script could not be parsed or was stopped by an error. Output and errors pile up over
    // several runs, so a test that runs twice clears them in between.
    int Run(const std::string& text, ScenarioOptions options = {}) {
        ScenarioScript script;
        std::string error;
        if (!ParseScenario(text, "t.scenario", script, &error)) {
            output += error + "\n";
            return 2;
        }
        ScenarioRunner runner(std::move(script), *this, std::move(options));
        const int code = RunScenarioHeadless(runner, *this);
        // The runner is local to this call, so its summary is copied out. After a parse failure
        // the previous run's summary stays in place.
        summary = runner.summary();
        return code;
    }

    // Looks the component up on each call, because a scene load or relaunch destroys the earlier
    // one. Call it only while the Probe scene is active.
    ScenarioProbe* probe() { return engine_->activeScene().Find("Probe")->GetComponent<ScenarioProbe>(); }

    // A test clears this to keep playing in the scene as it stands; otherwise a run would begin
    // from a newly built one.
    std::string startScene = "Probe";
    std::string output;
    std::vector<std::string> errors;
    ScenarioSummary summary;
    int relaunches = 0;

  private:
    // The UI system belongs to one engine, so it has to be installed again with each new one,
    // before a scene with buttons is built.
    void Launch() {
        engine_ = std::make_unique<Engine>();
        ui::UiSystem::Install(*engine_);
    }

    // The position is in canvas units from the middle of the parent. With half a pixel per unit,
    // the 200 x 100 size covers 100 x 50 pixels on screen.
    static GameObject* MakeButton(Scene& scene, const std::string& name, GameObject* parent, Vector2 at) {
        GameObject* o = scene.CreateObject(name, parent);
        auto* rt = o->AddComponent<ui::RectTransform>();
        rt->anchoredPosition = at;
        rt->sizeDelta = {200, 100};
        o->AddComponent<ui::Image>();
        o->AddComponent<ui::Button>();
        return o;
    }

    // Lays out one object for each case the scripts need. Names, positions and the order of
    // creation are all part of the expected results, so a change here has to be checked against
    // every script below.
    void Build(Scene& scene) {
        auto* probe = scene.CreateObject("Probe")->AddComponent<ScenarioProbe>();
        GameObject* walker = scene.CreateObject("Walker");
        // The player is found by tag: "walk-to" steers the object tagged Player unless the script
        // names another tag with "player".
        walker->SetTag("Player");
        walker->AddComponent<StickWalker>();
        // From the walker at the origin this is a 3-4-5 triangle, so the distance is exactly 5.
        scene.CreateObject("Goal")->transform().SetPosition({3, 0, 4});

        // 540 x 960 headless screen, 1080 x 1920 layout: half a pixel per canvas unit.
        GameObject* canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<ui::RectTransform>();
        canvas->AddComponent<ui::Canvas>();
        GameObject* menu = scene.CreateObject("Menu", canvas);
        // Filling the canvas puts the menu's middle at the screen's middle, (270, 480) in pixels.
        // Play, 300 units off it, therefore lands at 480 + 150 = 630.
        menu->AddComponent<ui::RectTransform>()->Stretch();
        // This group applies to all the buttons below the menu, so a script can make every one
        // non-interactable with a single set.
        menu->AddComponent<ui::CanvasGroup>();
        GameObject* play = MakeButton(scene, "Play", menu, {0, 300});  // screen centre (270, 630)
        Ref<ScenarioProbe> ref(probe);
        // The listener holds a Ref and tests it, so a click after the probe is gone does nothing.
        play->GetComponent<ui::Button>()->onClick.AddListener([ref] {
            if (ref) ++ref->clicks;
        });
        // From here on each button has one reason of its own not to be pressable, so each failure
        // message can be checked separately.
        MakeButton(scene, "Faded", menu, {0, 0})->AddComponent<ui::CanvasGroup>()->alpha = 0;
        MakeButton(scene, "Locked", menu, {0, -300})->GetComponent<ui::Button>()->interactable = false;
        MakeButton(scene, "Covered", menu, {0, -600});
        // Being inactive, this is the one button of six that expect-count leaves out.
        MakeButton(scene, "Away", menu, {300, 600})->SetActive(false);
        GameObject* passThrough = MakeButton(scene, "PassThrough", menu, {-300, 600});
        passThrough->AddComponent<ui::CanvasGroup>()->blocksRaycasts = false;
        // Created after Covered, at the same place and twice its size, so it lies on top and hides
        // that button completely. It has an image but no button: an image alone is enough to catch
        // the touch.
        GameObject* cover = scene.CreateObject("Cover", menu);
        auto* coverRect = cover->AddComponent<ui::RectTransform>();
        coverRect->anchoredPosition = {0, -600};
        coverRect->sizeDelta = {400, 200};
        cover->AddComponent<ui::Image>();
        probe->target = menu;
        // The references need finished buttons, so they are set last. Locked is looked up by path
        // because its pointer was not kept above.
        probe->buttons = {Ref<ui::Button>(play->GetComponent<ui::Button>()),
                          Ref<ui::Button>(scene.Find("Canvas/Menu/Locked")->GetComponent<ui::Button>())};
    }

    // Not owned. It is the same store before and after a relaunch, which is what makes the restart
    // tests meaningful.
    Prefs* prefs_;
    std::unique_ptr<Engine> engine_;
};

class ScenarioRunnerTest : public ::testing::Test {
  protected:
    // The registry is global, so one registration serves the whole suite. It has to come before
    // any script runs, since scripts name component types by text and an unknown name stops them.
    static void SetUpTestSuite() {
        RegisterEngineComponents();
        ui::RegisterUiComponents();
        ComponentRegistry::Global().Register<ScenarioProbe>();
        ComponentRegistry::Global().Register<StickWalker>();
    }
    void SetUp() override {
        std::string error;
        prefs = Prefs::Open(dir.Path(), &error);
        ASSERT_TRUE(prefs) << error;
        host = std::make_unique<ProbeHost>(prefs.get());
    }

    // Searches everything reported since output was last cleared, so a line from an earlier run
    // can also match.
    bool Printed(const std::string& text) const { return host->output.find(text) != std::string::npos; }

    // Members are destroyed in reverse order: first the host that borrows the store, then the
    // store, then the folder its file is in. Keep this order of declaration.
    tavrin::test::TempDir dir;
    std::unique_ptr<Prefs> prefs;
    std::unique_ptr<ProbeHost> host;
};

TEST_F(ScenarioRunnerTest, WaitsAndChecksThatHoldExitZeroWithASummary) {
    // One second at an interval of 0.5 gives a count of 2. A path without a slash, such as
    // ScenarioProbe.count, starts from a component type instead of an object name.
    const int code = host->Run(
        "expect Probe/ScenarioProbe.count == 0\n"
        "wait 1\n"
        "expect Probe/ScenarioProbe.count == 2\n"
        "expect Probe/ScenarioProbe.value == 0.5\n"
        "expect Probe/ScenarioProbe.value < 0.6\n"
        "expect Probe/ScenarioProbe.value >= 0.49 tol 0\n"
        "expect Probe/ScenarioProbe.label == idle\n"
        "expect Probe/ScenarioProbe.label != \"busy\"\n"
        "expect Probe/ScenarioProbe.flag == false\n"
        "expect Probe/ScenarioProbe.offset == (1, 2, 3)\n"
        "expect Probe/ScenarioProbe.items.count == 2\n"
        "expect Probe/ScenarioProbe.items[1] == 5\n"
        "expect ScenarioProbe.count == 2\n"
        "expect Walker/GameObject.tag == Player\n"
        "expect Goal/Transform.position == (3, 0, 4)\n"
        "expect-distance Walker Goal == 5\n"
        "get Probe/ScenarioProbe.offset\n");
    EXPECT_EQ(code, 0) << host->output;
    EXPECT_TRUE(Printed("t.scenario:17: Probe/ScenarioProbe.offset = (1, 2, 3)")) << host->output;
    // Of the 17 commands, wait and get are not checks, which leaves 15. The 60 frames all come
    // from "wait 1", at 60 frames a second.
    EXPECT_TRUE(Printed("scenario t.scenario: passed, 15 checks held (17 commands, 60 frames)"))
        << host->output;
    EXPECT_NEAR(host->engine().time().time, 1.0, 1e-4);
}

TEST_F(ScenarioRunnerTest, FailedChecksNameLineAndActualAndTheScriptGoesOn) {
    const int code = host->Run(
        "wait 0.5\n"
        "expect Probe/ScenarioProbe.count == 5\n"
        "expect Probe/ScenarioProbe.offset == (1, 2, 4) tol 0.1\n"
        "set Probe/ScenarioProbe.label later\n"
        "expect Probe/ScenarioProbe.label == later\n");
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(Printed("t.scenario:2: expected Probe/ScenarioProbe.count == 5, actual 1\n")) << host->output;
    // The offsets differ by 1 in z, well over the tolerance of 0.1. The message repeats the
    // tolerance because the script gave one.
    EXPECT_TRUE(
        Printed("t.scenario:3: expected Probe/ScenarioProbe.offset == (1, 2, 4) (tol 0.1), actual (1, 2, 3)"))
        << host->output;
    EXPECT_EQ(host->probe()->label, "later");
    EXPECT_TRUE(Printed("FAILED, 2 of 3 checks failed")) << host->output;
}

TEST_F(ScenarioRunnerTest, MistakesInTheScriptStopItWithExitTwo) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Some of these would hold or merely time out if mistakes were treated as values: a count of
    // an unknown type would equal 0, and wait-until on a missing object would run to its timeout.
    // They must stop the script instead.
    const Case cases[] = {
        {"expect Nobody/ScenarioProbe.count == 1", "no object \"Nobody\""},
        {"expect Probe/Missing.count == 1", "\"Probe\" has no Missing component"},
        {"expect Probe/ScenarioProbe.nothing == 1", "ScenarioProbe has no field \"nothing\""},
        {"expect Missing.count == 1", "no live Missing component"},
        {"expect Probe/Transform.speed == 1", "Transform has no \"speed\""},
        {"expect Probe/ScenarioProbe.flag == 3",
         "Probe/ScenarioProbe.flag: cannot compare a boolean with a number \"3\""},
        {"set Probe/ScenarioProbe.count lots", "expected a 32-bit integer"},
        {"set Probe/ScenarioProbe.items 3", "a list cannot be set from text"},
        {"get Probe.count", "no live Probe component"},
        {"expect-count NoSuchType == 0", "unknown component type \"NoSuchType\""},
        {"scene Elsewhere", "cannot load scene \"Elsewhere\": scene 'Elsewhere' is not in the build list"},
        {"spawn NoSuchTemplate at 0 0 0", "cannot spawn template \"NoSuchTemplate\""},
        {"walk-to Nowhere", "no object \"Nowhere\""},
        {"expect-distance Walker Nowhere < 1", "no object \"Nowhere\""},
        {"press Probe", "\"Probe\" has no button or other control"},
        {"press Nowhere", "no object \"Nowhere\""},
        {"finger-up", "no finger is down"},
        {"wait-until Nobody/ScenarioProbe.count == 1 timeout 0.1", "no object \"Nobody\""},
    };
    for (const Case& c : cases) {
        host->output.clear();
        host->errors.clear();
        const int code =
            host->Run(std::string("wait 0.1\n") + c.line + "\nset Probe/ScenarioProbe.label after\n");
        EXPECT_EQ(code, 2) << c.line << "\n" << host->output;
        ASSERT_FALSE(host->errors.empty()) << c.line;
        // rfind from position 0 matches at the start or not at all, so the message has to begin
        // with this text, line number included.
        EXPECT_EQ(host->errors[0].rfind(std::string("t.scenario:2: ") + c.message, 0), 0u) << host->errors[0];
        // The wait and the faulty line count as run; the set after it was never reached.
        EXPECT_EQ(host->summary.commandsRun, 2) << c.line;
        EXPECT_TRUE(Printed("scenario t.scenario: stopped by an error")) << host->output;
    }
}

TEST_F(ScenarioRunnerTest, WaitUntilHoldsWhenTheConditionComesAndFailsAtItsTimeout) {
    EXPECT_EQ(host->Run("wait-until Probe/ScenarioProbe.flag == true timeout 5\n"), 0) << host->output;
    // The flag turns true at the third count, 3 x 0.5 = 1.5 seconds, long before the timeout of 5.
    EXPECT_NEAR(host->engine().time().time, 1.5, 0.02);

    host->output.clear();
    // Reloading the scene puts count back to 0, and 0.75 seconds later it is floor(1.5) = 1. The
    // last check holds, so the exit code 1 comes from the timeout alone.
    EXPECT_EQ(host->Run("scene Probe\n"
                        "wait-until Probe/ScenarioProbe.count >= 100 timeout 0.75\n"
                        "expect Probe/ScenarioProbe.count == 1\n"),
              1);
    EXPECT_TRUE(Printed("t.scenario:2: expected Probe/ScenarioProbe.count >= 100 within 0.75 s, actual 1\n"))
        << host->output;
    // The scene was replaced but not the engine, so its clock adds up both runs.
    EXPECT_NEAR(host->engine().time().unscaledTime, 1.5 + 0.75, 0.02);
}

TEST_F(ScenarioRunnerTest, LogChecksLookSinceTheLastMark) {
    const int code = host->Run(
        "expect-no-log \"probe reached\"\n"
        "wait 2\n"
        "expect-log probe reached 3\n"
        "mark-log\n"
        "expect-no-log probe reached\n"
        "expect-log probe reached\n"
        "wait 1\n"
        "expect-log \"probe reached 3\"\n");
    EXPECT_EQ(code, 1) << host->output;
    EXPECT_TRUE(
        Printed("t.scenario:6: expected a log line containing \"probe reached\" since the last mark, "
                "actual none of 0 lines"))
        << host->output;
    EXPECT_TRUE(Printed("t.scenario:8: expected a log line containing \"probe reached 3\""));
    EXPECT_TRUE(Printed("FAILED, 2 of 5 checks failed")) << host->output;
}

TEST_F(ScenarioRunnerTest, LogCountsCountTheMatchingLinesSinceTheMark) {
    const int code = host->Run(
        "expect-log-count \"probe reached\" == 0\n"
        "wait 2\n"
        "expect-log-count \"probe reached\" == 1\n"
        "expect-log-count \"probe reached 3\" >= 1\n"
        "mark-log\n"
        "wait 1\n"
        "expect-log-count \"probe reached\" == 0\n"
        "expect-log-count \"probe reached\" > 0\n");
    // Only the last check fails: the single log line came before the mark, and the count does not
    // repeat it.
    EXPECT_EQ(code, 1) << host->output;
    EXPECT_TRUE(
        Printed("t.scenario:8: expected the count of log lines containing \"probe reached\" since the "
                "last mark > 0, actual 0"))
        << host->output;
    EXPECT_TRUE(Printed("FAILED, 1 of 5 checks failed")) << host->output;
    // "many" is not a number, which is a mistake in the script and not a failed check, hence 2.
    EXPECT_EQ(host->Run("expect-log-count probe many\n"), 2);
    EXPECT_TRUE(Printed("t.scenario:1:")) << host->output;
}

TEST_F(ScenarioRunnerTest, PathsReadAndWriteOnThroughReferences) {
    const int code = host->Run(
        "expect Probe/ScenarioProbe.target.GameObject.name == Menu\n"
        "expect Probe/ScenarioProbe.target.CanvasGroup.alpha == 1\n"
        "expect Probe/ScenarioProbe.buttons.count == 2\n"
        "expect Probe/ScenarioProbe.buttons[0].GameObject.name == Play\n"
        "expect Probe/ScenarioProbe.buttons[1].interactable == false\n"
        "expect ScenarioProbe.buttons[0].interactable == true\n"  // from a singleton too
        "expect Probe/ScenarioProbe.buttons[1].Transform.localScale == (1, 1, 1)\n"
        "set Probe/ScenarioProbe.buttons[0].interactable false\n"
        "expect Canvas/Menu/Play/Button.interactable == false\n"
        "set ScenarioProbe.target.CanvasGroup.alpha 0.25\n"
        "expect Canvas/Menu/CanvasGroup.alpha == 0.25\n"
        "set Probe/ScenarioProbe.target.GameObject.active false\n"
        "expect Canvas/Menu/GameObject.activeSelf == false\n");
    EXPECT_EQ(code, 0) << host->output;

    // What names nothing stops the script and says where it ended.
    struct Case {
        const char* line;
        const char* message;
    };
    // Index 2 is past the end of the two-element list and is reported like an unknown field. The
    // last case shows that a plain value can be set through a reference, but another reference
    // cannot.
    const Case cases[] = {
        {"get Probe/ScenarioProbe.noButton.interactable", "noButton refers to nothing"},
        {"get Probe/ScenarioProbe.buttons[2].interactable",
         "ScenarioProbe has no field \"buttons[2].interactable\""},
        {"get Probe/ScenarioProbe.buttons[0].noSuchField", "Button has no field \"noSuchField\""},
        {"get Probe/ScenarioProbe.target.Spinner.degreesPerSecond", "has no Spinner component"},
        {"set Probe/ScenarioProbe.buttons[0].targetGraphic Canvas/Menu/Play",
         "a reference reached through another reference cannot be set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        host->output.clear();
        EXPECT_EQ(host->Run(std::string(c.line) + "\n"), 2);
        EXPECT_TRUE(Printed(c.message)) << host->output;
    }
}

TEST_F(ScenarioRunnerTest, CountsSeeOnlyLiveComponents) {
    // Six buttons are built and Away is inactive, so 5 remain. Switching off the Probe object
    // likewise takes its component out of the count, though it still exists.
    const int code = host->Run(
        "expect-count ScenarioProbe == 1\n"
        "expect-count Button == 5\n"  // the inactive one does not count
        "set Probe/GameObject.active false\n"
        "expect-count ScenarioProbe == 0\n"
        "expect-count Spinner == 0\n"
        "spawn DemoCrate at 1 0 2 name Extra\n"
        "expect-count Spinner == 1\n"
        "expect Extra/Transform.position == (1, 0, 2)\n"
        "expect Extra/Lid/Spinner.degreesPerSecond == (0, 45, 0)\n"
        "expect-count Bobber > 0\n");
    EXPECT_EQ(code, 0) << host->output;
}

TEST_F(ScenarioRunnerTest, PrefsRoundTripARealStoreAcrossRestarts) {
    // The label changed before the restart must be back to "idle", while coins must still be 12:
    // scene state is lost, the store is kept. Quotes let a value contain a space, and a JSON path
    // may start with "$." or leave it out.
    const int code = host->Run(
        "prefs set name \"Ann Lee\"\n"
        "prefs set-int coins 12\n"
        "prefs set-float volume 0.25\n"
        "prefs set save {\"inventory\":{\"items\":[{\"value\":3},{\"value\":4.5}]},\"open\":true}\n"
        "prefs set doomed x\n"
        "prefs delete doomed\n"
        "expect-prefs name == \"Ann Lee\"\n"
        "expect-prefs coins == 12\n"
        "expect-prefs coins > 11.5\n"
        "expect-prefs volume == 0.25\n"
        "expect-prefs doomed absent\n"
        "expect-prefs coins present\n"
        "expect-prefs-json save inventory.items[1].value == 4.5\n"
        "expect-prefs-json save $.inventory.items[0].value == 3\n"
        "expect-prefs-json save $.open == true\n"
        "wait 1\n"
        "set Probe/ScenarioProbe.label changed\n"
        "restart\n"
        "expect Probe/ScenarioProbe.count == 0\n"
        "expect Probe/ScenarioProbe.label == idle\n"
        "expect-prefs coins == 12\n"
        "expect-prefs-json save inventory.items[2].value == 1\n"
        "expect-prefs missing == 1\n");
    EXPECT_EQ(code, 1) << host->output;
    EXPECT_EQ(host->relaunches, 1);
    // The saved list has two entries, at indices 0 and 1. The failure says where the path ended
    // instead of just calling the value absent.
    EXPECT_TRUE(
        Printed("t.scenario:22: expected prefs \"save\" at inventory.items[2].value == 1, actual "
                "$.inventory.items has 2 items, no [2]"))
        << host->output;
    EXPECT_TRUE(Printed("t.scenario:23: expected prefs \"missing\" == 1, actual absent")) << host->output;
    EXPECT_TRUE(Printed("FAILED, 2 of 14 checks failed")) << host->output;

    // The writes are in the file: a second connection reads them.
    auto reader = Prefs::Open(dir.Path());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->GetInt("coins"), 12);
    EXPECT_EQ(reader->GetString("name"), "Ann Lee");
    EXPECT_FALSE(reader->HasKey("doomed"));
}

TEST_F(ScenarioRunnerTest, FreshSceneWipesTheStoreAndRelaunches) {
    // Written directly to the store before the script starts, so the first check also proves that
    // an ordinary run does not wipe it.
    ASSERT_TRUE(prefs->SetInt("coins", 99));
    const int code = host->Run(
        "expect-prefs coins == 99\n"
        "scene Probe fresh\n"
        "expect-prefs coins absent\n");
    EXPECT_EQ(code, 0) << host->output;
    EXPECT_EQ(host->relaunches, 1);
    // The fixture's own Prefs object sees the key gone, so the wipe reached the store both sides
    // share.
    EXPECT_FALSE(prefs->HasKey("coins"));
}

TEST_F(ScenarioRunnerTest, TimescaleSlowsScaledWaitsButNotRealOnes) {
    // One real second at half speed is 0.5 scaled seconds, so count is 1. The scaled wait of 1
    // then takes two real seconds and brings the scaled total to 1.5, so count is 3.
    const int code = host->Run(
        "timescale 0.5\n"
        "wait-real 1\n"
        "expect Probe/ScenarioProbe.count == 1\n"
        "wait 1\n"
        "expect Probe/ScenarioProbe.count == 3\n");
    EXPECT_EQ(code, 0) << host->output;
    EXPECT_NEAR(host->engine().time().unscaledTime, 3.0, 0.02);
}

TEST_F(ScenarioRunnerTest, AScriptThatNeverEndsStopsAtTheFrameLimit) {
    ScenarioOptions options;
    options.maxFrames = 100;
    // With the timescale at 0 the scaled clock stands still and the wait can never finish. Frames
    // still pass, so the limit of 100 ends the run with an error on the waiting line.
    EXPECT_EQ(host->Run("timescale 0\nwait 1\n", options), 2);
    ASSERT_FALSE(host->errors.empty());
    EXPECT_EQ(host->errors[0].rfind("t.scenario:2: the script is still running after 100 frames", 0), 0u)
        << host->errors[0];
}

TEST_F(ScenarioRunnerTest, JoystickAndWalkToSteerThePlayerThroughInput) {
    // The walker goes to (4, 0, 0) first and then has to turn towards (3, 0, 4). The wait after
    // arriving shows that the stick was let go: at 4 units a second it would otherwise leave the
    // tolerance.
    const int code = host->Run(
        "joystick 1 0 for 1\n"
        "expect Walker/Transform.position == (4, 0, 0) tol 0.01\n"
        "walk-to Goal\n"
        "expect-distance Walker Goal <= 0.5\n"
        "wait 0.5\n"
        "expect Walker/Transform.position == (3, 0, 4) tol 0.5\n");
    EXPECT_EQ(code, 0) << host->output;
    const Vector3 at = host->engine().activeScene().Find("Walker")->transform().position();
    EXPECT_LE(Vector2(at.x - 3, at.z - 4).Magnitude(), 0.5f);
    EXPECT_FALSE(input::InputSystem::Find(host->engine())->joystick().isActive());

    host->output.clear();
    // At speed 0 the walker stays at the origin, 5 units from the goal. Missing the timeout is a
    // failed check, so the script goes on; the unknown player tag is then an error, and 2 wins
    // over 1.
    EXPECT_EQ(host->Run("scene Probe\n"
                        "set Walker/StickWalker.speed 0\n"
                        "walk-to Goal within 0.25 timeout 1\n"
                        "player Nobody\n"
                        "walk-to Goal\n"),
              2);
    EXPECT_TRUE(Printed(
        "t.scenario:3: expected Walker within 0.25 m of Goal in 1 s, actual 5.00 m away at (0, 0, 0)"))
        << host->output;
    EXPECT_TRUE(Printed("t.scenario:5: no active object tagged \"Nobody\"")) << host->output;
}

TEST_F(ScenarioRunnerTest, WalkToSteersRelativeToTheCameraAsThePlayerSeesIt) {
    // This short run only gets the scene built, so that the lines below have something to change.
    ASSERT_EQ(host->Run("wait-frames 1\n"), 0);
    // A camera looking along world +x: joystick up walks +x. The mover reads the stick through it.
    Scene& scene = host->engine().activeScene();
    GameObject* camera = scene.CreateObject("Camera");
    camera->AddComponent<Camera>();
    camera->transform().SetEulerAngles({30, 90, 0});
    GameObject* walker = scene.Find("Walker");
    // Both components would move the walker from the same stick, so the one that ignores the
    // camera is switched off.
    walker->GetComponent<StickWalker>()->SetEnabled(false);
    walker->AddComponent<JoystickMover>()->speed = 3;
    host->startScene.clear();  // play on in the scene as changed here
    // The walk ends within 0.2 of (3, 0, 4). Stick up for one second at speed 3 then adds 3 along
    // x, giving (6, 0, 4); the tolerance of 0.3 leaves room for where the walk stopped.
    EXPECT_EQ(host->Run("walk-to Goal within 0.2 timeout 5\n"
                        "joystick 0 1 for 1\n"
                        "expect Walker/Transform.position == (6, 0, 4) tol 0.3\n"),
              0)
        << host->output;
}

TEST_F(ScenarioRunnerTest, PressClicksVisibleInteractableControlsOnly) {
    // A press that cannot be made counts as a failed check, so the script carries on through all
    // the buttons. Eight presses and two expects make 10 checks, and the two good presses on Play
    // give the 2 clicks.
    const int code = host->Run(
        "press Canvas/Menu/Play\n"
        "expect Probe/ScenarioProbe.clicks == 1\n"
        "press Play\n"
        "press Faded\n"
        "press Locked\n"
        "press Covered\n"
        "press Away\n"
        "press PassThrough\n"
        "set Canvas/Menu/CanvasGroup.interactable false\n"
        "press Play\n"
        "expect Probe/ScenarioProbe.clicks == 2\n");
    EXPECT_EQ(code, 1) << host->output;
    for (const char* line : {
             "t.scenario:4: expected Canvas/Menu/Faded to be pressable, actual hidden (CanvasGroup alpha 0)",
             "t.scenario:5: expected Canvas/Menu/Locked to be pressable, actual not interactable",
             "t.scenario:6: expected Canvas/Menu/Covered to be pressable, actual covered by "
             "Canvas/Menu/Cover",
             "t.scenario:7: expected Canvas/Menu/Away to be pressable, actual inactive",
             "t.scenario:8: expected Canvas/Menu/PassThrough to be pressable, actual takes no touches",
             "t.scenario:10: expected Canvas/Menu/Play to be pressable, actual not interactable",
         })
        EXPECT_TRUE(Printed(line)) << line << "\n" << host->output;
    EXPECT_TRUE(Printed("FAILED, 6 of 10 checks failed")) << host->output;
}

TEST_F(ScenarioRunnerTest, FingersAndKeysGoThroughTheInputSystem) {
    // The point is the middle of Play. The click comes on release, and sliding away before lifting
    // the finger cancels it. "key Space" includes its own release, so the "down" after it is a new
    // press, making 2.
    const int code = host->Run(
        "finger-down 270 630\n"
        "expect Probe/ScenarioProbe.clicks == 0\n"
        "finger-up\n"
        "expect Probe/ScenarioProbe.clicks == 1\n"
        "finger-down 270 630\n"
        "finger-move 10 10\n"
        "finger-up\n"
        "expect Probe/ScenarioProbe.clicks == 1\n"
        "key Space\n"
        "key Space down\n"
        "key Space up\n"
        "expect Probe/ScenarioProbe.keyPresses == 2\n");
    EXPECT_EQ(code, 0) << host->output;
}

TEST_F(ScenarioRunnerTest, ScreenshotsAreSkippedWithoutARenderer) {
    // A screenshot that cannot be taken is reported but fails nothing, so the same script can also
    // run headless.
    EXPECT_EQ(host->Run("screenshot shots/a.png\n"), 0);
    EXPECT_TRUE(Printed("t.scenario:1: screenshot shots/a.png skipped: no renderer in headless runs"))
        << host->output;
}

TEST_F(ScenarioRunnerTest, TheFrameDriverStopsAtTheEndOfTheScript) {
    ScenarioScript script;
    ASSERT_TRUE(ParseScenario("wait-frames 5\n", "f.scenario", script, nullptr));
    ScenarioRunner runner(std::move(script), *host);
    // The driver runs at most the given number of frames and returns whether the script has ended.
    // Three of five frames are not enough; the next call carries on where this one stopped.
    EXPECT_FALSE(RunScenarioFrames(runner, *host, 3));
    EXPECT_EQ(host->engine().time().frameCount, 3);
    EXPECT_TRUE(RunScenarioFrames(runner, *host, 10));
    // Up to 10 more frames were allowed, but just 2 were used: 3 + 2 = 5.
    EXPECT_EQ(host->engine().time().frameCount, 5);
    EXPECT_EQ(runner.exitCode(), 0);
    // Asking again after the end still answers true, so a frame loop can safely test it more than
    // once.
    EXPECT_TRUE(runner.BeforeFrame());
}

}  // namespace
}  // namespace engine::script
