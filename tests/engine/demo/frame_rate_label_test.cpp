// The demo HUD's frame-rate label counts frames over real time, so a paused game still reads its rate.
#include <gtest/gtest.h>

#include "engine/demo/frame_rate_label.h"
#include "engine/ui/text.h"
#include "tests/engine/demo/demo_fixture.h"

namespace {

class FrameRate : public demo_test::DemoScene {};

TEST_F(FrameRate, LabelShowsTheRateOfTheLastIntervalEvenWhilePaused) {
    auto& label = Get<engine::FrameRateLabel>("Hud/TopBar/Fps");
    auto& text = Get<engine::ui::Text>("Hud/TopBar/Fps");
    engine.time().scale = 0;
    engine.RunFor(0.6);
    EXPECT_NEAR(label.framesPerSecond(), 60.0f, 0.5f);
    EXPECT_EQ(text.text, "FPS 60");
    // Longer frames: 20 a second.
    for (int i = 0; i < 30; ++i) engine.Frame(0.05f);
    EXPECT_NEAR(label.framesPerSecond(), 20.0f, 0.5f);
    EXPECT_EQ(text.text, "FPS 20");
}

}  // namespace
