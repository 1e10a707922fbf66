// Tweens and delayed calls, stepped through a real headless engine: timing, values, loops, ids, targets,
// sequences, re-entrant callbacks and handles that outlive their tweens.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/ease.h"
#include "engine/core/engine.h"
#include "engine/core/tween.h"

namespace {

using engine::Color;
using engine::Component;
using engine::Ease;
using engine::Engine;
using engine::GameObject;
using engine::LoopType;
using engine::Quaternion;
using engine::RotateMode;
using engine::Sequence;
using engine::Tween;
using engine::Vector3;

// Runs tweens, delayed calls and sequences on a headless Engine, mostly through RunFrames, where
// 60 frames make one second, and checks values and callback logs at chosen frames. Tests build a
// tween through the scheduler, configure it by chained calls on the returned handle, step the
// engine, then compare. Most callbacks write to locals of the test by reference. Expected numbers
// follow from frames / 60 minus any delay, divided by the duration; tolerances absorb the rounding
// of summed frame times, while final values are usually compared exactly because a finished tween
// must land on its end.
constexpr float kFrame = 1.0f / 60.0f;

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A fresh engine is made for each test. The order of e and t matters, since the reference is bound
// from the engine. A test's locals die before e does, and engine shutdown still fires OnKill, so a
// tween whose OnKill captures locals must be over before the test body ends.
class TweenTest : public ::testing::Test {
  protected:
    Engine e;
    engine::TweenScheduler& t = e.tweens();
    GameObject* Object(const char* name = "Obj") { return e.activeScene().CreateObject(name); }
};

// Stands in for a UI canvas group: any component can be a fade's target.
class Group : public Component {
    ENGINE_COMPONENT(Group)
  public:
    float alpha = 1;
};

// ---- delayed calls and time ----

TEST_F(TweenTest, DelayedCallsRunOnTheirClock) {
    struct Case {
        bool scaled;
        float timeScale;
        float delay;
        int frames;
        bool ran;
    };
    // Frames needed are delay * 60, divided by the scale for scaled calls. At scale 2, 0.5 s takes
    // 15 frames, and 14 frames give only 0.467 s. At scale 0.5 it takes 60, and 59 fall just
    // short.
    const Case cases[] = {
        {false, 1.0f, 0.5f, 29, false},                                  // 29 frames are just under 0.5 s
        {false, 1.0f, 0.5f, 30, true},   {false, 0.0f, 0.5f, 30, true},  // real time ignores the paused world
        {false, 1e-7f, 0.25f, 15, true}, {true, 0.0f, 0.5f, 600, false},  // scaled time freezes at scale 0
        {true, 2.0f, 0.5f, 15, true},    {true, 2.0f, 0.5f, 14, false},
        {true, 0.5f, 0.5f, 59, false},   {true, 0.5f, 0.5f, 60, true},
    };
    for (const Case& c : cases) {
        // An engine per case, so neither the scale nor elapsed frames leak from one row to the
        // next.
        Engine local;
        local.time().scale = c.timeScale;
        int runs = 0;
        local.tweens().DelayedCall(c.delay, [&] { ++runs; }).SetScaled(c.scaled);
        local.RunFrames(c.frames);
        EXPECT_EQ(runs, c.ran ? 1 : 0) << "scaled " << c.scaled << " scale " << c.timeScale << " delay "
                                       << c.delay << " frames " << c.frames;
        // Another 200 frames, over 3 s, give every call that can still finish time to do so and
        // would expose a second run.
        local.RunFrames(200);
        // Leaves out the scaled call at scale 0, which never runs. The 1e-7 row passes because its
        // call is unscaled.
        if (c.timeScale > 0.1f || !c.scaled) {
            EXPECT_EQ(runs, 1) << "runs exactly once";
        }
    }
}

TEST_F(TweenTest, ZeroDelayRunsAtTheNextAdvanceAndNewTweensWaitForTheNextOne) {
    std::vector<std::string> log;
    t.DelayedCall(0.0f, [&] {
        log.push_back("outer@" + std::to_string(e.time().frameCount));
        // Created during an Advance: runs in the next one, not in this one.
        t.DelayedCall(0.0f, [&] { log.push_back("inner@" + std::to_string(e.time().frameCount)); });
    });
    EXPECT_TRUE(log.empty()) << "nothing runs at creation";
    e.RunFrames(1);
    // The frame counter already reads 1 while the first frame's callbacks run.
    EXPECT_EQ(log, (std::vector<std::string>{"outer@1"}));
    e.RunFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"outer@1", "inner@2"}));
    EXPECT_EQ(t.ActiveCount(), 0u);
}

TEST_F(TweenTest, SameFrameCallsRunInCreationOrderAndReuseFreedSlotsInOrder) {
    std::vector<int> order;
    // The second round works with slots freed by the first, so it would fail if calls due in the
    // same frame ran in slot order and not in creation order.
    for (int round = 0; round < 2; ++round) {
        order.clear();
        for (int i = 0; i < 5; ++i) t.DelayedCall(0.1f, [&order, i] { order.push_back(i); });
        // Killing one in the middle leaves the others in order.
        t.DelayedCall(0.1f, [&order] { order.push_back(99); }).SetId("gone");
        t.DelayedCall(0.1f, [&order] { order.push_back(5); });
        EXPECT_EQ(t.Kill("gone"), 1);
        // 0.1 s is six frames; ten leave room for rounding.
        e.RunFrames(10);
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "round " << round;
    }
}

