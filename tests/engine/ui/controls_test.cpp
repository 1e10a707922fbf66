// Buttons, toggles and sliders driven by fingers through the input system and the tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::ui::Button;
using engine::ui::CanvasGroup;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Slider;
using engine::ui::Toggle;
using tavrin::test::UiFixture;

// Drives buttons, toggles and sliders the way a player does: finger events are fed to the input
// system, a frame is run to deliver them, and the control's state and its listeners' records are
// checked. Positions come from the laid-out objects, so a test does not depend on the canvas's
// place on the screen. Tints and fill sizes are read after a call to Layout. Each test builds its
// own controls under the canvas made in SetUp.
class Controls : public UiFixture {
  protected:
    void SetUp() override {
        // The base set-up comes first because MakeCanvas builds on what the fixture prepares.
        UiFixture::SetUp();
        canvas = MakeCanvas("Canvas");
    }
    // value() throws if the object has no screen centre, which fails the test instead of feeding a
    // made-up position.
    Vector2 CenterOf(const GameObject* o) { return ui->ScreenCenterOf(*o).value(); }

    GameObject* canvas = nullptr;
};

TEST_F(Controls, ButtonClicksWhenTheFingerGoesDownAndUpOverIt) {
    auto* view = MakeBox("View", canvas, {0, 0}, {800, 800}, false);
    auto* buttonObject = MakeBox("Play", view, {0, 100}, {300, 120});
    auto* button = buttonObject->AddComponent<Button>();
    // The label catches the touch; the click goes to the button above it.
    auto* label = MakeBox("Label", buttonObject, {0, 0}, {280, 100}, false);
    label->AddComponent<engine::ui::Text>()->text = "Play";
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    const Vector2 on = CenterOf(buttonObject);
    // 300 units away is well outside the button, whose half height is 60.
    const Vector2 off = on + Vector2{0, -300};
    struct Case {
        const char* label;
        Vector2 down, up;
        int expectedClicks;
    };
    // The edge case goes down 140 to one side and up 140 to the other; both lie within the half
    // width of 150, so it counts as a click although the finger never returns to its starting
    // point.
    const Case cases[] = {
        {"tap on the label", on, on, 1},
        {"tap on the edge", on + Vector2{140, 0}, on + Vector2{-140, 0}, 1},
        {"down on it, up elsewhere", on, off, 0},
        {"down elsewhere, up on it", off, on, 0},
    };
    for (const Case& c : cases) {
        clicks = 0;
        input->FeedFingerDown(1, c.down.x, c.down.y);
        // Runs a frame between down and up so that a click fired too early, on the press, would be
        // seen.
        engine.RunFrames(1);
        EXPECT_EQ(clicks, 0) << c.label << ": no click on the way down";
        input->FeedFingerUp(1, c.up.x, c.up.y);
        engine.RunFrames(1);
        EXPECT_EQ(clicks, c.expectedClicks) << c.label;
    }

    // Sliding off and back on before the release still clicks; the pressed tint follows the finger.
    clicks = 0;
    input->FeedFingerDown(2, on.x, on.y);
    engine.RunFrames(1);
    EXPECT_TRUE(button->isPressed());
    ui->Layout();
    EXPECT_EQ(buttonObject->GetComponent<Image>()->tint(), button->pressedColor);
    input->FeedFingerMove(2, off.x, off.y);
    engine.RunFrames(1);
    EXPECT_FALSE(button->isPressed());
    // The move back and the release are queued for the same frame, so the click depends on events
    // being handled in order: the button has to be re-entered before the finger goes up.
    input->FeedFingerMove(2, on.x, on.y);
    input->FeedFingerUp(2, on.x, on.y);
    engine.RunFrames(1);
    EXPECT_EQ(clicks, 1);
    ui->Layout();
    EXPECT_EQ(buttonObject->GetComponent<Image>()->tint(), button->normalColor);

    // Wiring replaces the listeners.
    int other = 0;
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([&] { ++other; });
    Tap(on);
    // Still 1: the first listener is gone, and the tap reaches just the new one.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(other, 1);
}

