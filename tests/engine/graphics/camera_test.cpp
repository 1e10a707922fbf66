// Camera projections: known screen positions, round trips between screen and world, rays, the main camera.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/graphics/camera.h"

namespace {

using engine::Camera;
using engine::CameraProjection;
using engine::Engine;
using engine::Vector2;
using engine::Vector3;

// Checks the camera's mapping between world and screen against hand-computed points, then against
// itself by round trips and rays, and last the choice of the main camera. Each test owns an Engine
// and makes its cameras here, in the active scene, with a fixed 540 by 960 target, so the centre
// is at (270, 480) and the aspect is 0.5625. The camera belongs to its scene object, so the
// returned pointer is valid only while that object and its engine live.
Camera* MakeCamera(Engine& e, Vector3 position, Vector3 euler) {
    auto* object = e.activeScene().CreateObject("Camera");
    object->transform().SetPosition(position);
    object->transform().SetEulerAngles(euler);
    auto* camera = object->AddComponent<Camera>();
    camera->SetTargetSize(540, 960);
    return camera;
}

// Compares each axis on its own, so a failure shows which coordinate is off, with the label naming
// the case.
void ExpectNear(Vector3 a, Vector3 b, float eps, const char* what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

TEST(CameraProjection, KnownPointsLandWhereExpected) {
    Engine e;
    Camera* cam = MakeCamera(e, {0, 0, -10}, {0, 0, 0});
    cam->fieldOfView = 60;
    // Half of the 60 degree field is 30, so the half height is tan(30) * 10, about 5.77 m, and the
    // half width is 5.77 * 0.5625, about 3.25 m.
    const float top = std::tan(30.0f * engine::mathf::kDeg2Rad) * 10.0f;  // half height at 10 m
    const float right = top * 540.0f / 960.0f;
    struct Case {
        const char* what;
        CameraProjection projection;
        Vector3 world;
        Vector3 screen;
    };
    // Screen z is the distance along the view from the camera at z = -10, so a point at z = 10 has
    // 20. At that doubled distance the same x covers half the offset: 270 + 270 / 2 = 405. The
    // orthographic rows rest on the default half height of 5, which makes the half width 2.8125 at
    // every depth.
    const Case cases[] = {
        {"centre", CameraProjection::Perspective, {0, 0, 0}, {270, 480, 10}},
        {"top edge", CameraProjection::Perspective, {0, top, 0}, {270, 960, 10}},
        {"right edge (+X is right)", CameraProjection::Perspective, {right, 0, 0}, {540, 480, 10}},
        {"farther is closer to the centre", CameraProjection::Perspective, {right, 0, 10}, {405, 480, 20}},
        {"ortho top", CameraProjection::Orthographic, {0, 5, 0}, {270, 960, 10}},
        {"ortho right ignores depth", CameraProjection::Orthographic, {5 * 0.5625f, 0, 30}, {540, 480, 40}},
    };
    for (const auto& c : cases) {
        cam->projection = c.projection;
        ExpectNear(cam->WorldToScreenPoint(c.world), c.screen, 0.05f, c.what);
    }
}

TEST(CameraProjection, ScreenAndWorldRoundTripThroughAnyViewport) {
    Engine e;
    Camera* cam = MakeCamera(e, {3, 12, -9}, {50, 20, 0});
    const Vector3 points[] = {{0, 0, 0}, {2, 1, 4}, {-5, 0.5f, 10}, {1, 3, -2}};
    for (auto projection : {CameraProjection::Perspective, CameraProjection::Orthographic}) {
        // The second position moves the half-size viewport off the corner, so an offset left out
        // in one direction of the mapping breaks the round trip.
        for (Vector2 viewportPosition : {Vector2{0, 0}, Vector2{0.25f, 0.5f}}) {
            cam->projection = projection;
            cam->viewportPosition = viewportPosition;
            cam->viewportSize = {0.5f, 0.5f};
            for (Vector3 p : points) {
                const Vector3 s = cam->WorldToScreenPoint(p);
                // The points must lie in front of the camera, and the depth in z is what lets
                // ScreenToWorldPoint find the one point on the pixel's ray.
                EXPECT_GT(s.z, 0.0f);
                ExpectNear(cam->ScreenToWorldPoint(s), p, 2e-3f, "round trip");
            }
        }
    }
}

TEST(CameraProjection, RaysPassThroughWhatProjectsThere) {
    Engine e;
    Camera* cam = MakeCamera(e, {0, 10, -10}, {45, 0, 0});
    for (auto projection : {CameraProjection::Perspective, CameraProjection::Orthographic}) {
        cam->projection = projection;
        for (Vector3 target : {Vector3{0, 0, 0}, Vector3{3, 0, 2}, Vector3{-4, 1, 6}}) {
            const Vector3 s = cam->WorldToScreenPoint(target);
            // Only x and y go in; the depth is dropped, so the target has to be found again along
            // the ray.
            const engine::Ray ray = cam->ScreenPointToRay({s.x, s.y});
            EXPECT_NEAR(ray.direction.Magnitude(), 1.0f, 1e-5f);
            // The origin is on the near plane, and the target lies on the ray.
            EXPECT_NEAR(Vector3::Dot(ray.origin - cam->transform().position(), cam->transform().forward()),
                        cam->nearClipPlane, 1e-3f);
            // The direction has unit length, so this dot product is the distance along the ray to
            // the point nearest the target.
            const float along = Vector3::Dot(target - ray.origin, ray.direction);
            ExpectNear(ray.GetPoint(along), target, 5e-3f, "target on the ray");
        }
        const engine::Ray centre = cam->ScreenPointToRay({270, 480});
        ExpectNear(centre.direction, cam->transform().forward(), 1e-4f, "centre ray looks forward");
    }
}

TEST(CameraProjection, MainCameraIsTheActiveOneWithTheHighestDepth) {
    Engine e;
    EXPECT_EQ(Camera::Main(e), nullptr);
    Camera* a = MakeCamera(e, {}, {});
    Camera* b = MakeCamera(e, {}, {});
    Camera* c = MakeCamera(e, {}, {});
    // Two cameras share depth 1, so that the tie is tested as soon as the deepest one is out.
    a->depth = 1;
    b->depth = 5;
    c->depth = 1;
    EXPECT_EQ(Camera::Main(e), b);
    EXPECT_EQ(Camera::Main(), b) << "through the current engine";
    b->SetEnabled(false);
    EXPECT_EQ(Camera::Main(e), a) << "the first of equal depths";
    // The object is switched off here rather than the component; either way the camera must drop
    // out of the choice.
    a->gameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(e), c);

    // A destroyed camera is gone once the destroy is carried out; the persistent scene's cameras count after the active
    // scene's among equals; another engine's cameras never count.
    Engine other;
    Camera* foreign = MakeCamera(other, {}, {});
    foreign->depth = 100;
    Camera* kept = MakeCamera(e, {}, {});
    kept->depth = 1;
    // Moves the object to the persistent scene, which puts its camera behind equals of the active
    // scene.
    e.DontDestroyOnLoad(&kept->gameObject());
    EXPECT_EQ(Camera::Main(e), c) << "equal depth: the active scene's first";
    e.activeScene().Destroy(&c->gameObject());
    // Carries out the pending destroy at once, without stepping a frame.
    e.activeScene().FlushDestroys();
    EXPECT_EQ(Camera::Main(e), kept);
    EXPECT_EQ(Camera::Main(other), foreign);
    b->SetEnabled(true);
    EXPECT_EQ(Camera::Main(e), b);
}

}  // namespace
