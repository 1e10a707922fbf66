// Keeps its object (usually the camera) at an offset from a target, easing after it, looking at it.
#pragma once

#include "engine/core/component.h"
#include "engine/math/vector.h"

namespace engine {

// The offset is in world axes, so the view keeps its heading while the target turns.
class FollowCamera : public Component {
    ENGINE_COMPONENT(FollowCamera)
  public:
    Ref<GameObject> target;
    Vector3 offset{0, 10, -9};    // from the target's position to the camera
    Vector3 lookOffset{0, 1, 0};  // from the target's position to the point looked at
    // How fast the camera closes in: the remaining distance shrinks by e^(-sharpness) each second.
    // 0 or less: it sticks to the target.
    float sharpness = 6.0f;
    bool snapOnStart = true;  // starts in place instead of flying in from where the scene put it

    void VisitFields(FieldVisitor& v) override {
        v("target", target);
        v("offset", offset);
        v("lookOffset", lookOffset);
        v("sharpness", sharpness);
        v("snapOnStart", snapOnStart);
    }

    // Start: jumps to the target when snapOnStart is set.
    void Start() override;
    // LateUpdate: after everything moved this frame, eases towards target + offset by the scaled delta.
    void LateUpdate() override;

    // Where the camera is heading for now (target + offset); its own position without a target.
    Vector3 DesiredPosition() const;
    // Moves straight to the desired position and looks at the target.
    void Snap();

  private:
    void Look();
};

}  // namespace engine