TEST_F(TweenTest, ValueTweensFreezeWithScaledTimeAndRealTimeIsTheDefault) {
    float scaledValue = 0, realValue = 0;
    t.To([&] { return scaledValue; }, [&](float v) { scaledValue = v; }, 1.0f, 1.0f)
        .SetScaled()
        .SetEase(Ease::Linear);
    t.To([&] { return realValue; }, [&](float v) { realValue = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    e.RunFrames(15);
    // A quarter of the way after 15 of 60 frames. Kept for an exact comparison later, because a
    // frozen tween must not change its value at all.
    const float frozenAt = scaledValue;
    EXPECT_NEAR(frozenAt, 0.25f, 1e-4f);
    e.time().scale = 0.0f;
    e.RunFrames(15);
    EXPECT_EQ(scaledValue, frozenAt);
    // The unscaled tween went on through the pause: 30 frames are half of its second.
    EXPECT_NEAR(realValue, 0.5f, 1e-4f);
}

// ---- values and callbacks ----

TEST_F(TweenTest, FloatTweenLandsExactlyAndFiresCallbacksInOrder) {
    float value = 2.0f;
    std::vector<std::string> log;
    int updates = 0;
    Tween tw = t.To([&] { return value; }, [&](float v) { value = v; }, 7.0f, 0.5f)
                   .SetEase(Ease::Linear)
                   .SetDelay(0.25f)
                   .OnStart([&] { log.push_back("start"); })
                   .OnUpdate([&] { ++updates; })
                   .OnStepComplete([&] { log.push_back("step"); })
                   .OnComplete([&] { log.push_back("complete"); })
                   .OnKill([&] { log.push_back("kill"); });
    // The delay of 0.25 s is 15 frames, so 14 frames leave the tween waiting and the value
    // untouched.
    e.RunFrames(14);
    EXPECT_TRUE(log.empty()) << "still in its delay";
    EXPECT_EQ(value, 2.0f);
    value = 4.0f;  // the start value is read when the delay ends
    e.RunFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    e.RunFrames(15);
    // At frame 30 the tween has run 0.25 s of its 0.5 s, so the value is 4 + 0.5 * (7 - 4) = 5.5.
    // Starting from the 2 held at creation would give 4.5.
    EXPECT_NEAR(value, 5.5f, 0.05f);
    // Elapsed leaves out the delay: 0.5 s have passed since creation, but 0.25 s of them were
    // waiting.
    EXPECT_NEAR(tw.Elapsed(), 0.25f, 0.02f);
    e.RunFrames(20);
    EXPECT_EQ(value, 7.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "step", "complete", "kill"}));
    // The tween starts at frame 15 and ends at frame 45, and both count: 45 - 15 + 1 = 31.
    EXPECT_EQ(updates, 31) << "from the frame its delay ended through the frame it finished";
    EXPECT_FALSE(tw.IsActive());
}

TEST_F(TweenTest, CountersVectorsAndColours) {
    int cash = 120;
    Vector3 offset{0, 0, 0};
    Color colour = Color::White();
    std::vector<int> shown;
    t.To([&] { return cash; }, [&](int v) { cash = v, shown.push_back(v); }, 80, 0.5f).SetEase(Ease::Linear);
    t.To([&] { return offset; }, [&](Vector3 v) { offset = v; }, Vector3{12, 90, -16}, 2.0f)
        .SetEase(Ease::Linear);
    t.To([&] { return colour; }, [&](Color c) { colour = c; }, Color{0.5f, 0.5f, 0.5f, 1}, 0.5f)
        .SetEase(Ease::Linear);
    e.RunFrames(15);
    // Halfway through 0.5 s: 120 + 0.5 * (80 - 120) = 100. The colour is halfway from 1 to 0.5,
    // hence 0.75.
    EXPECT_EQ(cash, 100);
    EXPECT_NEAR(colour.r, 0.75f, 1e-3f);
    EXPECT_EQ(colour.a, 1.0f);
    e.RunFrames(45);
    EXPECT_EQ(cash, 80);
    // Guards the rounding to int: a shown number may repeat but must not go back up.
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_LE(shown[i], shown[i - 1]) << "counts down monotonically";
    EXPECT_EQ(colour, (Color{0.5f, 0.5f, 0.5f, 1}));
    // Frame 60 is 1 s of the 2 s move, so each axis is at half its target.
    ExpectNear(offset, Vector3{6, 45, -8}, 0.05f);
    e.RunFrames(60);
    EXPECT_EQ(offset, (Vector3{12, 90, -16}));
}

TEST_F(TweenTest, RelativeFromAndValue) {
    float a = 10, b = 10, c = 10;
    // Relative: -20 is added to the start value, so it ends at 10 - 20 = -10.
    t.To([&] { return a; }, [&](float v) { a = v; }, -20.0f, 0.5f).SetRelative();
    t.To([&] { return b; }, [&](float v) { b = v; }, 3.0f, 0.5f).From();  // jumps to 3, back to 10
    // With an argument, From replaces the start value, so this one runs from 1 to the given end of
    // 0 and never returns to its earlier 10.
    t.To([&] { return c; }, [&](float v) { c = v; }, 0.0f, 0.5f).From(1.0f);
    EXPECT_EQ(b, 3.0f) << "From applies at once";
    EXPECT_EQ(c, 1.0f);
    std::vector<float> seen;
    t.Value(5, 6, 0.5f, [&](float v) { seen.push_back(v); }).SetEase(Ease::Linear);
    e.RunFrames(40);
    EXPECT_EQ(a, -10.0f);
    EXPECT_EQ(b, 10.0f);
    EXPECT_EQ(c, 0.0f);
    ASSERT_FALSE(seen.empty());
    // The setter is first called after some time has passed, so the start value 5 itself is never
    // reported.
    EXPECT_GT(seen.front(), 5.0f);
    EXPECT_EQ(seen.back(), 6.0f);
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Walks the enum by number up to InOutBounce; a curve placed after that one would not be
    // covered.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        const auto ease = static_cast<Ease>(i);
        EXPECT_EQ(engine::EvaluateEase(ease, 0.0f), 0.0f) << i;
        EXPECT_EQ(engine::EvaluateEase(ease, 1.0f), 1.0f) << i;
        // Input outside 0 to 1 is clamped, so a tween that overshoots its duration still gives
        // exact ends.
        EXPECT_EQ(engine::EvaluateEase(ease, -1.0f), 0.0f) << i;
        EXPECT_EQ(engine::EvaluateEase(ease, 2.0f), 1.0f) << i;
        // Continuous near the ends.
        EXPECT_NEAR(engine::EvaluateEase(ease, 1e-6f), 0.0f, 0.01f) << i;
        EXPECT_NEAR(engine::EvaluateEase(ease, 1.0f - 1e-6f), 1.0f, 0.01f) << i;
    }
}

