// Joystick walking: the camera-relative direction, turning, bounds, and the kinematic body path.
#include "engine/demo/joystick_mover.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/graphics/camera.h"
#include "engine/input/input_system.h"
#include "engine/physics/rigidbody.h"

namespace engine {

void JoystickMover::VisitFields(FieldVisitor& v) {
    v("speed", speed);
    v("turnSpeed", turnSpeed);
    v("deadZone", deadZone);
    v("viewCamera", viewCamera);
    v("boundsCenter", boundsCenter);
    v("boundsRadius", boundsRadius);
}

// The result keeps the stick's length, so a half-pushed stick (0.5) walks at half of speed. A zero
// vector means no movement, and Step stops on it.
Vector3 JoystickMover::DesiredDirection() const {
    const input::InputSystem* input = input::InputSystem::Find(engine());
    if (!input) return {};
    const Vector2 stick = input->joystick().value();
    if (stick.Magnitude() < deadZone) return {};
    float yaw = 0;
    if (const Camera* cam = viewCamera ? viewCamera.Get() : Camera::Main(engine())) {
        // The yaw of the camera's forward, so a camera looking steeply down still gives a level heading.
        const Vector3 f = cam->transform().forward();
        // A camera looking straight up or down has no level forward to take a heading from; yaw
        // then stays 0 and pushing the stick up walks along +Z.
        if (f.x * f.x + f.z * f.z > 1e-8f) yaw = std::atan2(f.x, f.z) * mathf::kRad2Deg;
    }
    // Stick y becomes world Z before the turn: with a camera yaw of 90 degrees, stick (0, 1) walks
    // along +X.
    return Quaternion::Euler(0, yaw, 0) * Vector3(stick.x, 0, stick.y);
}

Rigidbody* JoystickMover::KinematicBody() const {
    Rigidbody* body = gameObject().GetComponent<Rigidbody>();
    return body && body->isActiveAndEnabled() && body->isKinematic ? body : nullptr;
}

// Works on the caller's copies and returns false, leaving them untouched, when there is nothing to
// do. The early return also ensures that LookRotation below gets a non-zero direction.
bool JoystickMover::Step(float dt, Vector3& position, Quaternion& rotation) {
    const Vector3 direction = DesiredDirection();
    if (direction.SqrMagnitude() <= 0 || dt <= 0) return false;
    Vector3 next = position + direction * (speed * dt);
    if (boundsRadius > 0) {
        Vector3 away = next - boundsCenter;
        // Bounds are a circle on the ground, so height is ignored and kept. With radius 5 around
        // the origin, a step to x = 6, z = 0 is pulled back to x = 5.
        away.y = 0;
        if (away.Magnitude() > boundsRadius) {
            const Vector3 clamped = away.Normalized() * boundsRadius;
            next = {boundsCenter.x + clamped.x, next.y, boundsCenter.z + clamped.z};
        }
    }
    // Measured after the clamp, so pushing straight out against the edge adds no distance.
    walked_ += Vector3::Distance(position, next);
    position = next;
    rotation = Quaternion::RotateTowards(rotation, Quaternion::LookRotation(direction), turnSpeed * dt);
    return true;
}

void JoystickMover::Update() {
    Vector3 position = transform().position();
    Quaternion rotation = transform().rotation();
    if (!Step(engine().time().delta, position, rotation)) return;
    transform().SetPosition(position);
    transform().SetRotation(rotation);
    moved_ = true;
}

// Hands the pose that Update already wrote to the transform on to the kinematic body. The moved_
// flag merges several updates into one move to the latest pose, and leaves the body alone in fixed
// steps without new movement.
void JoystickMover::FixedUpdate() {
    if (!moved_) return;
    moved_ = false;
    if (Rigidbody* body = KinematicBody()) {
        body->MovePosition(transform().position());
        body->MoveRotation(transform().rotation());
    }
}

}  // namespace engine
