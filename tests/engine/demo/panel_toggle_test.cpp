// The demo's info button: a click fades the panel in over time with a click sound, the next fades it out;
// a hidden panel lets taps through to the ground.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/silent_audio_backend.h"
#include "engine/demo/click_to_move_agents.h"
#include "engine/demo/panel_toggle.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/demo/demo_fixture.h"

namespace {

using engine::Vector2;

// Drives the demo's real scene: taps are fed through the scripted input, the engine is stepped,
// and the tests read what the PanelToggle did to the panel's CanvasGroup. SetUp must find the
// button, the group and the silent audio backend first, because the tests use those pointers
// unchecked. The backend stands in for a speaker and lets plays be counted. ClickAndWatch joins
// both halves of a test: it clicks once, then samples the alpha after each frame.
class InfoPanel : public demo_test::DemoScene {
  protected:
    void SetUp() override {
        DemoScene::SetUp();
        toggle = &Get<engine::PanelToggle>("Hud/PanelButton");
        group = &Get<engine::ui::CanvasGroup>("Hud/InfoPanel");
        audio = engine::AudioSystem::Of(engine).silentBackend();
        ASSERT_NE(audio, nullptr);
        // The tap position is looked up from the laid-out button, so the tests keep working when
        // the button is moved in the scene.
        const auto center = engine::ui::UiSystem::Find(engine)->ScreenCenterOf(Find("Hud/PanelButton"));
        ASSERT_TRUE(center);
        button = *center;
    }
    // Clicks the button through the input path and records the panel's alpha each frame for `seconds`.
    std::vector<float> ClickAndWatch(double seconds) {
        input->Play(engine::input::ScriptedInput().Tap(0, button, 1, 0.02));
        std::vector<float> alphas;
        // One frame is stepped per sample, so 0.6 s gives 36 values and 0.5 s gives 30.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            engine.RunFrames(1);
            alphas.push_back(group->alpha);
        }
        return alphas;
    }

    engine::PanelToggle* toggle = nullptr;
    engine::ui::CanvasGroup* group = nullptr;
    engine::SilentAudioBackend* audio = nullptr;
    Vector2 button;
};

TEST_F(InfoPanel, ClickFadesThePanelInAndOutWithAClick) {
    ASSERT_FALSE(toggle->visible());
    ASSERT_EQ(group->alpha, 0.0f);
    EXPECT_FALSE(group->blocksRaycasts);
    // Plays are compared as a difference from this count, so sounds made during scene start-up do
    // not matter.
    const int64_t playsBefore = audio->playCount();

    const std::vector<float> in = ClickAndWatch(0.6);
    EXPECT_TRUE(toggle->visible());
    EXPECT_EQ(audio->playCount() - playsBefore, 1) << "one click sound";
    int between = 0;
    for (size_t i = 1; i < in.size(); ++i) {
        EXPECT_GE(in[i], in[i - 1]) << "frame " << i;
        // Only values well away from both ends count. An even fade over 18 frames has about 16 of
        // them, while a jump has none.
        if (in[i] > 0.05f && in[i] < 0.95f) ++between;
    }
    // 0.3 s at 60 frames a second: a gradual fade, not a jump.
    EXPECT_GE(between, 10);
    EXPECT_EQ(in.back(), 1.0f);
    EXPECT_TRUE(group->blocksRaycasts);
    EXPECT_TRUE(group->interactable);

    const std::vector<float> out = ClickAndWatch(0.6);
    EXPECT_FALSE(toggle->visible());
    EXPECT_EQ(audio->playCount() - playsBefore, 2);
    for (size_t i = 1; i < out.size(); ++i) EXPECT_LE(out[i], out[i - 1]) << "frame " << i;
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_FALSE(group->blocksRaycasts);
}

TEST_F(InfoPanel, ClickSoundIsTheButtonsOneShotAndTheFadeRunsWhilePaused) {
    // With the scale at zero, scaled time stands still, so a fade driven by it would never finish.
    engine.time().scale = 0;
    input->Play(engine::input::ScriptedInput().Tap(0, button, 1, 0.02));
    engine.RunFrames(3);
    auto* source = Find("Hud/PanelButton").GetComponent<engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->oneShotCount(), 1);
    EXPECT_EQ(audio->CountPlaying("click"), 1);
    // Longer than the 0.3 s fade, so the alpha must have reached its end value.
    engine.RunFor(0.5);
    EXPECT_EQ(group->alpha, 1.0f) << "the fade runs on real time";
}

TEST_F(InfoPanel, AHiddenPanelLetsTapsThroughAndAShownOneCatchesThem) {
    auto& taps = Get<engine::ClickToMoveAgents>("Agents");
    // The panel's middle, where the ground shows through while it is hidden.
    const auto panelCenter = engine::ui::UiSystem::Find(engine)->ScreenCenterOf(Find("Hud/InfoPanel"));
    ASSERT_TRUE(panelCenter);
    input->Play(engine::input::ScriptedInput().Tap(0, *panelCenter));
    engine.RunFor(0.2);
    EXPECT_EQ(taps.tapCount(), 1);

    // Run only to show the panel; the recorded alphas are not needed here.
    ClickAndWatch(0.5);
    ASSERT_EQ(group->alpha, 1.0f);
    input->Play(engine::input::ScriptedInput().Tap(0, *panelCenter));
    engine.RunFor(0.2);
    EXPECT_EQ(taps.tapCount(), 1) << "the shown panel took the touch";
}

}  // namespace
