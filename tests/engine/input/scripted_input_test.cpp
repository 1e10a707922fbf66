// Scripted input: timelines of fingers, keys and stick values played through the real input path.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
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
using engine::input::ScriptedInput;

class Scripted : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ui::Screen::SetSize(1080, 1920);
        ui = &engine::ui::UiSystem::Install(engine);
        input = InputSystem::Find(engine);
    }
    void TearDown() override {
        engine::ui::Screen::SetSize(engine::ui::Screen::kDefaultWidth, engine::ui::Screen::kDefaultHeight);
    }

    Engine engine;
    engine::ui::UiSystem* ui = nullptr;
    InputSystem* input = nullptr;
};

TEST_F(Scripted, EventsAreOrderedByTimeAndStableWithinATime) {
    ScriptedInput script;
    script.FingerUp(0.5, 1, {}).FingerDown(0.1, 1, {}).Key(0.5, "W", true).Tap(0.2, {3, 3}, 2, 0.3);
    const auto& e = script.events();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].kind, ScriptedInput::Kind::FingerDown);
    EXPECT_EQ(e[1].time, 0.2);
    EXPECT_EQ(e[2].kind, ScriptedInput::Kind::FingerUp);  // the first event at 0.5 added
    EXPECT_EQ(e[2].id, 1);
    EXPECT_EQ(e[3].kind, ScriptedInput::Kind::Key);
    EXPECT_EQ(e[4].id, 2);  // the tap's up at 0.5 came last
    EXPECT_DOUBLE_EQ(script.duration(), 0.5);
}

TEST_F(Scripted, DragSteersTheJoystickFrameByFrame) {
    ScriptedInput script;
    // Frames are 1/60 s; the drag goes 150 px (the full radius at this screen) right over 0.5 s.
    script.Drag(0.0, 1, {300, 300}, {450, 300}, 0.5, 30);
    input->Play(script);
    std::vector<float> xs;
    for (int i = 0; i < 40; ++i) {
        engine.RunFrames(1);
        xs.push_back(input->joystick().value().x);
    }
    // Playback starts with the first frame: event time t is due in the frame 60 t later.
    EXPECT_EQ(xs[0], 0.0f);            // the down alone
    EXPECT_NEAR(xs[15], 0.5f, 1e-4f);  // move 15 of 30
    EXPECT_NEAR(xs[29], 29.0f / 30.0f, 1e-4f);
    EXPECT_EQ(xs[30], 0.0f);  // the last move and the release, 0.5 s in
    EXPECT_FALSE(input->IsPlayingScript());
    for (size_t i = 1; i < 30; ++i) EXPECT_GT(xs[i], xs[i - 1]) << i;
}

TEST_F(Scripted, StickValuesMoveTheJoystickLikeTheKeyboard) {
    ScriptedInput script;
    script.StickFor(0.1, {0.6f, 0.8f}, 0.5).Stick(1.0, {0, -2});  // too long: clamped
    input->Play(script);
    std::vector<bool> downs;
    input->onFingerDown.Add([&](const Finger& f) { downs.push_back(f.isVirtual); });
    engine.RunFor(0.3);
    EXPECT_NEAR(input->joystick().value().x, 0.6f, 1e-4f);
    EXPECT_NEAR(input->joystick().value().y, 0.8f, 1e-4f);
    engine.RunFor(0.4);
    EXPECT_EQ(input->joystick().value(), Vector2(0, 0));
    engine.RunFor(0.4);
    EXPECT_NEAR(input->joystick().value().y, -1.0f, 1e-4f);
    EXPECT_EQ(downs, (std::vector<bool>{true, true}));
}

TEST_F(Scripted, ScriptedTapPressesAButtonThroughTheTree) {
    auto* canvas = engine.activeScene().CreateObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    auto* buttonObject = engine.activeScene().CreateObject("Claim", canvas);
    auto* rt = buttonObject->AddComponent<engine::ui::RectTransform>();
    rt->anchoredPosition = {0, -600};
    rt->sizeDelta = {300, 120};
    buttonObject->AddComponent<engine::ui::Image>();
    auto* button = buttonObject->AddComponent<engine::ui::Button>();
    int64_t clickedAtFrame = -1;
    button->onClick.AddListener([&] { clickedAtFrame = engine.time().frameCount; });

    ScriptedInput script;
    const Vector2 at = ui->ScreenCenterOf(*buttonObject).value();
    script.Tap(0.5, at, 3, 0.1);
    input->Play(script);
    engine.RunFor(1.0);
    // The up is due 0.6 s after the first frame of playback (frame 1): frame 37.
    EXPECT_EQ(clickedAtFrame, 37);
    EXPECT_FALSE(input->joystick().isActive());
}

}  // namespace
