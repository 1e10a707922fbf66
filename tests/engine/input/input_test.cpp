// Finger events, listeners, polled state, the floating joystick and the keyboard, through a real engine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input_system.h"
#include "engine/input/signal.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_system.h"

namespace {

using engine::Engine;
using engine::Vector2;
using engine::input::Finger;
using engine::input::InputSystem;
using engine::input::Signal;
using engine::ui::Screen;

// Feeds finger, key and stick events into an input system installed in a real engine, runs frames
// so they are processed, and checks the joystick, the finger list and the listeners. Fed events
// are only queued, so expectations on polled state follow a frame. The engine is built fresh for
// each test, while the screen size is static state that the fixture sets beforehand and puts back
// afterwards. The last test also exercises the listener type on its own, without the engine.
class Input : public ::testing::Test {
  protected:
    // 540 x 960: half the reference, so the default radius of 150 units is 75 pixels.
    void SetUp() override {
        Screen::SetSize(540, 960);
        input = &InputSystem::Install(engine);
    }
    // The size outlives the fixture, so a test that resizes the screen would otherwise change the
    // joystick radius for tests that run later.
    void TearDown() override { Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight); }
    void Frame() { engine.RunFrames(1); }

    Engine engine;
    InputSystem* input = nullptr;
};

// The value is the offset from the touch-down point divided by the 75 pixel radius, cut to length
// 1. Each row ends with an up, so the next one starts with the joystick at rest.
TEST_F(Input, JoystickValuesTable) {
    struct Case {
        const char* label;
        Vector2 down, move;
        Vector2 expected;
    };
    // Down left moves by (-30, -30), and -30 / 75 = -0.4. The clamped row moves 300 pixels, which
    // is 4 radii and is cut to 1. The diagonal (200, 200) keeps its direction but is shortened to
    // length 1.
    const Case cases[] = {
        {"dead centre", {200, 300}, {200, 300}, {0, 0}},
        {"half right", {200, 300}, {237.5f, 300}, {0.5f, 0}},
        {"full up (screen y up)", {200, 300}, {200, 375}, {0, 1}},
        {"down left", {200, 300}, {170, 270}, {-0.4f, -0.4f}},
        {"clamped to the circle", {200, 300}, {500, 300}, {1, 0}},
        {"clamped diagonal", {200, 300}, {400, 500}, {0.70710678f, 0.70710678f}},
    };
    for (const Case& c : cases) {
        // Both events go into the same frame, so they must be applied in the order they were fed.
        input->FeedFingerDown(1, c.down.x, c.down.y);
        input->FeedFingerMove(1, c.move.x, c.move.y);
        Frame();
        const Vector2 v = input->joystick().value();
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f) << c.label;
        EXPECT_NEAR(v.y, c.expected.y, 1e-4f) << c.label;
        EXPECT_LE(v.Magnitude(), 1.0f + 1e-5f) << c.label;
        EXPECT_TRUE(input->joystick().isActive());
        // The centre stays where the finger landed, even when the finger ends 300 pixels away, far
        // outside the circle.
        EXPECT_EQ(input->joystick().center(), c.down);
        input->FeedFingerUp(1, c.move.x, c.move.y);
        Frame();
        EXPECT_EQ(input->joystick().value(), Vector2(0, 0)) << c.label << ": released";
        EXPECT_FALSE(input->joystick().isActive());
    }
}

TEST_F(Input, JoystickKeepsTheFirstFingerAndScalesWithTheScreen) {
    input->FeedFingerDown(1, 100, 100);
    input->FeedFingerDown(2, 400, 400);  // a second finger does not take it over
    input->FeedFingerMove(2, 480, 400);
    input->FeedFingerMove(1, 130, 100);
    Frame();
    // Finger 1 moved 30 of 75 pixels, giving 0.4. Finger 2 moved 80 pixels and would have shown up
    // as a full 1.
    EXPECT_NEAR(input->joystick().value().x, 0.4f, 1e-5f);
    EXPECT_EQ(input->fingers().size(), 2u);
    input->FeedFingerUp(2, 480, 400);
    Frame();
    EXPECT_TRUE(input->joystick().isActive());
    // The joystick must be free before finger 3 lands, because it does not change owner while its
    // finger is down.
    input->FeedFingerUp(1, 130, 100);
    Frame();
    // On the reference screen the same radius is 150 pixels.
    Screen::SetSize(1080, 1920);
    input->FeedFingerDown(3, 500, 500);
    input->FeedFingerMove(3, 575, 500);
    Frame();
    EXPECT_NEAR(input->joystick().value().x, 0.5f, 1e-5f);
    EXPECT_NEAR(input->joystick().RadiusPixels(), 150, 1e-3f);
}

