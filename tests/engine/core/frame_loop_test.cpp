// The frame loop: phase order, fixed steps on scaled time, deltas, clocks, posted callbacks, timers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/tween.h"

namespace {

using engine::Component;
using engine::Engine;

// Steps an Engine through Frame and RunFor and compares what components, systems, timers and
// posted callbacks recorded with the expected counts and order. The helper components and the
// system only count or log their hooks, so the tests read plain ints and vectors once the frames
// have run. Time scale is the main knob: tests set it through time().scale, and it slows or stops
// scaled work while frames keep coming. Each engine test builds its own Engine, so clocks, frame
// counts and leftover fixed-step time start fresh, while the pause stack test works on a bare
// Time.
class Counter : public Component {
    ENGINE_COMPONENT(Counter)
public:
    int fixed = 0, updates = 0;
    // Start at -1, which no frame in these tests can produce, so a delta that was never recorded
    // stands out.
    float lastDelta = -1, lastUnscaled = -1;
    void FixedUpdate() override { ++fixed; }
    void Update() override {
        ++updates;
        lastDelta = engine().time().delta;
        lastUnscaled = engine().time().unscaledDelta;
    }
};

TEST(FrameLoop, FixedStepsFollowScaledTime) {
    struct Case {
        float scale;
        int frames;
        float frameDelta;
        int expectedFixed;
    };
    // Expected steps are scaled seconds divided by 0.02. At scale 2, 60 frames of 1/60 s give 2 s,
    // hence 100 steps. The 5 s frame is cut to 0.333 s, and 0.333 / 0.02 = 16.65 leaves 16 whole
    // steps. At 1e-7, 600 frames add up to a millionth of a second, far below one step.
    const Case cases[] = {
        {1.0f, 60, 1.0f / 60.0f, 50},  // one second: 50 steps of 0.02 s
        {2.0f, 60, 1.0f / 60.0f, 100},
        {0.5f, 60, 1.0f / 60.0f, 25},
        {0.0f, 60, 1.0f / 60.0f, 0},
        {1e-7f, 600, 1.0f / 60.0f, 0},  // the modal pause value runs no steps either
        {1.0f, 1, 0.2f, 10},            // a long frame catches up
        {1.0f, 1, 5.0f, 16},            // clamped to 0.333 s
    };
    for (const auto& c : cases) {
        Engine e;
        auto* counter = e.activeScene().CreateObject("C")->AddComponent<Counter>();
        e.time().scale = c.scale;
        for (int i = 0; i < c.frames; ++i) e.Frame(c.frameDelta);
        EXPECT_EQ(counter->fixed, c.expectedFixed) << "scale " << c.scale << " frames " << c.frames;
        // Update runs once per frame whatever the scale, even at 0 where no fixed step happens.
        EXPECT_EQ(counter->updates, c.frames);
    }
}

TEST(FrameLoop, DeltasAreClampedAndScaled) {
    Engine e;
    auto* counter = e.activeScene().CreateObject("C")->AddComponent<Counter>();
    e.time().scale = 0.5f;
    // The clamp comes before the scale: 1 s becomes 0.333, then 0.333 * 0.5 = 0.1665. Scaling
    // first would give 0.5 and then a clamped 0.333, which the second check would catch.
    e.Frame(1.0f);
    EXPECT_FLOAT_EQ(counter->lastUnscaled, 0.333f);
    EXPECT_FLOAT_EQ(counter->lastDelta, 0.1665f);
    e.Frame(0.01f);
    EXPECT_FLOAT_EQ(counter->lastDelta, 0.005f);
    EXPECT_EQ(e.time().frameCount, 2);
}

class Phases : public Component {
    ENGINE_COMPONENT(Phases)
public:
    std::vector<std::string> log;
    void FixedUpdate() override { log.push_back("fixed"); }
    void Update() override {
        log.push_back("update");
        // Queued during Update but logged after render. The lambda holds this, so the component
        // has to live until the frame ends.
        engine().AtEndOfFrame([this] { log.push_back("endOfFrame"); });
    }
    void LateUpdate() override { log.push_back("late"); }
};
struct Sys : engine::EngineSystem {
    // Borrowed pointer that the hooks dereference without a null check, so it must be set before
    // the first frame.
    std::vector<std::string>* log = nullptr;
    void ProcessInput(Engine&) override { log->push_back("input"); }
    // Exact comparison on purpose: a step must be the constant 0.02f, not a measured or scaled
    // delta. Anything else logs "bad-dt" and fails the order check.
    void FixedStep(Engine&, float dt) override { log->push_back(dt == 0.02f ? "physics" : "bad-dt"); }
    void AfterUpdate(Engine&) override { log->push_back("afterUpdate"); }
    void Render(Engine&) override { log->push_back("render"); }
};

TEST(FrameLoop, PhaseOrderWithinAFrame) {
    Engine e;
    auto* p = e.activeScene().CreateObject("P")->AddComponent<Phases>();
    // The system writes into the component's own vector, so both sources interleave in a single
    // list.
    e.AddSystem<Sys>()->log = &p->log;
    e.Post([p] { p->log.push_back("posted"); });
    // A zero delay does not run the call here; it waits for the timer phase, between afterUpdate
    // and late.
    p->Invoke("timer", 0.0f, [p] { p->log.push_back("timer"); });
    // 0.02 s is exactly one fixed step, so every phase appears once in the log.
    e.Frame(0.02f);
    EXPECT_EQ(p->log, (std::vector<std::string>{"posted", "input", "fixed", "physics", "update", "afterUpdate",
                                                "timer", "late", "render", "endOfFrame"}));
}

TEST(FrameLoop, PostIsSafeFromOtherThreads) {
    Engine e;
    int ran = 0;
    std::thread t([&] {
        for (int i = 0; i < 100; ++i) e.Post([&ran] { ++ran; });
    });
    // Joining first means all 100 posts are queued before the frame. The callbacks run inside
    // Frame on this thread, so a plain int is enough for ran.
    t.join();
    // A frame of zero length still drains the posted queue.
    e.Frame(0.0f);
    EXPECT_EQ(ran, 100);
}

TEST(FrameLoop, HeadlessRunnerStepsTheClocks) {
    Engine e;
    const auto start = e.clock().UtcNow();
    const auto frames = e.RunFor(2.0);
    // RunFor steps at 60 frames per second: 2.0 s gives 120 frames, and both clocks and game time
    // move by the same 2 s.
    EXPECT_EQ(frames, 120);
    EXPECT_NEAR(e.clock().Monotonic(), 2.0, 1e-6);
    EXPECT_NEAR(std::chrono::duration<double>(e.clock().UtcNow() - start).count(), 2.0, 1e-3);
    EXPECT_NEAR(e.time().time, 2.0, 1e-4);

    engine::ManualClock manual;
    e.SetClock(&manual);
    manual.SetUtc(std::chrono::system_clock::time_point{std::chrono::hours{24 * 365 * 60}});
    EXPECT_EQ(e.clock().UtcNow(), manual.UtcNow());
}

TEST(FrameLoop, ComponentTimersRunOnScaledTimeAndSurviveKillAll) {
    Engine e;
    auto* c = e.activeScene().CreateObject("C")->AddComponent<Counter>();
    int ticks = 0, realTicks = 0;
    c->InvokeRepeating("tick", 0.05f, 0.05f, [&] { ++ticks; });
    // The trailing true puts this timer on unscaled time, which is why it keeps ticking once the
    // scale is 0.
    c->InvokeRepeating("real", 0.1f, 0.1f, [&] { ++realTicks; }, true);
    e.RunFor(1.0);
    // Ticks fall at 0.05, 0.10, ..., 1.00, which makes 20; the other timer fires at 0.1, ..., 1.0,
    // which makes 10.
    EXPECT_EQ(ticks, 20);
    EXPECT_EQ(realTicks, 10);
    // Clears tweens only. Component timers are kept apart from them, as the later counts show.
    e.tweens().KillAll();
    e.time().scale = 0.0f;
    e.RunFor(1.0);
    EXPECT_EQ(ticks, 20) << "paused world freezes scaled timers";
    EXPECT_EQ(realTicks, 20);
    e.time().scale = 1.0f;
    EXPECT_TRUE(c->IsInvoking("tick"));
    c->CancelInvoke("tick");
    e.RunFor(1.0);
    EXPECT_EQ(ticks, 20);
    EXPECT_FALSE(c->IsInvoking("tick"));
}

TEST(FrameLoop, TimersCatchUpOnLongFramesAndDieWithTheirComponent) {
    Engine e;
    auto& scene = e.activeScene();
    auto* obj = scene.CreateObject("C");
    auto* c = obj->AddComponent<Counter>();
    int ticks = 0;
    c->InvokeRepeating("tick", 0.0f, 0.05f, [&] { ++ticks; });
    // 0.3 s stays under the 0.333 s clamp, so the whole span counts.
    e.Frame(0.3f);
    EXPECT_EQ(ticks, 7);  // at 0, 0.05, ..., 0.30
    int once = 0;
    // One-shot: the frame covers its delay three times over, yet it runs once.
    c->Invoke("once", 0.1f, [&] { ++once; });
    e.Frame(0.3f);
    EXPECT_EQ(once, 1);
    scene.Destroy(obj);
    e.Frame(0.1f);
    // Read after the frame in which the destroy takes effect, so a tick during that frame would
    // not matter.
    const int before = ticks;
    e.RunFor(1.0);
    EXPECT_EQ(ticks, before);
}

TEST(PauseStack, NestedModalsReturnToThePauseInForce) {
    engine::Time t;
    engine::PauseStack pauses;
    t.scale = 1.0f;
    const int menu = pauses.Push(t, 1e-7f);
    const int settings = pauses.Push(t, 0.0f);
    EXPECT_EQ(t.scale, 0.0f);
    EXPECT_TRUE(pauses.Pop(t, settings));
    EXPECT_EQ(t.scale, 1e-7f) << "closing the inner panel keeps the menu's pause";
    EXPECT_TRUE(pauses.Pop(t, menu));
    EXPECT_EQ(t.scale, 1.0f);
    // A handle that is already closed is refused, and the scale stays as it is.
    EXPECT_FALSE(pauses.Pop(t, menu));
    const int a = pauses.Push(t, 0.0f);
    pauses.Push(t, 1e-7f);
    EXPECT_TRUE(pauses.Pop(t, a));  // out of order: unwinds everything above it
    EXPECT_EQ(t.scale, 1.0f);
    EXPECT_EQ(pauses.Depth(), 0u);
}

}  // namespace

