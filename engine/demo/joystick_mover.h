// Walks its object over the horizontal plane by the floating joystick, relative to the camera's yaw.
#pragma once

#include "engine/core/component.h"
#include "engine/math/vector.h"

namespace engine {

class Camera;
class Rigidbody;

// The joystick's up moves away from the camera, its right to the camera's right; the object turns to face
// where it walks. The transform moves every frame, so the view stays smooth at any frame rate; with a
// kinematic Rigidbody on the object each fixed step also hands the pose to MovePosition, so the body
// sweeps there (pushing dynamic bodies) rather than jumping.
class JoystickMover : public Component {
    ENGINE_COMPONENT(JoystickMover)
  public:
    float speed = 5.0f;             // metres per second at full deflection
    float turnSpeed = 720.0f;       // degrees per second towards the walking direction
    float deadZone = 0.1f;          // deflections below this (0..1) count as none
    Ref<Camera> viewCamera;         // empty: the main camera (no camera: world axes)
    Vector3 boundsCenter{0, 0, 0};  // the object stays within boundsRadius of this point (horizontally)
    float boundsRadius = 0;         // metres; 0: no bounds

    void VisitFields(FieldVisitor& v) override;

    // Update: moves and turns the transform by the scaled frame delta.
    void Update() override;
    // FixedUpdate: with a kinematic rigidbody, has it sweep to the pose the frames reached.
    void FixedUpdate() override;

    // The world direction the joystick asks for, its length the deflection (0..1); zero in the dead zone.
    Vector3 DesiredDirection() const;
    // Metres walked so far.
    float distanceWalked() const { return walked_; }

  private:
    Rigidbody* KinematicBody() const;
    // The pose after walking `dt` seconds from the given one; false when the joystick asks for nothing.
    bool Step(float dt, Vector3& position, Quaternion& rotation);

    float walked_ = 0;
    bool moved_ = false;  // since the last fixed step
};

}  // namespace engine