TEST_F(Controls, NonInteractableButtonsCatchTouchesButDoNotClick) {
    auto* view = MakeBox("View", canvas, {0, 0}, {800, 800}, false);
    auto* group = view->AddComponent<CanvasGroup>();
    auto* buttonObject = MakeBox("Play", view, {0, 0}, {300, 120});
    auto* button = buttonObject->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // Records, for each finger that goes down, whether it began over the UI; Press adds nothing
    // here because it involves no finger.
    std::vector<bool> overUi;
    input->onFingerDown.Add([&](const engine::input::Finger& f) { overUi.push_back(f.startedOverGui); });

    // The group sits on the view, so switching it off disables the button below it while the
    // button's own flag stays true.
    group->interactable = false;
    Tap(CenterOf(buttonObject));
    EXPECT_EQ(clicks, 0);
    ui->Layout();
    EXPECT_EQ(buttonObject->GetComponent<Image>()->tint(), button->disabledColor);
    // Press goes through the same interactable check as a touch, so it cannot be used to get past
    // a disabled group.
    button->Press();
    EXPECT_EQ(clicks, 0);

    group->interactable = true;
    // The other way round: the group allows input, but the button's own flag is enough to block
    // the click.
    button->interactable = false;
    Tap(CenterOf(buttonObject));
    EXPECT_EQ(clicks, 0);

    button->interactable = true;
    Tap(CenterOf(buttonObject));
    EXPECT_EQ(clicks, 1);
    button->Press();
    EXPECT_EQ(clicks, 2);
    // Every one of those touches started over the UI, so none moves the joystick.
    EXPECT_EQ(overUi, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(input->joystick().isActive());

    // Made non-interactable while held: the release does not click.
    input->FeedFingerDown(1, CenterOf(buttonObject).x, CenterOf(buttonObject).y);
    engine.RunFrames(1);
    // Interactable is checked again at the release, so a press that began while the button was
    // enabled is dropped and clicks stays at 2.
    group->interactable = false;
    input->FeedFingerUp(1, CenterOf(buttonObject).x, CenterOf(buttonObject).y);
    engine.RunFrames(1);
    EXPECT_EQ(clicks, 2);
}

TEST_F(Controls, UiHandlesTheEventBeforeGlobalListeners) {
    auto* buttonObject = MakeBox("Button", canvas, {0, 0}, {300, 120});
    auto* button = buttonObject->AddComponent<Button>();
    std::vector<std::string> order;
    button->onClick.AddListener([&] {
        order.push_back("click");
        // A click that hides its view: later touches there reach nothing.
        buttonObject->SetActive(false);
    });
    // startedOverGui is fixed when the finger goes down, so the first release reports "up over ui"
    // even though the click has just hidden the button.
    input->onFingerUp.Add(
        [&](const engine::input::Finger& f) { order.push_back(f.startedOverGui ? "up over ui" : "up"); });
    Tap(CenterOf(buttonObject));
    EXPECT_EQ(order, (std::vector<std::string>{"click", "up over ui"}));
    // Same spot as before, but with the button inactive the finger starts over nothing and the
    // listener sees a plain "up".
    Tap(FromCenter(0, 0));
    EXPECT_EQ(order.back(), "up");
}

TEST_F(Controls, ToggleFlipsOnClickAndCanBeSetWithoutNotifying) {
    auto* toggleObject = MakeBox("Music", canvas, {0, 0}, {100, 100});
    auto* check = MakeBox("Check", toggleObject, {0, 0}, {60, 60});
    auto* toggle = toggleObject->AddComponent<Toggle>();
    toggle->graphic = check->GetComponent<Image>();
    std::vector<bool> changes;
    toggle->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
    // A toggle starts switched on, so the first tap below turns it off.
    ASSERT_TRUE(toggle->isOn());

    const Vector2 at = CenterOf(toggleObject);
    Tap(at);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(check->GetComponent<Image>()->enabled());
    Tap(at);  // the check mark is off, but the toggle's own image catches the touch
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));

    // The check mark follows the new state, yet changes gains no entry; the list checked below
    // holds the two taps and the one real SetIsOn.
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(check->GetComponent<Image>()->enabled());
    toggle->SetIsOn(false);  // no change, no event
    toggle->SetIsOn(true);
    EXPECT_EQ(changes, (std::vector<bool>{false, true, true}));
    toggle->onValueChanged.RemoveAllListeners();
    Tap(at);
    // The tap still flips the toggle, but with the listeners removed the count stays at 3.
    EXPECT_EQ(changes.size(), 3u);
    EXPECT_FALSE(toggle->isOn());
}