TEST(Ease, KnownValues) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // Most rows follow from the textbook formulas. InOutQuad at 0.25 is 2 * 0.25^2 = 0.125,
    // InOutCubic at 0.75 is 1 - 4 * 0.25^3 = 0.9375, and InExpo at 0.5 is 2^-5 = 0.03125.
    // OutBounce first touches 1 at 1 / 2.75, where 7.5625 * t^2 equals 1, and InBounce mirrors
    // that.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::InOutQuint, 0.5f, 0.5f},
        {Ease::InSine, 0.5f, 1.0f - std::cos(0.25f * 3.14159265f)},
        {Ease::OutSine, 0.5f, std::sin(0.25f * 3.14159265f)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
        {Ease::InBounce, 1.0f - 1.0f / 2.75f, 0.0f},
        {Ease::InBack, 0.5f, 2.70158f * 0.125f - 1.70158f * 0.25f},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(engine::EvaluateEase(c.ease, c.t), c.expected, 1e-5f) << static_cast<int>(c.ease);
    // Overshooting curves leave [0, 1] on the way.
    float maxBack = 0, minElastic = 1, maxElastic = 0;
    // Samples 0.01 to 0.99; the ends are pinned to 0 and 1 and cannot show an overshoot.
    for (int i = 1; i < 100; ++i) {
        const float x = static_cast<float>(i) / 100.0f;
        maxBack = std::max(maxBack, engine::EvaluateEase(Ease::OutBack, x));
        maxElastic = std::max(maxElastic, engine::EvaluateEase(Ease::OutElastic, x));
        minElastic = std::min(minElastic, engine::EvaluateEase(Ease::InElastic, x));
    }
    EXPECT_GT(maxBack, 1.05f);
    EXPECT_GT(maxElastic, 1.05f);
    EXPECT_LT(minElastic, -0.05f);
    // The third argument is the overshoot amount. At 0.5, an overshoot of 0 leaves plain cubic
    // easing at 0.875, while the default gives about 1.088.
    EXPECT_LT(engine::EvaluateEase(Ease::OutBack, 0.5f, 0.0f), engine::EvaluateEase(Ease::OutBack, 0.5f));
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    float v = 0;
    t.To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
    e.RunFrames(30);
    // No ease was set. Halfway through, OutQuad gives 1 - 0.5^2 = 0.75, where Linear would give
    // 0.5.
    EXPECT_NEAR(v, 0.75f, 0.01f);
}

// ---- loops ----

TEST_F(TweenTest, LoopTypes) {
    struct Case {
        LoopType type;
        float at1_5;  // value after 1.5 loops
        float atEnd;  // after 3 loops
    };
    // Halfway through the second loop, Restart is going up again and Yoyo is going down, so both
    // read 0.5, while Incremental stands on the finished first loop at 1 + 0.5. Three yoyo loops
    // end on an upward pass, hence 1.
    const Case cases[] = {
        {LoopType::Restart, 0.5f, 1.0f},
        {LoopType::Yoyo, 0.5f, 1.0f},
        {LoopType::Incremental, 1.5f, 3.0f},
    };
    for (const Case& c : cases) {
        float v = 0;
        int steps = 0, completes = 0;
        t.To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f)
            .SetEase(Ease::Linear)
            .SetLoops(3, c.type)
            .OnStepComplete([&] { ++steps; })
            .OnComplete([&] { ++completes; });
        // 45 frames are 0.75 s, or one and a half loops of 0.5 s, so a single step has completed.
        e.RunFrames(45);
        EXPECT_NEAR(v, c.at1_5, 0.02f) << static_cast<int>(c.type);
        EXPECT_EQ(steps, 1);
        e.RunFrames(60);
        EXPECT_EQ(v, c.atEnd) << static_cast<int>(c.type);
        EXPECT_EQ(steps, 3);
        EXPECT_EQ(completes, 1);
    }
    // Yoyo going back: at 1.25 loops the value is on its way down.
    float y = 0;
    t.To([&] { return y; }, [&](float x) { y = x; }, 1.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetLoops(2, LoopType::Yoyo);
    // 75 frames are 1.25 s: a quarter of the way back down from 1, which gives 0.75.
    e.RunFrames(75);
    EXPECT_NEAR(y, 0.75f, 0.02f);
    e.RunFrames(60);
    EXPECT_EQ(y, 0.0f) << "an even number of yoyo loops ends at the start";
}

