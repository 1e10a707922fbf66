// A body moved by the physics world (dynamic) or by the game (kinematic), carrying the colliders below it.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/component.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct BodyEntry;
}

enum class ForceMode : int32_t {
    Force,           // newtons, over the next fixed step
    Acceleration,    // metres per second squared, over the next fixed step, regardless of mass
    Impulse,         // newton-seconds, at once
    VelocityChange,  // metres per second, at once, regardless of mass
};

// Bits of Rigidbody::constraints.
enum RigidbodyConstraints : int32_t {
    kFreezeNone = 0,
    kFreezePositionX = 1 << 1,
    kFreezePositionY = 1 << 2,
    kFreezePositionZ = 1 << 3,
    kFreezeRotationX = 1 << 4,
    kFreezeRotationY = 1 << 5,
    kFreezeRotationZ = 1 << 6,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};

// The colliders on this object and on children without a rigidbody of their own form the body's shape.
// Its fields may change at any time (a ragdoll bone turns from kinematic to dynamic); the world applies
// them at the next fixed step or query. A dynamic body writes its pose to the transform after each step;
// a kinematic one follows its transform. Setting the transform places (teleports) a body; a kinematic
// MovePosition sweeps it there, so that it pushes dynamic bodies on its way and hands its velocity on when
// it turns dynamic.
class Rigidbody : public Component {
    ENGINE_COMPONENT(Rigidbody)
  public:
    Rigidbody() = default;
    ~Rigidbody() override;

    float mass = 1.0f;
    float drag = 0.0f;          // linear damping per second, 0 = none
    float angularDrag = 0.05f;  // angular damping per second
    bool useGravity = true;
    bool isKinematic = false;
    int32_t constraints = kFreezeNone;  // RigidbodyConstraints bits

    void VisitFields(FieldVisitor& v) override {
        v("mass", mass);
        v("drag", drag);
        v("angularDrag", angularDrag);
        v("useGravity", useGravity);
        v("isKinematic", isKinematic);
        v("constraints", constraints);
    }

    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;  // radians per second about world axes
    void SetAngularVelocity(Vector3 w);

    // Moves the body to the pose at the next fixed step: a kinematic body sweeps there (pushing dynamic
    // bodies and entering triggers on the way), a dynamic one is placed there.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    // A sleeping body does not move until something touches it, a force or velocity wakes it, or WakeUp.
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    // OnEnable: joins the world and takes over the colliders below it.
    void OnEnable() override;
    // OnDisable: leaves the world; its colliders become static or move to a rigidbody further up.
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    physics_detail::BodyEntry* entry_ = nullptr;
    // Requests made while the body is not in a world, or kept for the next step.
    std::optional<Vector3> pendingPosition_;
    std::optional<Quaternion> pendingRotation_;
    Vector3 pendingForce_{};  // newtons for the next step
    Vector3 pendingTorque_{};
    Vector3 storedVelocity_{};
    Vector3 storedAngularVelocity_{};
};

}  // namespace engine
