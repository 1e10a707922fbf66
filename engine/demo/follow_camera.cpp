// Camera following: frame-rate independent easing towards the offset point, then the look-at.
#include "engine/demo/follow_camera.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace engine {

Vector3 FollowCamera::DesiredPosition() const {
    const GameObject* t = target.Get();
    return t ? t->transform().position() + offset : transform().position();
}

// Call it after the position is set, because the look direction depends on where the camera
// stands.
void FollowCamera::Look() {
    if (const GameObject* t = target.Get()) transform().LookAt(t->transform().position() + lookOffset);
}

void FollowCamera::Snap() {
    transform().SetPosition(DesiredPosition());
    Look();
}

void FollowCamera::Start() {
    if (snapOnStart) Snap();
}

void FollowCamera::LateUpdate() {
    if (!target) return;
    const Vector3 desired = DesiredPosition();
    if (sharpness <= 0) {
        transform().SetPosition(desired);
    } else {
        // At sharpness 6 and 60 frames a second, t is 1 - e^(-0.1), about 0.095 of the remaining
        // way. It stays below 1 however long the frame, so the unclamped lerp cannot overshoot the
        // desired point.
        const float t = 1.0f - std::exp(-sharpness * engine().time().delta);
        transform().SetPosition(Vector3::LerpUnclamped(transform().position(), desired, t));
    }
    Look();
}

}  // namespace engine