TEST_F(TweenTest, InfiniteLoopsRunUntilKilledAndCompleteEndsTheCurrentLoop) {
    int calls = 0;
    // A looping delayed call repeats at its delay, and -1 means without end.
    Tween repeat = t.DelayedCall(0.1f, [&] { ++calls; }).SetLoops(-1);
    float v = 0;
    Tween pulse =
        t.To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f).SetEase(Ease::Linear).SetLoops(-1);
    e.RunFrames(120);
    // 2 s / 0.1 s makes 20 calls, but rounding can push the last one into the next frame, so 19
    // also passes.
    EXPECT_GE(calls, 19);
    EXPECT_LE(calls, 20);
    EXPECT_TRUE(std::isinf(pulse.Duration()));
    // Elapsed adds up over the loops and does not restart with each one.
    EXPECT_NEAR(pulse.Elapsed(), 2.0f, 0.02f);
    repeat.Kill();
    e.RunFrames(30);
    const int after = calls;
    e.RunFrames(60);
    EXPECT_EQ(calls, after);
    bool completed = false;
    // The callback is attached while the tween is running and still fires. Complete cannot reach
    // an endless tween's end, so it finishes the current loop and lands on 1.
    pulse.OnComplete([&] { completed = true; }).Complete();
    EXPECT_TRUE(completed);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(t.ActiveCount(), 0u);
}

TEST_F(TweenTest, CompleteBeforeTheStartRunsTheWholeTweenAtOnce) {
    float v = 3;
    std::vector<std::string> log;
    Tween tw = t.To([&] { return v; }, [&](float x) { v = x; }, 9.0f, 1.0f)
                   .SetDelay(5)
                   .SetLoops(2, LoopType::Yoyo)
                   .OnStart([&] { log.push_back("start"); })
                   .OnStepComplete([&] { log.push_back("step"); })
                   .OnComplete([&] { log.push_back("complete"); });
    // The tween is still in its 5 s delay. Complete skips that, then goes through the start, both
    // loops and the completion within this call, so every callback fires in its usual order.
    tw.Complete();
    EXPECT_EQ(v, 3.0f) << "two yoyo loops end where they started";
    EXPECT_EQ(log, (std::vector<std::string>{"start", "step", "step", "complete"}));
    EXPECT_FALSE(tw.IsActive());

    float a = 0;
    std::vector<std::string> seqLog;
    Sequence seq = t.CreateSequence()
                       .Append(t.To([&] { return a; }, [&](float x) { a = x; }, 1.0f, 1.0f))
                       .AppendCallback([&] { seqLog.push_back("callback"); })
                       .OnComplete([&] { seqLog.push_back("complete"); });
    e.RunFrames(3);
    // Killing with true completes first. After three frames the sequence is about 0.05 s in, so
    // the member jumps to 1 and the callback still ahead on the timeline fires before the
    // sequence's own.
    seq.Kill(true);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(seqLog, (std::vector<std::string>{"callback", "complete"}));
    EXPECT_EQ(t.ActiveCount(), 0u);
}

// ---- transforms ----

TEST_F(TweenTest, MoveLocalMoveAndScale) {
    GameObject* parent = Object("Parent");
    parent->transform().SetPosition({10, 0, 0});
    GameObject* child = Object("Child");
    child->SetParent(parent);
    // Set after parenting so the child starts exactly on its parent, at world x = 10.
    child->transform().SetLocalPosition({0, 0, 0});
    GameObject* other = Object("Other");

    t.Move(child->transform(), Vector3{0, 0, 5}, 0.5f).SetEase(Ease::Linear);  // world space
    t.LocalMove(other->transform(), Vector3{0, -20, 0}, 2.0f).SetRelative().SetScaled();
    // The plain float form scales all three axes alike.
    t.Scale(other->transform(), 0.0f, 0.2f);
    e.RunFrames(15);
    // Halfway from world (10, 0, 0) to (0, 0, 5). A move mistakenly done in local space would
    // start from 0 and keep the parent's offset of 10.
    ExpectNear(child->transform().position(), Vector3{5, 0, 2.5f}, 0.05f);
    e.RunFrames(150);
    ExpectNear(child->transform().position(), Vector3{0, 0, 5});
    EXPECT_EQ(other->transform().localPosition(), (Vector3{0, -20, 0}));
    EXPECT_EQ(other->transform().localScale(), (Vector3{0, 0, 0}));
}

TEST_F(TweenTest, RotationsGoTheShortestWayOrSpinWhenAsked) {
    GameObject* ship = Object("Ship");
    ship->transform().SetEulerAngles({0, 350, 0});
    t.Rotate(ship->transform(), Vector3{0, 10, 0}, 0.5f).SetEase(Ease::Linear);
    e.RunFrames(15);
    const float midYaw = ship->transform().eulerAngles().y;
    // The short way from 350 to 10 degrees is 20 degrees through 0. Halfway lies on the wrap
    // itself, so readings just above 0 and just below 360 are both right.
    EXPECT_TRUE(midYaw < 0.5f || midYaw > 359.5f) << "through 0, not through 180: " << midYaw;
    e.RunFrames(30);
    EXPECT_NEAR(ship->transform().eulerAngles().y, 10.0f, 0.01f);

    // A wheel spins three turns and a bit about its own z axis.
    GameObject* wheel = Object("Wheel");
    t.LocalRotate(wheel->transform(), Vector3{0, 0, 1080 + 45}, 6.0f, RotateMode::LocalAxisAdd)
        .SetEase(Ease::Linear);
    e.RunFrames(180);
    // Half of 1125 degrees is 562.5, which reads as 202.5 after taking off a full turn. At the end
    // 1125 - 3 * 360 = 45.
    EXPECT_NEAR(wheel->transform().localEulerAngles().z, std::fmod(1125.0f / 2.0f, 360.0f), 0.05f);
    e.RunFrames(200);
    EXPECT_NEAR(wheel->transform().localEulerAngles().z, 45.0f, 0.05f);

    // Beyond 360: Euler numbers interpolate, so a 0 -> 360 turn passes 180 halfway.
    GameObject* top = Object("Top");
    // Taken the shortest way, 0 to 360 would be no turn at all, so this mode has to interpolate
    // the angles as numbers.
    t.Rotate(top->transform(), Vector3{0, 360, 0}, 1.0f, RotateMode::Beyond360).SetEase(Ease::Linear);
    e.RunFrames(30);
    EXPECT_NEAR(top->transform().eulerAngles().y, 180.0f, 0.5f);

    // A quaternion target.
    GameObject* q = Object("Q");
    t.Rotate(q->transform(), Quaternion::Euler(0, 90, 0), 0.2f);
    e.RunFrames(20);
    // Compared by angle because a quaternion and its negation stand for the same rotation, so
    // comparing components could fail on a correct result.
    EXPECT_NEAR(Quaternion::Angle(q->transform().rotation(), Quaternion::Euler(0, 90, 0)), 0.0f, 0.01f);
}