// Keys do not set the joystick directly: they create a finger with id -1, so listeners see the
// same down and up as for a touch.
TEST_F(Input, KeyboardSteersTheJoystickThroughAVirtualFinger) {
    std::vector<std::string> events;
    input->onFingerDown.Add([&](const Finger& f) { events.push_back("down " + std::to_string(f.id)); });
    input->onFingerUp.Add([&](const Finger& f) { events.push_back("up " + std::to_string(f.id)); });
    struct Case {
        std::vector<const char*> keys;
        Vector2 expected;
    };
    const float d = 0.70710678f;
    const Case cases[] = {
        {{"W"}, {0, 1}},
        {{"s"}, {0, -1}},
        {{"Left"}, {-1, 0}},
        {{"W", "D"}, {d, d}},
        {{"Down", "Right"}, {d, -d}},
        {{"A", "D"}, {0, 0}},  // opposite keys cancel: no finger at all
        {{"W", "Up"}, {0, 1}},
    };
    for (const Case& c : cases) {
        events.clear();
        // Key names match in either case: the table mixes "W" and "s", and the checks further down
        // feed "d" and ask for "D".
        for (const char* k : c.keys) input->FeedKey(k, true);
        Frame();
        const Vector2 v = input->joystick().value();
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f) << c.keys.size() << " " << c.keys[0];
        EXPECT_NEAR(v.y, c.expected.y, 1e-4f) << c.keys.size() << " " << c.keys[0];
        // A zero direction means that no virtual finger exists, rather than one resting at the
        // centre.
        const bool moving = c.expected.SqrMagnitude() > 0;
        EXPECT_EQ(input->FindFinger(InputSystem::kStickFinger) != nullptr, moving);
        for (const char* k : c.keys) input->FeedKey(k, false);
        Frame();
        EXPECT_EQ(input->joystick().value(), Vector2(0, 0));
        // Two held keys still share one finger, so W with D gives a single down and a single up.
        const std::vector<std::string> expected =
            moving ? std::vector<std::string>{"down -1", "up -1"} : std::vector<std::string>{};
        EXPECT_EQ(events, expected);
    }
    // The virtual finger is marked as such and never starts over the UI.
    bool sawVirtual = false;
    input->onFingerDown.Add([&](const Finger& f) { sawVirtual = f.isVirtual && !f.startedOverGui; });
    input->FeedKey("d", true);
    Frame();
    EXPECT_TRUE(sawVirtual);
    EXPECT_TRUE(input->IsKeyDown("D"));
    // The press is reported only in the frame that handles it. One frame later it is false
    // although the key is still held.
    EXPECT_TRUE(input->WasKeyPressed("d"));
    Frame();
    EXPECT_FALSE(input->WasKeyPressed("d"));
    // A fed stick value wins over the keys.
    input->FeedStick({0, -0.3f});
    Frame();
    EXPECT_NEAR(input->joystick().value().y, -0.3f, 1e-4f);
    EXPECT_NEAR(input->joystick().value().x, 0, 1e-4f);
    // An empty value hands control back to the keys. D was never released, so x returns to 1.
    input->FeedStick({});
    Frame();
    EXPECT_NEAR(input->joystick().value().x, 1, 1e-4f);
}

TEST_F(Input, FingersStartedOverTheUiAreFlaggedAndLeaveTheJoystickAlone) {
    auto& ui = engine::ui::UiSystem::Install(engine);
    auto* canvas = engine.activeScene().CreateObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    auto* button = engine.activeScene().CreateObject("Button", canvas);
    auto* rt = button->AddComponent<engine::ui::RectTransform>();
    rt->sizeDelta = {200, 200};
    button->AddComponent<engine::ui::Image>();
    button->AddComponent<engine::ui::Button>();
    const Vector2 onButton = ui.ScreenCenterOf(*button).value();  // the screen centre, (270, 480)

    std::vector<bool> flags;
    input->onFingerDown.Add([&](const Finger& f) { flags.push_back(f.startedOverGui); });
    // The hit test happens when the finger lands, and its result stays with the finger until it is
    // lifted.
    input->FeedFingerDown(1, onButton.x, onButton.y);
    Frame();
    EXPECT_FALSE(input->joystick().isActive());
    input->FeedFingerMove(1, onButton.x + 200, onButton.y);  // dragging off the button does not steer
    Frame();
    EXPECT_EQ(input->joystick().value(), Vector2(0, 0));
    EXPECT_TRUE(input->FindFinger(1)->startedOverGui);
    input->FeedFingerUp(1, onButton.x + 200, onButton.y);
    // Finger 2 lands in the corner, away from the button, so it can take the joystick in the same
    // frame that lifts finger 1.
    input->FeedFingerDown(2, 50, 50);
    Frame();
    EXPECT_TRUE(input->joystick().isActive());
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
}