namespace {
struct PauseProbe : engine::Component {
    ENGINE_COMPONENT(PauseProbe)
public:
    std::vector<bool>* seen = nullptr;
    void OnApplicationPause(bool paused) override { seen->push_back(paused); }
};
}  // namespace

TEST(ApplicationPause, ReachesActiveComponentsOfBothScenesOnceAndThenListeners) {
    // Declared before the engine so they outlive it; the probes and the listener keep pointers or
    // references to them.
    std::vector<bool> active, persistent, inactive, listener;
    engine::Engine e;
    auto* a = e.activeScene().CreateObject("A")->AddComponent<PauseProbe>();
    a->seen = &active;
    engine::GameObject* keep = e.activeScene().CreateObject("Keep");
    keep->AddComponent<PauseProbe>()->seen = &persistent;
    // Moves this object to the persistent scene, leaving one live probe in each scene.
    e.DontDestroyOnLoad(keep);
    engine::GameObject* off = e.activeScene().CreateObject("Off");
    off->AddComponent<PauseProbe>()->seen = &inactive;
    off->SetActive(false);
    e.AddApplicationPauseListener([&](bool p) { listener.push_back(p); });

    e.SetApplicationPaused(true);
    e.SetApplicationPaused(true);  // repeats are ignored
    e.SetApplicationPaused(false);
    EXPECT_EQ(active, (std::vector<bool>{true, false}));
    EXPECT_EQ(persistent, (std::vector<bool>{true, false}));
    EXPECT_TRUE(inactive.empty());
    EXPECT_EQ(listener, (std::vector<bool>{true, false}));
    EXPECT_FALSE(e.applicationPaused());
}