TEST_F(TweenTest, JumpArcsAboveThePathAndLandsOnTheEnd) {
    GameObject* loot = Object("Loot");
    loot->transform().SetPosition({0, 0, 0});
    // The numbers after the end point are the jump height, the hop count and the duration. Halfway
    // through a single hop the object is at half the distance and full height, which gives (2, 2,
    // 0).
    t.Jump(loot->transform(), Vector3{4, 0, 0}, 2.0f, 1, 1.0f).SetEase(Ease::Linear);
    GameObject* hopper = Object("Hopper");
    float maxHop = 0;
    int lows = 0;
    float previous = 0;
    bool rising = true;
    t.LocalJump(hopper->transform(), Vector3{0, 1, 0}, 1.0f, 3, 0.6f).SetEase(Ease::Linear).OnUpdate([&] {
        const float y = hopper->transform().localPosition().y;
        maxHop = std::max(maxHop, y);
        // Counts turning points: a fall after a rise arms the check, and the next rise counts one
        // low. Three hops have two lows between them, and the final landing is not followed by a
        // rise.
        if (rising && y < previous) rising = false;
        if (!rising && y > previous) {
            ++lows;
            rising = true;
        }
        previous = y;
    });
    e.RunFrames(30);
    ExpectNear(loot->transform().position(), Vector3{2, 2, 0}, 0.01f);
    e.RunFrames(31);
    EXPECT_EQ(loot->transform().position(), (Vector3{4, 0, 0}));
    EXPECT_EQ(hopper->transform().localPosition(), (Vector3{0, 1, 0}));
    EXPECT_EQ(lows, 2) << "three hops touch down twice on the way";
    // The hops of height 1 sit on top of a path that itself climbs to 1, so the peak is above 1.
    EXPECT_GT(maxHop, 1.0f);
}

TEST_F(TweenTest, PunchesShakeAndReturnToTheStart) {
    GameObject* item = Object("Item");
    item->transform().SetLocalScale({1, 1, 1});
    item->transform().SetLocalPosition({3, 0, 0});
    float maxScale = 0, minScale = 10;
    // A punch of 2 on a scale of 1 pushes towards 3. With ten vibrations and full elasticity it
    // swings back past the start, which the bounds of 2.5 and 0 check without pinning the exact
    // curve.
    t.PunchScale(item->transform(), Vector3{2, 2, 2}, 1.0f, 10, 1.0f).SetEase(Ease::Linear).OnUpdate([&] {
        maxScale = std::max(maxScale, item->transform().localScale().x);
        minScale = std::min(minScale, item->transform().localScale().x);
    });
    float maxOffset = 0, minOffset = 0;
    t.PunchPosition(item->transform(), Vector3{1, 0, 0}, 0.5f, 0, 0.0f).SetEase(Ease::Linear).OnUpdate([&] {
        // Subtracting the start position of 3 leaves the offset caused by the punch alone.
        maxOffset = std::max(maxOffset, item->transform().localPosition().x - 3);
        minOffset = std::min(minOffset, item->transform().localPosition().x - 3);
    });
    GameObject* spinner = Object("Spinner");
    t.PunchRotation(spinner->transform(), Vector3{0, 30, 0}, 0.5f, 3, 0.5f);
    // 70 frames outlast the longest punch, which takes 1 s. Each one must then restore its start
    // value exactly, with no drift left behind.
    e.RunFrames(70);
    EXPECT_EQ(item->transform().localScale(), (Vector3{1, 1, 1}));
    EXPECT_EQ(item->transform().localPosition(), (Vector3{3, 0, 0}));
    EXPECT_EQ(spinner->transform().localRotation(), Quaternion::Identity());
    EXPECT_GT(maxScale, 2.5f);
    EXPECT_LT(minScale, 0.0f) << "elastic swings past the start";
    EXPECT_NEAR(maxOffset, 1.0f, 0.01f) << "vibrato 0: one push out";
    EXPECT_GE(minOffset, 0.0f) << "elasticity 0: never past the start";
}

// ---- ids, targets, kills ----

