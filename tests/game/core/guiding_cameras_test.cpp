// The small camera components on a real headless engine: the billboard, the keyboard mover and the
// minigame camera.
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "game/core/camera_tools.h"
#include "game/core/guiding_system.h"
#include "manager_fixture.h"

namespace tavrin::test {
namespace {

using engine::Vector3;

bool Near(Vector3 a, Vector3 b, float tol = 1e-3f) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

class CameraToolsTest : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        RegisterGuidingComponents();
        CamFollower::IsFinishedChaseCar() = {};
    }
    void TearDown() override {
        CamFollower::IsFinishedChaseCar() = {};
        ManagerTest::TearDown();
    }
};

TEST_F(CameraToolsTest, TheBillboardFacesTheWayTheMainCameraLooks) {
    engine::Scene& scene = engine_->activeScene();
    engine::GameObject* board = scene.CreateObject("Board");
    board->transform().SetPosition({3, 1, 4});
    auto* billboard = board->AddComponent<LookAtCamera>();
    // No camera yet: the board keeps its pose.
    Run(0.05);
    EXPECT_TRUE(Near(board->transform().forward(), {0, 0, 1}));

    engine::GameObject* cameraObject = scene.CreateObject("Camera");
    cameraObject->AddComponent<engine::Camera>();
    cameraObject->transform().SetPosition({0, 10, -8});
    cameraObject->transform().LookAt({0, 0, 0});
    Run(0.05);
    EXPECT_TRUE(Near(board->transform().forward(), cameraObject->transform().forward()));
    EXPECT_TRUE(Near(board->transform().up(), cameraObject->transform().up()));
    // Its place does not change, only its turn.
    EXPECT_TRUE(Near(board->transform().position(), {3, 1, 4}));

    cameraObject->transform().SetEulerAngles({0, 90, 0});
    billboard->Face();
    EXPECT_TRUE(Near(board->transform().forward(), {1, 0, 0}));
}

TEST_F(CameraToolsTest, TheArrowKeysMoveTheCameraInWorldAxes) {
    engine::GameObject* cam = engine_->activeScene().CreateObject("DebugCamera");
    cam->transform().SetEulerAngles({40, 90, 0});  // its own heading does not matter
    cam->AddComponent<CameraController>()->movementspeed = 4;
    struct Case {
        const char* keys[2];
        Vector3 perSecond;
    };
    const Case cases[] = {
        {{"Left", nullptr}, {-4, 0, 0}}, {{"Right", nullptr}, {4, 0, 0}}, {{"Up", nullptr}, {0, 0, 4}},
        {{"Down", nullptr}, {0, 0, -4}}, {{"Left", "Right"}, {-4, 0, 0}}, {{"Down", "Up"}, {0, 0, -4}},
        {{"Right", "Up"}, {4, 0, 4}},    {{nullptr, nullptr}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys[0] ? c.keys[0] : "none");
        cam->transform().SetPosition({0, 5, 0});
        for (const char* key : c.keys)
            if (key) input_->FeedKey(key, true);
        const double t0 = engine_->time().time;
        Run(0.5);
        const float moved = static_cast<float>(engine_->time().time - t0);
        for (const char* key : c.keys)
            if (key) input_->FeedKey(key, false);
        Run(0.05);
        // The first frame's input phase sees the keys before the mover runs, so every frame moved.
        EXPECT_TRUE(Near(cam->transform().position(), Vector3{0, 5, 0} + c.perSecond * moved, 0.02f));
    }
}

TEST_F(CameraToolsTest, TheMinigameCameraEasesSidewaysAndKeepsDepthWhileTheChaseRuns) {
    engine::Scene& scene = engine_->activeScene();
    scene.BeginBuild();
    engine::GameObject* car = scene.CreateObject("Car");
    car->transform().SetPosition({10, 0, 20});
    engine::GameObject* cam = scene.CreateObject("ChaseCamera");
    cam->transform().SetPosition({0, 7, 0});
    auto* animator = cam->AddComponent<engine::Animator>();
    auto* follower = cam->AddComponent<CamFollower>();
    follower->target = engine::Ref<engine::GameObject>(car);
    follower->Offsite = -6;
    scene.EndBuild();
    for (const char* name : {"1", "-1"})
        animator->AddParameter({name, engine::AnimatorParameterType::Trigger});
    Run(0.01);  // Awake and Start: the animator and the height are taken

    EXPECT_EQ(follower->ani.Get(), animator);
    EXPECT_FLOAT_EQ(follower->height, 7);
    // Step by step: 8.5 % of the sideways distance, the depth on the car.
    follower->hLerp = {0, 0, 0};
    follower->Follow();
    EXPECT_TRUE(Near(follower->hLerp, {0.85f, 0, 1.7f}));
    EXPECT_TRUE(Near(cam->transform().position(), {0.85f, 7, 14}));
    follower->Follow();
    EXPECT_NEAR(follower->hLerp.x, 0.85f + (10 - 0.85f) * 0.085f, 1e-4f);

    // A finished chase freezes the depth; the sideways ease goes on.
    CamFollower::IsFinishedChaseCar() = [car](engine::GameObject& t) { return &t == car; };
    car->transform().SetPosition({10, 0, 40});
    follower->Follow();
    EXPECT_FLOAT_EQ(follower->vLerp.z, 20);
    EXPECT_FLOAT_EQ(cam->transform().position().z, 14);

    // Slide fires the trigger named after a new direction only.
    follower->Slide(1);
    EXPECT_TRUE(animator->GetBool("1"));
    animator->ResetTrigger("1");
    follower->Slide(1);
    EXPECT_FALSE(animator->GetBool("1"));
    follower->Slide(-1);
    EXPECT_TRUE(animator->GetBool("-1"));
    EXPECT_EQ(follower->d, -1);

    // Without a target the camera stands still.
    follower->target.Reset();
    const Vector3 before = cam->transform().position();
    Run(0.1);
    EXPECT_TRUE(Near(cam->transform().position(), before));
}

}  // namespace
}  // namespace tavrin::test
