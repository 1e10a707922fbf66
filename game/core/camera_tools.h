// Small camera helpers: a billboard that faces the main camera, a keyboard camera mover for debugging
// and the side-scrolling camera of the chase minigame.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"

namespace engine {
class Animator;
class GameObject;
}  // namespace engine

namespace tavrin {

// Every frame (late, after the camera moved) turns the object to face the way the main camera faces:
// looks at its own position + the camera's forward, with the camera's up. Nothing without a camera.
class LookAtCamera : public engine::Component {
    ENGINE_COMPONENT(LookAtCamera)

  public:
    void LateUpdate() override;
    // One turn (what LateUpdate runs).
    void Face();
};

// A debug mover: the arrow keys move the object along the world x axis (Left -1, Right +1; left wins)
// and z axis (Down -1, Up +1; down wins) by frame time x movementspeed.
class CameraController : public engine::Component {
    ENGINE_COMPONENT(CameraController)

  public:
    float movementspeed = 5;

    void VisitFields(engine::FieldVisitor& v) override;
    void Update() override;
};

// The minigame camera: eases sideways after its target (8.5 % of the way per frame into hLerp) and
// keeps its depth on the target (vLerp) while the chase runs; stands at (hLerp.x, height, vLerp.z +
// Offsite). Slide(dir) fires the animator trigger named after a new direction ("1", "-1").
class CamFollower : public engine::Component {
    ENGINE_COMPONENT(CamFollower)

  public:
    // ---- Fields, in declaration order ----
    engine::Ref<engine::GameObject> target;
    float height = 0;   // taken from the camera's own height at Start
    float Offsite = 0;  // offset along z
    engine::Vector3 hLerp{};
    engine::Vector3 vLerp{};
    engine::Ref<engine::Animator> ani;  // taken from the object at Awake
    int32_t d = 0;                      // the last slide direction

    void VisitFields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void Update() override;

    // One frame of the follow (what Update runs); nothing without a target.
    void Follow();
    void Slide(int32_t dir);

    // The chase's say on the target: true for a police car whose chase has finished, which freezes the
    // camera's depth. Empty (no minigame in the scene): every target keeps updating vLerp.
    static std::function<bool(engine::GameObject& target)>& IsFinishedChaseCar();
};

// Registers LookAtCamera, CameraController and CamFollower.
void RegisterCameraToolComponents();

}  // namespace tavrin