TEST_F(TweenTest, StringAndIntIdsAreSeparateNamespaces) {
    int fired = 0;
    // The same digits as text and as a number must not match each other, so killing 777 takes the
    // two int ids and leaves this one.
    t.DelayedCall(1, [&] { ++fired; }).SetId("777");
    t.DelayedCall(1, [&] { ++fired; }).SetId(777);
    t.DelayedCall(1, [&] { ++fired; }).SetId(777);
    t.DelayedCall(1, [&] { ++fired; }).SetId("ShipRotate");
    EXPECT_TRUE(t.IsTweening(777));
    EXPECT_TRUE(t.IsTweening("777"));
    EXPECT_FALSE(t.IsTweening(778));
    EXPECT_EQ(t.Kill(777), 2);
    EXPECT_FALSE(t.IsTweening(777));
    EXPECT_TRUE(t.IsTweening("777"));
    EXPECT_EQ(t.Kill("missing"), 0);
    // Passing true runs the delayed call before removing it, so fired is 1 without any frame.
    EXPECT_EQ(t.Kill("ShipRotate", true), 1) << "kill with complete";
    EXPECT_EQ(fired, 1);
    e.RunFrames(70);
    // Only the call with the string id "777" was left to run.
    EXPECT_EQ(fired, 2);
}

TEST_F(TweenTest, KillTargetAndKillAll) {
    GameObject* a = Object("A");
    GameObject* b = Object("B");
    bool aCompleted = false, bKilled = false;
    t.Move(a->transform(), Vector3{1, 0, 0}, 1).OnComplete([&] { aCompleted = true; });
    t.Scale(a->transform(), 2.0f, 1);
    t.Move(b->transform(), Vector3{1, 0, 0}, 1).OnKill([&] { bKilled = true; });
    float alpha = 1;
    t.Fade(
        b, [&] { return alpha; }, [&](float v) { alpha = v; }, 0.0f, 1);
    // The tweens were made from the transform but are found through the game object, so both count
    // as one target.
    EXPECT_TRUE(t.IsTweeningTarget(a));
    EXPECT_EQ(t.KillTarget(a->transform(), true), 2);
    EXPECT_TRUE(aCompleted);
    EXPECT_EQ(a->transform().position(), (Vector3{1, 0, 0}));
    EXPECT_EQ(a->transform().localScale(), (Vector3{2, 2, 2}));
    // Takes both the move and the fade on b. There is no completion here, so alpha keeps its 1 and
    // only OnKill fires.
    EXPECT_EQ(t.KillTarget(engine::Ref<GameObject>(b)), 2);
    EXPECT_TRUE(bKilled);
    EXPECT_EQ(alpha, 1.0f);

    for (int i = 0; i < 5; ++i) t.DelayedCall(1, [] {});
    EXPECT_EQ(t.ActiveCount(), 5u);
    EXPECT_EQ(t.KillAll(), 5);
    EXPECT_EQ(t.ActiveCount(), 0u);
}

TEST_F(TweenTest, DestroyedTargetsKillTheirTweensSilently) {
    GameObject* ship = Object("Ship");
    GameObject* panel = Object("Panel");
    auto* group = panel->AddComponent<Group>();
    int callbacks = 0;
    t.Move(ship->transform(), Vector3{0, -20, 0}, 2)
        .SetId("SinkingPlayerShip")
        .OnComplete([&] { ++callbacks; })
        .OnKill([&] { ++callbacks; });
    // The getter and setter hold a raw pointer to the component. That works only because the
    // scheduler checks the target and drops the tween before calling either of them on a dead one.
    t.Fade(
         group, [group] { return group->alpha; }, [group](float v) { group->alpha = v; }, 0.0f, 2)
        .OnComplete([&] { ++callbacks; });
    e.RunFrames(10);
    EXPECT_LT(group->alpha, 1.0f);
    e.activeScene().Destroy(ship);
    e.activeScene().Destroy(panel);
    e.RunFrames(1);  // the destroys take effect at the end of this frame
    // The objects are gone, but their tweens stay counted until the next advance notices it.
    EXPECT_EQ(t.ActiveCount(), 2u);
    e.RunFrames(1);
    EXPECT_EQ(t.ActiveCount(), 0u);
    EXPECT_FALSE(t.IsTweening("SinkingPlayerShip"));
    // Losing a target is silent: neither OnComplete nor OnKill runs, unlike an explicit kill.
    EXPECT_EQ(callbacks, 0);
    e.RunFrames(200);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(TweenTest, TargetDestroyedAtOnceInsideACallbackIsNeverTouchedAgain) {
    GameObject* obj = Object("Obj");
    bool afterReset = false;
    t.Move(obj->transform(), Vector3{5, 0, 0}, 1)
        .OnStart([&] {
            // DestroyAll acts at once, where Destroy waits for the end of the frame. The target
            // therefore dies between the tween's start and its first value, and the scheduler has
            // to check it again after the callback.
            e.activeScene().DestroyAll();  // destroys the target right now
        })
        .OnUpdate([&] { afterReset = true; });
    e.RunFrames(5);
    EXPECT_FALSE(afterReset);
    EXPECT_EQ(t.ActiveCount(), 0u);
}

// ---- re-entrancy and handles ----

TEST_F(TweenTest, CallbacksMayKillThemselvesKillAllAndCreateTweens) {
    std::vector<std::string> log;
    // Declared empty first so the update callback can capture it by reference; it holds the real
    // handle before the first frame runs.
    Tween self;
    float v = 0;
    self = t.To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f).OnUpdate([&] {
        log.push_back("self");
        self.Kill();
        self.Kill();  // twice is harmless
    });
    // Due in the third frame, long after the first tween killed itself in frame 1, so that one is
    // not part of the count below.
    t.DelayedCall(0.05f, [&] {
        log.push_back("killer");
        EXPECT_EQ(t.KillAll(), 2);  // itself (still running its call) and the one below
        // Created after the kill, so it survives it and runs in the following frame.
        t.DelayedCall(0, [&] { log.push_back("born"); });
    });
    t.DelayedCall(1, [&] { log.push_back("never"); });
    e.RunFrames(10);
    EXPECT_EQ(log, (std::vector<std::string>{"self", "killer", "born"}));
    EXPECT_EQ(t.ActiveCount(), 0u);
}

