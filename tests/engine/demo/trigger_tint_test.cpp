// The demo's ring zone: its pad and ring light up while the walker stands inside, and go back when it
// walks out or its collider is switched off inside.
#include <gtest/gtest.h>

#include "engine/demo/trigger_tint.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/projector.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/capsule_collider.h"
#include "tests/engine/demo/demo_fixture.h"

namespace {

using engine::Color;
using engine::Vector3;

class Zone : public demo_test::DemoScene {
  protected:
    void SetUp() override {
        DemoScene::SetUp();
        tint = &Get<engine::TriggerTint>("Zone");
        pad = &Get<engine::MeshRenderer>("Zone/Pad");
        ring = &Get<engine::Projector>("Zone");
        walker = &Find("Player");
        idlePad = pad->material.color;
        idleRing = ring->color;
    }
    // Steers towards a world point with the stick until `done` holds (at most `seconds`).
    template <class Fn>
    bool WalkTowards(Vector3 point, Fn&& done, double seconds = 4) {
        const Vector3 d = point - walker->transform().position();
        const engine::Vector2 stick = engine::Vector2(d.x, d.z) * (1.0f / std::hypot(d.x, d.z));
        input->FeedStick(stick);
        const bool held = RunUntil(done, seconds);
        input->FeedStick({0, 0});
        engine.RunFrames(1);
        return held;
    }

    engine::TriggerTint* tint = nullptr;
    engine::MeshRenderer* pad = nullptr;
    engine::Projector* ring = nullptr;
    engine::GameObject* walker = nullptr;
    Color idlePad, idleRing;
};

TEST_F(Zone, LightsUpWhileTheWalkerStandsInsideAndGoesBackWhenItLeaves) {
    ASSERT_FALSE(tint->occupied());
    ASSERT_NE(idlePad, tint->occupiedColor);
    const Vector3 centre = Find("Zone").transform().position();

    ASSERT_TRUE(WalkTowards(centre, [&] { return tint->occupied(); }));
    EXPECT_EQ(pad->material.color, tint->occupiedColor);
    EXPECT_EQ(ring->color, tint->ringOccupiedColor);
    // The box is 3.2 m wide and the capsule 0.4 m in radius: it enters about 2 m from the middle.
    Vector3 offset = walker->transform().position() - centre;
    offset.y = 0;
    EXPECT_LT(offset.Magnitude(), 2.0f * 1.42f + 0.2f);
    EXPECT_GT(offset.Magnitude(), 1.5f);

    // Across the middle it stays lit.
    input->Play(engine::input::ScriptedInput().StickFor(
        0, engine::Vector2(offset.x, offset.z).Normalized() * -1.0f, 0.4));
    engine.RunFor(0.5);
    EXPECT_TRUE(tint->occupied());
    EXPECT_EQ(tint->occupantCount(), 1u);

    // Out the far side: back to the colours it had.
    const Vector3 away = walker->transform().position() + (walker->transform().position() - centre) * 10.0f;
    ASSERT_TRUE(WalkTowards(away, [&] { return !tint->occupied(); }));
    EXPECT_EQ(pad->material.color, idlePad);
    EXPECT_EQ(ring->color, idleRing);
}

TEST_F(Zone, OtherObjectsDoNotCountAndAColliderSwitchedOffInsideStopsCounting) {
    const Vector3 centre = Find("Zone").transform().position();
    // An agent-sized untagged body parked in the zone changes nothing.
    walker->SetTag("Untagged");
    ASSERT_FALSE(WalkTowards(
        centre, [&] { return tint->occupied(); }, 1.5));
    EXPECT_EQ(pad->material.color, idlePad);

    walker->SetTag("Player");
    walker->transform().SetPosition(centre + Vector3(3.5f, 0.8f, 0));
    engine.RunFor(0.1);
    ASSERT_TRUE(WalkTowards(centre, [&] { return tint->occupied(); }));
    // Switched off inside: physics sends no exit, the zone notices at the next fixed step.
    walker->GetComponent<engine::CapsuleCollider>()->SetEnabled(false);
    engine.RunFor(0.05);
    EXPECT_FALSE(tint->occupied());
    EXPECT_EQ(pad->material.color, idlePad);
    EXPECT_EQ(ring->color, idleRing);
    // On again, still inside: it counts again.
    walker->GetComponent<engine::CapsuleCollider>()->SetEnabled(true);
    engine.RunFor(0.05);
    EXPECT_TRUE(tint->occupied());
    EXPECT_EQ(pad->material.color, tint->occupiedColor);
}

}  // namespace
