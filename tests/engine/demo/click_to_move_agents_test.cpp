// The demo's tap to move: a tap on the ground sends the three agents there around the props; drags,
// holds and touches on the user interface send nobody.
#include <gtest/gtest.h>

#include "engine/demo/click_to_move_agents.h"
#include "engine/input/scripted_input.h"
#include "engine/nav/nav_agent.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/demo/demo_fixture.h"

namespace {

using engine::Vector2;
using engine::Vector3;

class TapToMove : public demo_test::DemoScene {
  protected:
    void SetUp() override {
        DemoScene::SetUp();
        taps = &Get<engine::ClickToMoveAgents>("Agents");
        ASSERT_EQ(taps->agents.size(), 3u);
        for (const auto& a : taps->agents) ASSERT_TRUE(a) << "every listed agent resolved";
    }
    engine::ClickToMoveAgents* taps = nullptr;
};

TEST_F(TapToMove, ATapOnTheGroundSendsTheAgentsThereAroundTheProps) {
    // Behind the rock and the crate stack as seen from where the agents stand.
    const Vector3 target{-4.0f, 0, -4.5f};
    const Vector2 screen = ScreenPointOf(target);
    ASSERT_FALSE(engine::ui::UiSystem::Find(engine)->IsPointerOverUi(screen));
    input->Play(engine::input::ScriptedInput().Tap(0, screen));
    engine.RunFor(0.2);

    ASSERT_EQ(taps->tapCount(), 1);
    ASSERT_TRUE(taps->lastTarget());
    EXPECT_LT(Vector3::Distance(*taps->lastTarget(), target), 0.05f) << "the ground point under the tap";
    engine::GameObject& marker = Find("TapMarker");
    EXPECT_TRUE(marker.activeSelf());
    EXPECT_LT(Vector3::Distance(marker.transform().position(), target), 0.05f);
    for (const auto& a : taps->agents) EXPECT_TRUE(a->hasPath()) << a->gameObject().name();
    EXPECT_EQ(Find("Player").transform().position(), Vector3(0, 0.8f, 0))
        << "a tap does not steer the walker";

    // They walk there: the first to the point, the others next to it, never through the props.
    const Vector3 rockCentre = Find("Props/RockA").transform().position();
    float closestToRock = 1e9f;
    ASSERT_TRUE(RunUntil(
        [&] {
            for (const auto& a : taps->agents) {
                Vector3 d = a->transform().position() - rockCentre;
                d.y = 0;
                closestToRock = std::min(closestToRock, d.Magnitude());
            }
            for (const auto& a : taps->agents)
                if (a->remainingDistance() > 0.3f) return false;
            return true;
        },
        8.0));
    const Vector3 first = taps->agents[0]->transform().position();
    EXPECT_LT(Vector3::Distance({first.x, 0, first.z}, target), 0.4f);
    for (const auto& a : taps->agents) {
        const Vector3 p = a->transform().position();
        EXPECT_LT(Vector3::Distance({p.x, 0, p.z}, target), taps->spacing + 0.5f) << a->gameObject().name();
    }
    EXPECT_GT(closestToRock, 0.5f) << "nobody walked through the rock";
}

TEST_F(TapToMove, DragsHoldsAndTouchesOnTheInterfaceSendNobody) {
    const Vector2 ground = ScreenPointOf({-4.0f, 0, -4.5f});
    const auto button = engine::ui::UiSystem::Find(engine)->ScreenCenterOf(Find("Hud/PanelButton"));
    ASSERT_TRUE(button);
    struct Case {
        const char* label;
        engine::input::ScriptedInput script;
    };
    const Case cases[] = {
        {"a drag (steering the joystick)",
         engine::input::ScriptedInput().Drag(0, 0, ground, ground + Vector2(0, 120), 0.2, 6)},
        {"a long hold", engine::input::ScriptedInput().Tap(0, ground, 0, 0.8)},
        {"a tap on the info button", engine::input::ScriptedInput().Tap(0, *button)},
        {"a tap on the top bar", engine::input::ScriptedInput().Tap(0, Vector2(270, 960 - 40))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        input->Play(c.script);
        engine.RunFor(1.0);
        EXPECT_EQ(taps->tapCount(), 0);
        for (const auto& a : taps->agents) EXPECT_FALSE(a->hasPath()) << a->gameObject().name();
        EXPECT_FALSE(Find("TapMarker").activeSelf());
    }
}

TEST_F(TapToMove, WithoutAGroundColliderUnderTheRayThePlaneGivesThePoint) {
    // Past the ground box's corner, the island's edge is still ground: the y = 0 plane answers.
    const Vector3 target{10.5f, 0, 4.0f};
    const auto point = taps->GroundPointAt(ScreenPointOf(target));
    ASSERT_TRUE(point);
    EXPECT_LT(Vector3::Distance(*point, target), 0.05f);
    // A point on the ground box hits the box's top face, also at y = 0.
    const auto onBox = taps->GroundPointAt(ScreenPointOf({1, 0, 2}));
    ASSERT_TRUE(onBox);
    EXPECT_LT(Vector3::Distance(*onBox, {1, 0, 2}), 0.05f);
}

}  // namespace
