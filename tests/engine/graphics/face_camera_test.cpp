// Objects that keep facing the main camera while their parents turn.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/face_camera.h"

namespace {

using engine::Vector3;

// Turns a parent through several yaws and checks after each engine frame that its children still
// line up with the camera. The camera is pitched and yawed, so a child that merely kept its world
// rotation would fail. The last part removes the camera and calls Apply directly.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(FaceCamera, FollowsTheCameraWhateverTheParentDoes) {
    engine::Engine e;
    engine::GameObject* cam = e.activeScene().CreateObject("Camera");
    cam->AddComponent<engine::Camera>();
    cam->transform().SetPosition({0, 10, -10});
    cam->transform().SetEulerAngles({45, 20, 0});

    engine::GameObject* owner = e.activeScene().CreateObject("Owner");
    engine::GameObject* bar = e.activeScene().CreateObject("Bar", owner);
    bar->transform().SetLocalPosition({0, 2, 0});
    auto* face = bar->AddComponent<engine::FaceCamera>();
    engine::GameObject* back = e.activeScene().CreateObject("Back", owner);
    // Flipped, the object looks against the camera's forward, so only the sign differs in the
    // check.
    back->AddComponent<engine::FaceCamera>()->flip = true;

    for (float yaw : {0.0f, 90.0f, 200.0f, 333.0f}) {
        owner->transform().SetEulerAngles({0, yaw, 0});
        e.Frame(1.0f / 60.0f);
        ExpectNear(bar->transform().forward(), cam->transform().forward());
        ExpectNear(bar->transform().up(), cam->transform().up());
        ExpectNear(back->transform().forward(), cam->transform().forward() * -1.0f);
    }
    // Without a camera it leaves the rotation alone.
    cam->SetActive(false);
    owner->transform().SetEulerAngles({0, 10, 0});
    // Read after the owner's turn, when the child no longer matches the camera, so an Apply that
    // still used the old camera would show.
    const Vector3 before = bar->transform().forward();
    face->Apply();
    ExpectNear(bar->transform().forward(), before);
}

}  // namespace
