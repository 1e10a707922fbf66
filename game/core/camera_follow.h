// CameraFollow: the area camera, easing after its target at a fixed offset and looking at a point near it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"

namespace engine {
class Transform;
}

namespace tavrin {

// Stations retarget it and tween its offsets (the shop zooms onto itself); the game manager gives it
// the ship. The offsets are in world axes, so the view keeps its heading while the target turns.
//
// The camera lives in the hero's template but must not inherit his motion: at Awake it leaves its
// parent for the scene root (keeping its world pose) and remembers him as its owner; when that owner
// is destroyed the camera goes too, since the replacement hero brings his own.
class CameraFollow : public engine::Component {
    ENGINE_COMPONENT(CameraFollow)

  public:
    // ---- Fields, in declaration order ----
    engine::Ref<engine::GameObject> target;  // followed; empty or destroyed: the walking controller
    float smoothSpeed = 0.125f;              // fraction of the remaining distance covered per physics step
    engine::Vector3 offset{0, 13, -10.5f};   // from the target to the camera
    engine::Vector3 offsetOfTarget{0, 0.5f, 1.8f};  // from the target to the point looked at

    void VisitFields(engine::FieldVisitor& v) override;

    // Awake: leaves the parent for the scene root and becomes the game manager's cameraFollow.
    void Awake() override;
    // Start: jumps onto its place, so the first frame does not fly in from where the template put it.
    void Start() override;
    // FixedUpdate (every physics step): picks up the walking controller when it has no target, then
    // covers smoothSpeed (clamped to 0..1) of the way to target + offset and looks at target +
    // offsetOfTarget. The step length is not used.
    void FixedUpdate() override;
    // LateUpdate: destroys the camera once the hero it came with is gone.
    void LateUpdate() override;

    // One physics step of the follow (what FixedUpdate runs).
    void Step();
    // Moves straight to target + offset and looks at the look point; nothing without a target.
    void Snap();

    // The scene's camera follow: the game manager's cameraFollow, else the first one in the scene.
    static CameraFollow* Find();

  private:
    bool PickTarget();
    engine::Ref<engine::GameObject> owner_;  // the parent it left at Awake
    bool hadOwner_ = false;
};

// Registers CameraFollow and plugs it into the game manager's camera-target hook.
void RegisterCameraFollowComponents();

}  // namespace tavrin