TEST_F(TweenTest, HandlesOfDeadTweensDoNothingEvenWhenTheirSlotIsReused) {
    int first = 0, second = 0;
    Tween old = t.DelayedCall(0, [&] { ++first; });
    e.RunFrames(2);
    EXPECT_FALSE(old.IsActive());
    EXPECT_FALSE(static_cast<bool>(old));
    // Takes over the slot that the finished call left free, so the old handle now points at a slot
    // with another owner.
    Tween fresh = t.DelayedCall(0.5f, [&] { ++second; });
    // Every operation on the stale handle is a no-op for the new tween in the same slot.
    old.SetDelay(10).SetLoops(5).Pause().OnComplete([&] { second += 100; });
    old.Kill();
    old.Complete();
    EXPECT_EQ(old.Elapsed(), 0.0f);
    EXPECT_TRUE(fresh.IsActive());
    // 40 frames cover the 0.5 s delay. A leaked SetDelay or Pause would leave second at 0, and a
    // leaked OnComplete would make it 101.
    e.RunFrames(40);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // A handle that never had a tween behaves like one whose tween is over.
    Tween empty;
    empty.Kill();
    EXPECT_FALSE(empty.IsActive());
}

TEST_F(TweenTest, PauseAndPlay) {
    float v = 0;
    Tween tw = t.To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f).SetEase(Ease::Linear).Pause();
    e.RunFrames(30);
    EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(tw.IsActive());
    // Paused is not dead: the tween still counts as active but takes no time.
    EXPECT_FALSE(tw.IsPlaying());
    tw.Play();
    e.RunFrames(30);
    // Only the 30 frames after Play count; the half second spent paused is not caught up.
    EXPECT_NEAR(v, 0.5f, 0.02f);
}

// ---- sequences ----

TEST_F(TweenTest, SequenceTimeline) {
    std::vector<std::string> log;
    float a = 0, b = 0, c = 0;
    Tween ta =
        t.To([&] { return a; }, [&](float x) { a = x; }, 1.0f, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
            log.push_back("a@" + std::to_string(e.time().frameCount));
        });
    Tween tb = t.To([&] { return b; }, [&](float x) { b = x; }, 1.0f, 0.25f).SetEase(Ease::Linear);
    Tween tc = t.To([&] { return c; }, [&](float x) { c = x; }, 1.0f, 0.5f).SetEase(Ease::Linear);
    Sequence seq = t.CreateSequence()
                       .PrependInterval(0.25f)
                       .Append(ta)             // 0.25 .. 0.75
                       .Join(tb)               // 0.25 .. 0.5
                       .AppendInterval(0.25f)  // .. 1.0
                       .AppendCallback([&] { log.push_back("cb@" + std::to_string(e.time().frameCount)); })
                       .Append(tc)  // 1.0 .. 1.5
                       .Insert(0.0f, t.DelayedCall(0, [&] { log.push_back("insert"); }))
                       .OnComplete([&] { log.push_back("done"); });
    // Adding a tween hands its timing to the sequence, so only the sequence itself is counted.
    EXPECT_EQ(t.ActiveCount(), 1u) << "members do not run on their own";
    // The interval of 0.25, a's 0.5, the second interval of 0.25 and c's 0.5 add up to 1.5. The
    // joined tween and the inserted call lie within that and add nothing.
    EXPECT_FLOAT_EQ(seq.Duration(), 1.5f);
    e.RunFrames(14);
    EXPECT_EQ(a, 0.0f) << "the prepended interval holds it back";
    e.RunFrames(16);
    // Frame 30 is 0.5 s: a started at 0.25 and is half done, while b ends at just this moment.
    EXPECT_NEAR(a, 0.5f, 0.04f);
    EXPECT_EQ(b, 1.0f);
    // Brings the total to 59 frames, one short of the 1.0 s at which c begins.
    e.RunFrames(29);
    EXPECT_EQ(c, 0.0f);
    e.RunFrames(41);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(c, 1.0f);
    // Members fire on the frame their time comes up: a ends at 0.75 s, frame 45, and the callback
    // sits at 1.0 s, frame 60.
    EXPECT_EQ(log, (std::vector<std::string>{"insert", "a@45", "cb@60", "done"}));
    EXPECT_EQ(t.ActiveCount(), 0u);
}