TEST_F(Input, PolledFingerState) {
    input->FeedFingerDown(InputSystem::kMouseFinger, 10, 20);
    Frame();
    ASSERT_EQ(input->fingers().size(), 1u);
    // The mouse finger has id 0, so it is found like a touch.
    const Finger* f = input->FindFinger(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->screenPosition, Vector2(10, 20));
    EXPECT_TRUE(f->isDown);
    // Copied now because the finger is looked up again after more frames have run.
    const double downAt = f->downTime;
    engine.RunFrames(30);
    input->FeedFingerMove(0, 15, 30);
    Frame();
    f = input->FindFinger(0);
    // The delta is the step from (10, 20) to (15, 30), while the start position keeps the point of
    // the down.
    EXPECT_EQ(f->screenDelta, Vector2(5, 10));
    EXPECT_EQ(f->startScreenPosition, Vector2(10, 20));
    // The down was handled in frame 1, then 30 frames and 1 more passed, so the age is 31 / 60 s.
    EXPECT_NEAR(f->age(engine.time().unscaledTime), 31.0 / 60.0, 1e-6);
    EXPECT_NEAR(downAt, 1.0 / 60.0, 1e-6);
    // Events fed during a frame wait for the next input phase.
    input->FeedFingerUp(0, 15, 30);
    EXPECT_NE(input->FindFinger(0), nullptr);
    Frame();
    EXPECT_EQ(input->FindFinger(0), nullptr);
    // Moves and ups of unknown fingers are ignored; a repeated down releases the finger first.
    std::vector<std::string> log;
    input->onFingerUp.Add([&](const Finger& u) { log.push_back("up " + std::to_string(u.id)); });
    input->onFingerDown.Add([&](const Finger& d) { log.push_back("down " + std::to_string(d.id)); });
    input->FeedFingerMove(7, 1, 1);
    input->FeedFingerUp(7, 1, 1);
    input->FeedFingerDown(4, 1, 1);
    // The extra up keeps downs and ups paired for listeners that count them.
    input->FeedFingerDown(4, 2, 2);
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"down 4", "up 4", "down 4"}));
}

TEST_F(Input, ListenersCanBeRemovedEvenWhileBeingRaised) {
    Signal<int> signal;
    std::vector<std::string> calls;
    // Declared before the first listener, which captures it by reference and reads it during
    // Invoke, after the real handle has been stored.
    Signal<int>::Handle second = 0;
    const auto first = signal.Add([&](int v) {
        calls.push_back("first " + std::to_string(v));
        signal.Remove(second);  // the next listener must not run any more
        // A listener added during a call waits for the next one: the first Invoke logs only "first
        // 1", the second reaches "added 2".
        signal.Add([&](int w) { calls.push_back("added " + std::to_string(w)); });
    });
    second = signal.Add([&](int v) { calls.push_back("second " + std::to_string(v)); });
    signal.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1"}));
    EXPECT_TRUE(signal.Remove(first));
    EXPECT_FALSE(signal.Remove(first));
    // The first listener already removed this handle during Invoke, so there is nothing left to
    // remove.
    EXPECT_FALSE(signal.Remove(second));
    signal.Invoke(2);
    EXPECT_EQ(calls.back(), "added 2");
    EXPECT_EQ(signal.Count(), 1u);

    // A listener that removes itself (a controller deactivated by its own handler).
    int count = 0;
    engine::input::Signal<const Finger&>::Handle self = 0;
    // The handle is known only after Add returns, so the lambda captures the variable by reference
    // instead of its initial 0.
    self = input->onFingerDown.Add([&](const Finger&) {
        ++count;
        input->onFingerDown.Remove(self);
    });
    input->FeedFingerDown(1, 5, 5);
    input->FeedFingerUp(1, 5, 5);
    // A second down in the same frame shows that the removal holds for later events at once, so
    // the count stays 1.
    input->FeedFingerDown(1, 5, 5);
    Frame();
    EXPECT_EQ(count, 1);
}

}  // namespace
