// The shipped Guide template on a real headless engine: its arrow models point where the system turns
// them, and its target trigger carries arrow 2's height.
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/core/guiding_system.h"
#include "tests/game/support/game_scene_fixture.h"

namespace tavrin::test {
namespace {

using engine::Vector3;

bool Near(Vector3 a, Vector3 b, float tol = 1e-3f) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

constexpr const char* kScene = R"({
  "name": "GuideCheck",
  "objects": [
    { "name": "Goal", "position": [10, 0, 0] },
    { "template": "Guide", "name": "Guide",
      "overrides": [ { "type": "GuidingSystem", "fields": { "actualTarget": "Goal" } } ] }
  ]
})";

class GuideTemplateTest : public GameSceneTest {};

TEST_F(GuideTemplateTest, TheArrowModelsPointAtTheTarget) {
    LaunchText("GuideCheck", kScene, 0.1);
    engine::Scene& scene = engine_->activeScene();
    engine::GameObject* guide = scene.Find("Guide");
    ASSERT_NE(guide, nullptr);
    auto* system = guide->GetComponent<GuidingSystem>();
    ASSERT_NE(system, nullptr);
    engine::GameObject* arrow1 = guide->FindChild("Arrow1");
    engine::GameObject* arrow2 = guide->FindChild("Arrow2");
    ASSERT_NE(arrow1, nullptr);
    ASSERT_NE(arrow2, nullptr);
    EXPECT_EQ(system->currentArrowCursor.Get(), arrow1);

    // Arrow 1 turned towards the goal (+x); its head lies ahead of it that way and its cone's tip
    // (the cone's up axis) points there too.
    const Vector3 toGoal = (Vector3{10, 0, 0} - arrow1->transform().position()).Normalized();
    EXPECT_TRUE(Near(arrow1->transform().forward(), toGoal));
    engine::GameObject* head1 = arrow1->FindChild("Head");
    ASSERT_NE(head1, nullptr);
    const Vector3 ahead = (head1->transform().position() - arrow1->transform().position()).Normalized();
    EXPECT_TRUE(Near(ahead, toGoal));
    EXPECT_TRUE(Near(head1->transform().up(), toGoal, 0.02f));

    // Arrow 2 over the goal at the trigger's height points its tip down at it.
    auto* target = guide->FindChild("Trigger")->GetComponent<GuidingSystemTarget>();
    ASSERT_NE(target, nullptr);
    EXPECT_GT(target->ArrowHeight(), 2.0f);
    system->EnableCursor(arrow2);
    RunReal(0.05);
    EXPECT_TRUE(Near(arrow2->transform().position(), {10, target->ArrowHeight(), 0}));
    engine::GameObject* head2 = arrow2->FindChild("Head");
    ASSERT_NE(head2, nullptr);
    EXPECT_TRUE(Near(head2->transform().up(), {0, -1, 0}, 0.02f));
    EXPECT_FALSE(log_.Contains("error"));
}

}  // namespace
}  // namespace tavrin::test
