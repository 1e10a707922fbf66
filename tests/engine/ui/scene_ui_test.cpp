// A user interface built from a scene file: every field through its declared list, references resolved.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/json_scene_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_components.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace engine::ui;
using tavrin::test::UiFixture;

// Loads a whole interface from JSON text, checks that the fields and references arrived in the
// components, then touches it and inspects what it draws. Control runs in one line: register the
// component types, prepare the text, build it into a fresh scene, run a frame, then read, tap and
// draw. The later steps rest on the earlier ones, since the taps change the toggle and slider
// whose loaded values are checked first. UiFixture supplies the engine, the UI and input systems
// and a screen of 1080 x 1920, on which the expected coordinates depend.
class SceneUi : public UiFixture {};

TEST_F(SceneUi, HudFromJsonLaysOutAndReacts) {
    // The JSON names its components by type string, so the types are registered before the text is
    // prepared.
    RegisterUiComponents();
    // Nothing is written to this folder: the loader gets a root, but the scene text is passed to
    // PrepareText directly. Declared first, the folder outlives the loader.
    tavrin::test::TempDir dir;
    engine::JsonSceneLoader loader(dir.Path());
    const char* text = R"({"name": "Hud", "objects": [
      {"name": "Hud", "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "fields": {"sortingOrder": 2, "matchWidthOrHeight": 0}}],
       "children": [
        {"name": "Settings", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-100, -100]}},
          {"type": "CanvasGroup", "fields": {"alpha": 0.5}},
          {"type": "Image", "fields": {"sprite": "rounded", "color": "#203040"}}],
         "children": [
          {"name": "Music", "components": [
            {"type": "RectTransform", "fields": {"anchoredPosition": [0, 300], "sizeDelta": [120, 120]}},
            {"type": "Image"},
            {"type": "Toggle", "fields": {"isOn": false, "graphic": "Hud/Settings/Music/Check:Image"}}],
           "children": [
            {"name": "Check", "components": [
              {"type": "RectTransform", "fields": {"sizeDelta": [80, 80]}},
              {"type": "Image", "fields": {"sprite": "circle", "raycastTarget": false}}]}]},
          {"name": "Volume", "components": [
            {"type": "RectTransform", "fields": {"sizeDelta": [600, 40]}},
            {"type": "Image"},
            {"type": "Slider", "fields": {"maxValue": 100, "value": 25, "wholeNumbers": true,
                                          "fillRect": "Hud/Settings/Volume/Fill"}}],
           "children": [
            {"name": "Fill", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [0, 0]}}, {"type": "Image"}]}]},
          {"name": "Close", "components": [
            {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
                                                 "anchoredPosition": [0, 40], "sizeDelta": [300, 100]}},
            {"type": "Image", "fields": {"fillMethod": 2, "fillAmount": 0.5, "fillOrigin": 2}},
            {"type": "Button", "fields": {"interactable": true, "pressedColor": [0.5, 0.5, 0.5, 1],
                                          "targetGraphic": "Hud/Settings/Close/Label"}}],
           "children": [
            {"name": "Label", "components": [
              {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
              {"type": "Text", "fields": {"text": "<color=yellow>关闭</color>", "fontSize": 48, "alignment": 4,
                                          "color": "#FFCC00"}}]}]}]},
        {"name": "Joystick", "components": [{"type": "RectTransform"}, {"type": "JoystickView", "fields": {"radius": 100}}]}]}
    ]})";
    std::string error;
    auto prepared = loader.PrepareText("Hud", text, error);
    ASSERT_TRUE(prepared) << error;
    // The scene is built into a reset active scene, which is also the one the engine steps in
    // RunFrames.
    engine::Scene& hud = engine.ResetActiveScene("Hud");
    hud.BeginBuild();
    ASSERT_TRUE(loader.Build(hud, prepared, error)) << error;
    hud.EndBuild();
    engine.RunFrames(1);

    auto* toggle = hud.Find("Hud/Settings/Music")->GetComponent<Toggle>();
    auto* check = hud.Find("Hud/Settings/Music/Check")->GetComponent<Image>();
    // These pointers are checked before use, so a failed lookup ends the test here and not in a
    // crash below.
    ASSERT_TRUE(toggle && check);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(check->enabled());  // the scene's state applied to the check mark
    auto* slider = hud.Find("Hud/Settings/Volume")->GetComponent<Slider>();
    EXPECT_EQ(slider->value(), 25.0f);
    // The reference is a path to an object written further down in the JSON than the slider.
    // Without a ":Type" suffix it resolves to the component that suits the field, here the
    // RectTransform and for the button's targetGraphic the Text.
    EXPECT_EQ(slider->fillRect.Get(), hud.Find("Hud/Settings/Volume/Fill")->GetComponent<RectTransform>());
    auto* label = hud.Find("Hud/Settings/Close/Label")->GetComponent<Text>();
    // Enum fields are given as plain numbers in the JSON: alignment 4 arrives as MiddleCenter, and
    // fillMethod 2 below as Radial360.
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    auto* button = hud.Find("Hud/Settings/Close")->GetComponent<Button>();
    EXPECT_EQ(button->targetGraphic.Get(), label);
    EXPECT_EQ(hud.Find("Hud/Settings/Close")->GetComponent<Image>()->fillMethod, FillMethod::Radial360);
    // The radius is read from the input system, not from the JoystickView, so this shows that the
    // view hands its setting on.
    EXPECT_EQ(input->joystick().radius, 100.0f);

    // Layout: the close button sits 40 units above the bottom of the inset panel (50 from the screen edge).
    const auto closeRect = hud.Find("Hud/Settings/Close")->GetComponent<RectTransform>()->screenRect();
    // The panel is stretched over the screen and 100 units smaller each way, so its bottom edge
    // lies at 50. The button's anchor and pivot are both at the bottom, which adds its offset of
    // 40 directly: 50 + 40 = 90.
    EXPECT_NEAR(closeRect.y, 90, 1e-2f);
    EXPECT_NEAR(closeRect.width, 300, 1e-2f);

    // Touches: the toggle flips, the slider follows, the button clicks.
    int closed = 0;
    button->onClick.AddListener([&] { ++closed; });
    // Tap feeds finger down and finger up before it runs one frame, so the press and the release
    // are both handled within that frame.
    Tap(ui->ScreenCenterOf(*toggle->gameObject().parent()->FindChild("Music")).value());
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(check->enabled());
    // The slider is 600 wide and centred on the screen, so it spans -300 to 300. A touch at 150 is
    // (150 + 300) / 600 = 0.75 of the way, which is 75 on the scale to 100.
    Tap(FromCenter(150, 0));
    EXPECT_EQ(slider->value(), 75.0f);
    // The label stretches over the whole button, and a touch in the middle still reaches the
    // button's click.
    Tap(closeRect.center());
    EXPECT_EQ(closed, 1);

    // Drawing: the label's glyphs take the rich-text colour, the panel the group's half alpha.
    const UiDrawList& list = ui->BuildDrawList();
    EXPECT_EQ(label->lastGlyphCount(), 2u);
    EXPECT_FALSE(list.vertices.empty());
    // The first vertices are those of the panel, the first image in the tree. Its colour is
    // opaque, so the group's alpha alone counts: 0.5 x 255 = 127.5, rounded to 128.
    EXPECT_EQ(list.vertices[0].a, 128);
    EXPECT_EQ(list.commands.size(), 1u);
}

}  // namespace