namespace {

// Does one thing to the scene from its first Update.
class Meddler : public Component {
    ENGINE_COMPONENT(Meddler)
  public:
    std::function<void()> act;
    void Update() override {
        // exchange empties act before the call, so the action runs once even if Update comes round
        // again.
        if (act) std::exchange(act, nullptr)();
    }
};

}  // namespace

// The update loop visits the components that have an Update; what one of them does to the scene meanwhile
// (adding, destroying, disabling components, moving a root to the persistent scene) reaches the others as
// it would in a walk over every component: added ones start next frame, dead or disabled ones are skipped,
// a root moved to the persistent scene (whose turn came first) is not updated twice, nor lost.
TEST(FrameLoop, UpdateReachesEachLiveComponentOnceWhileTheSceneChanges) {
    Engine e;
    engine::Scene& scene = e.activeScene();
    engine::GameObject* first = scene.CreateObject("First");
    // Created first so that its Update comes before those of the counters it interferes with.
    auto* meddler = first->AddComponent<Meddler>();
    Counter* early = scene.CreateObject("Early")->AddComponent<Counter>();
    Counter* doomed = scene.CreateObject("Doomed")->AddComponent<Counter>();
    Counter* disabled = scene.CreateObject("Disabled")->AddComponent<Counter>();
    engine::GameObject* traveller = scene.CreateObject("Traveller");
    Counter* moved = traveller->AddComponent<Counter>();
    e.Frame(1.0f / 60);  // all started and updated once
    Counter* added = nullptr;
    meddler->act = [&] {
        added = first->AddComponent<Counter>();
        doomed->gameObject().scene().Destroy(&doomed->gameObject());
        disabled->SetEnabled(false);
        e.DontDestroyOnLoad(traveller);
    };
    e.Frame(1.0f / 60);
    EXPECT_EQ(early->updates, 2);
    EXPECT_EQ(doomed->updates, 1);
    EXPECT_EQ(disabled->updates, 1);
    // The persistent scene had already had its turn when the root moved there, so this counter
    // misses one frame and reaches 2 in the next.
    EXPECT_EQ(moved->updates, 1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->updates, 0);
    e.Frame(1.0f / 60);
    EXPECT_EQ(added->updates, 1);
    EXPECT_EQ(moved->updates, 2);
    EXPECT_EQ(early->updates, 3);
}
