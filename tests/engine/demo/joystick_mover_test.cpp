// The demo's walker: a scripted joystick moves it relative to the camera's heading, it turns to face
// its way, stays on the island, and the follow camera keeps up with it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/demo/follow_camera.h"
#include "engine/demo/joystick_mover.h"
#include "engine/input/scripted_input.h"
#include "tests/engine/demo/demo_fixture.h"

namespace {

using engine::Vector2;
using engine::Vector3;

class Walker : public demo_test::DemoScene {};

TEST_F(Walker, StickMovesRelativeToTheCameraHeadingAndTheCameraFollows) {
    struct Case {
        const char* label;
        Vector3 cameraOffset;  // from the walker to the camera
        Vector2 stick;
        Vector3 expectedDirection;  // of the walk, in the world
    };
    const Case cases[] = {
        {"camera behind, stick up: away from it", {0, 13, -10.5f}, {0, 1}, {0, 0, 1}},
        {"camera behind, stick right", {0, 13, -10.5f}, {1, 0}, {1, 0, 0}},
        {"camera on the right, stick up: towards -x", {10.5f, 13, 0}, {0, 1}, {-1, 0, 0}},
        {"camera in front, stick left: towards +x", {0, 13, 10.5f}, {-1, 0}, {1, 0, 0}},
    };
    engine::GameObject& walker = Find("Player");
    auto& mover = Get<engine::JoystickMover>("Player");
    auto& follow = Get<engine::FollowCamera>("MainCamera");
    // Looking straight at the walker, so that the camera's heading is exactly the offset's.
    follow.lookOffset = {0, 0.5f, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        walker.transform().SetPosition({0, 0.8f, 0});
        follow.offset = c.cameraOffset;
        follow.Snap();
        engine.RunFrames(2);
        const Vector3 start = walker.transform().position();
        const float walkedBefore = mover.distanceWalked();

        input->Play(engine::input::ScriptedInput().StickFor(0, c.stick, 0.5));
        engine.RunFor(0.5);
        const Vector3 moved = walker.transform().position() - start;
        // Half a second at 5 m/s, give or take the fixed steps on either side of the script's ends.
        EXPECT_NEAR(moved.Magnitude(), 2.5f, 0.25f);
        EXPECT_GT(Vector3::Dot(moved.Normalized(), c.expectedDirection), 0.99f);
        EXPECT_NEAR(moved.y, 0.0f, 1e-4f) << "walks on the level";
        EXPECT_NEAR(mover.distanceWalked() - walkedBefore, moved.Magnitude(), 1e-3f);
        EXPECT_GT(Vector3::Dot(walker.transform().forward(), c.expectedDirection), 0.99f) << "faces its way";

        // Let go: it stops, and the camera settles at its offset, looking at the walker.
        engine.RunFor(2.0);
        const Vector3 rest = walker.transform().position();
        engine.RunFor(0.5);
        EXPECT_LT(Vector3::Distance(walker.transform().position(), rest), 1e-4f);
        EXPECT_LT(Vector3::Distance(camera->transform().position(), rest + c.cameraOffset), 0.01f);
        const Vector3 toLook = (rest + follow.lookOffset - camera->transform().position()).Normalized();
        EXPECT_GT(Vector3::Dot(camera->transform().forward(), toLook), 0.9999f);
    }
}

TEST_F(Walker, CameraEasesAfterTheWalkerRatherThanJumping) {
    engine::GameObject& walker = Find("Player");
    auto& follow = Get<engine::FollowCamera>("MainCamera");
    const Vector3 offset = follow.offset;
    input->Play(engine::input::ScriptedInput().StickFor(0, {0, 1}, 1.0));
    engine.RunFor(1.0);
    // Moving, the camera trails behind its goal but not by more than the ground covered.
    const float lag =
        Vector3::Distance(camera->transform().position(), walker.transform().position() + offset);
    EXPECT_GT(lag, 0.2f);
    EXPECT_LT(lag, 2.0f);
    const float cameraZ = camera->transform().position().z;
    engine.RunFor(0.25);
    EXPECT_GT(camera->transform().position().z, cameraZ) << "still catching up after the walker stopped";
}

TEST_F(Walker, KeysSteerItAndTheIslandEdgeHoldsIt) {
    engine::GameObject& walker = Find("Player");
    const auto& mover = Get<engine::JoystickMover>("Player");
    input->Play(engine::input::ScriptedInput().Key(0, "D", true).Key(6, "D", false));
    engine.RunFor(6.5);
    const Vector3 p = walker.transform().position();
    EXPECT_GT(p.x, mover.boundsRadius - 0.01f) << "walked right up to the edge";
    EXPECT_NEAR(std::hypot(p.x - mover.boundsCenter.x, p.z - mover.boundsCenter.z), mover.boundsRadius,
                1e-3f);
}

}  // namespace