TEST_F(TweenTest, SequenceLoopsReplayMembersAndCallbacks) {
    int callbacks = 0;
    GameObject* obj = Object("Obj");
    Sequence seq = t.CreateSequence()
                       .Append(t.LocalMove(obj->transform(), Vector3{1, 0, 0}, 0.25f).SetEase(Ease::Linear))
                       .AppendCallback([&] { ++callbacks; })
                       .Append(t.LocalMove(obj->transform(), Vector3{0, 0, 0}, 0.25f).SetEase(Ease::Linear))
                       .SetLoops(3);
    e.RunFrames(15);
    EXPECT_NEAR(obj->transform().localPosition().x, 1.0f, 0.001f);
    e.RunFrames(45);
    // Loops last 0.5 s with the callback at 0.25 s, so by 1.0 s it has fired at 0.25 and 0.75.
    EXPECT_EQ(callbacks, 2);
    // Frame 60 falls on a loop boundary, so rounding may leave it one frame to either side. One
    // frame moves x by (1 / 60) / 0.25, about 0.067, hence the wide tolerance.
    EXPECT_NEAR(obj->transform().localPosition().x, 0.0f, 0.07f);
    e.RunFrames(40);
    EXPECT_EQ(callbacks, 3);
    EXPECT_EQ(obj->transform().localPosition(), (Vector3{0, 0, 0}));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, YoyoSequencePlaysItsTimelineBackwards) {
    GameObject* obj = Object("Obj");
    int callbacks = 0;
    t.CreateSequence()
        .Append(t.LocalMove(obj->transform(), Vector3{1, 0, 0}, 0.25f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++callbacks; })
        .Append(t.LocalMove(obj->transform(), Vector3{3, 0, 0}, 0.25f).SetEase(Ease::Linear))
        .SetLoops(2, LoopType::Yoyo);
    e.RunFrames(21);  // 0.35 s
    // The second member is 0.1 s into its 0.25 s, or 40 percent of the way from 1 to 3: 1 + 0.4 *
    // 2 = 1.8.
    EXPECT_NEAR(obj->transform().localPosition().x, 1.8f, 0.01f);
    e.RunFrames(18);  // 0.65 s: back at 0.35 s of the timeline
    EXPECT_NEAR(obj->transform().localPosition().x, 1.8f, 0.01f);
    e.RunFrames(9);  // 0.8 s: back in the first member
    // 48 frames are 0.8 s, which is 0.2 s on the timeline going back: 0.2 / 0.25 = 0.8 of the
    // first move. The first member must take over again from the second for this to hold.
    EXPECT_NEAR(obj->transform().localPosition().x, 0.8f, 0.01f);
    e.RunFrames(20);
    EXPECT_EQ(obj->transform().localPosition(), (Vector3{0, 0, 0}));
    EXPECT_EQ(callbacks, 1) << "callbacks fire going forward only";
    EXPECT_EQ(t.ActiveCount(), 0u);
}

TEST_F(TweenTest, KillingASequenceKillsItsMembersAndDeadMembersAreSkipped) {
    GameObject* doomed = Object("Doomed");
    GameObject* kept = Object("Kept");
    int memberKills = 0;
    bool done = false;
    t.CreateSequence()
        .Append(t.Move(doomed->transform(), Vector3{1, 0, 0}, 0.5f))
        .Join(t.Move(kept->transform(), Vector3{2, 0, 0}, 0.5f).OnKill([&] { ++memberKills; }))
        .OnComplete([&] { done = true; });
    e.RunFrames(5);
    // Only one of the two joined members loses its target. The sequence must keep its timing and
    // carry the other to the end.
    e.activeScene().Destroy(doomed);
    e.RunFrames(40);
    EXPECT_TRUE(done) << "the sequence runs on without its dead member";
    EXPECT_EQ(kept->transform().position(), (Vector3{2, 0, 0}));
    // The surviving member is released with the sequence when it finishes, and its OnKill runs
    // once.
    EXPECT_EQ(memberKills, 1);

    Sequence other = t.CreateSequence().Append(t.DelayedCall(1, [] {})).SetId("seq");
    Tween member = t.DelayedCall(1, [] {});
    other.Append(member);
    // The result counts the sequence as one and leaves out its members, though they die with it.
    EXPECT_EQ(t.Kill("seq"), 1);
    EXPECT_FALSE(member.IsActive());
    EXPECT_EQ(t.ActiveCount(), 0u);
}

TEST_F(TweenTest, ASequenceRefusesChangesOnceStarted) {
    bool late = false;
    Sequence seq = t.CreateSequence().AppendInterval(1);
    // One frame is enough to start the sequence, after which its timeline is fixed.
    e.RunFrames(1);
    Tween extra = t.DelayedCall(0.1f, [&] { late = true; });
    // Both additions are refused. The tween is not taken over, so it runs by itself after 0.1 s,
    // and the duration stays at 1.
    seq.Append(extra).AppendCallback([&] { late = false; });
    e.RunFrames(10);
    EXPECT_TRUE(late) << "the tween kept running on its own";
    EXPECT_FLOAT_EQ(seq.Duration(), 1.0f);
}

// ---- not tweens ----

class Ticker : public Component {
    ENGINE_COMPONENT(Ticker)
  public:
    int ticks = 0, once = 0;
    // The timers are set up in Start, so they begin with the component's first frame and not when
    // it is added.
    void Start() override {
        InvokeRepeating("Tick", 0.05f, 0.05f, [this] { ++ticks; });
        Invoke("Once", 0.5f, [this] { ++once; });
    }
};

TEST_F(TweenTest, ComponentTimersSurviveKillAll) {
    auto* ticker = Object("Time")->AddComponent<Ticker>();
    t.DelayedCall(0.5f, [] {});
    e.RunFrames(6);
    // Counts the delayed call alone; the two component timers are not tweens and are neither
    // counted nor stopped.
    EXPECT_EQ(t.KillAll(), 1);
    e.RunFrames(54);
    EXPECT_TRUE(ticker->IsInvoking("Tick"));
    // One second holds 20 ticks of 0.05 s; one fewer is accepted for rounding at the last frame.
    EXPECT_GE(ticker->ticks, 19);
    EXPECT_EQ(ticker->once, 1);
}

TEST(TweenShutdown, EngineWithLiveTweensShutsDownCleanly) {
    // Lives outside the block because the callback writes to it while the engine is being
    // destroyed.
    int kills = 0;
    {
        Engine e;
        GameObject* obj = e.activeScene().CreateObject("Obj");
        e.tweens().Move(obj->transform(), Vector3{1, 1, 1}, 10).OnKill([&] { ++kills; });
        // An endless sequence is left running as well, so shutdown cannot depend on tweens
        // reaching their end.
        e.tweens().CreateSequence().Append(e.tweens().DelayedCall(5, [] {})).SetLoops(-1);
        e.RunFrames(3);
    }
    // The move was only three frames into its 10 s, so this one OnKill comes from the engine's
    // shutdown.
    EXPECT_EQ(kills, 1);
}

}  // namespace