TEST_F(Controls, SliderFollowsTheDragAndMovesItsFill) {
    auto* sliderObject = MakeBox("Volume", canvas, {0, 0}, {400, 40});
    auto* fillArea = MakeBox("FillArea", sliderObject, {}, {}, false);
    // The fill area takes the slider's full size, so the fill's width can be compared directly
    // with the 400-wide track.
    fillArea->GetComponent<RectTransform>()->Stretch();
    auto* fill = MakeBox("Fill", fillArea, {}, {});
    auto* slider = sliderObject->AddComponent<Slider>();
    slider->fillRect = fill->GetComponent<RectTransform>();
    slider->minValue = 0;
    slider->maxValue = 10;
    std::vector<float> changes;
    slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });

    const Vector2 center = CenterOf(sliderObject);  // the track runs from x - 200 to x + 200
    // 100 units from the left end of a 400-unit track is a quarter of the way, and a quarter of
    // 0..10 is 2.5. The value jumps on touch, before any drag.
    input->FeedFingerDown(1, center.x - 100, center.y);
    engine.RunFrames(1);
    EXPECT_NEAR(slider->value(), 2.5f, 1e-4f);
    input->FeedFingerMove(1, center.x + 100, center.y + 300);  // off the track vertically: still dragging
    engine.RunFrames(1);
    EXPECT_NEAR(slider->value(), 7.5f, 1e-4f);
    // Far past the right end, so the value stops at the maximum of 10.
    input->FeedFingerMove(1, center.x + 900, center.y);
    input->FeedFingerUp(1, center.x + 900, center.y);
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(slider->value(), 10.0f);
    // One change each for the press and the two moves; the release is at the last move's position,
    // leaves the value alone and so raises no event.
    EXPECT_EQ(changes.size(), 3u);
    ui->Layout();
    EXPECT_NEAR(fill->GetComponent<RectTransform>()->screenRect().width, 400, 1e-2f);

    // 5 is the middle of 0..10, so the fill covers half of 400; the picture is updated although no
    // listener is called.
    slider->SetValueWithoutNotify(5);
    ui->Layout();
    EXPECT_NEAR(fill->GetComponent<RectTransform>()->screenRect().width, 200, 1e-2f);
    EXPECT_EQ(changes.size(), 3u);
    slider->SetValue(-3);  // clamped
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    // Listeners receive the clamped value, 0, not the -3 that was asked for.
    EXPECT_EQ(changes.back(), 0.0f);

    // Whole numbers and a reversed direction.
    slider->wholeNumbers = true;
    slider->direction = engine::ui::SliderDirection::RightToLeft;
    // The right end is at +200, so this is 90 / 400 = 0.225 from the start. That gives 2.25 on
    // 0..10, which whole numbers round to 2.
    input->FeedFingerDown(1, center.x + 110, center.y);  // 0.225 from the right end
    input->FeedFingerUp(1, center.x + 110, center.y);
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(slider->value(), 2.0f);

    // Not interactable: touches do not move it.
    slider->interactable = false;
    // The centre would give 5, so an unchanged 2 shows that the touch was ignored.
    input->FeedFingerDown(1, center.x, center.y);
    input->FeedFingerUp(1, center.x, center.y);
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(slider->value(), 2.0f);
}

TEST_F(Controls, CancelledFingerDoesNotClick) {
    auto* buttonObject = MakeBox("Button", canvas, {0, 0}, {300, 120});
    auto* button = buttonObject->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    const Vector2 at = CenterOf(buttonObject);
    input->FeedFingerDown(1, at.x, at.y);
    engine.RunFrames(1);
    // The frame before this has already delivered the press, so cancelling has to release a button
    // that is being held.
    input->CancelAll();
    // The release arrives for a finger that is no longer tracked; it must neither click nor bring
    // the finger back.
    input->FeedFingerUp(1, at.x, at.y);
    engine.RunFrames(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->isPressed());
    EXPECT_TRUE(input->fingers().empty());
}

}  // namespace
