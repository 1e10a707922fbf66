// Base of the shapes that collide or act as trigger volumes in the physics world.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/math/vector.h"

class btCollisionShape;

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct ColliderEntry;
}

// A collider joins the physics world while it is active and enabled. It belongs to the nearest Rigidbody
// on its object or a parent (its attachedRigidbody); without one it is static, and moving its transform
// moves it in the world at the next fixed step or query.
//
// Trigger colliders do not collide; they report overlaps as OnTriggerEnter/Stay/Exit to every component
// of both objects, disabled components included (so that a trigger can switch a behaviour on), and to the
// components of a collider's rigidbody object when that is a parent. A pair reports when at least one side
// is a trigger and at least one side has a rigidbody (kinematic counts); two triggers report each other
// under the same rule, and colliders of the same rigidbody never do. Layers the collision matrix keeps
// apart do not report either. Overlaps are real shape overlaps, deeper than a millimetre.
class Collider : public Component {
  public:
    Collider();
    ~Collider() override;

    bool isTrigger = false;
    Vector3 center{};  // local offset of the shape from the object's origin, scaled with the object

    void VisitFields(FieldVisitor& v) override {
        v("isTrigger", isTrigger);
        v("center", center);
    }

    // The rigidbody this collider moves with, or null (also while the collider is out of the world).
    Rigidbody* attachedRigidbody() const;
    // Creation order of colliders; results of queries are sorted by it.
    uint64_t serial() const { return serial_; }
    // True while the collider is part of a physics world.
    bool inWorld() const { return entry_ != nullptr; }

    // OnEnable: joins the physics world of the engine (created on first use).
    void OnEnable() override;
    // OnDisable: leaves the world silently; overlaps it had end without OnTriggerExit.
    void OnDisable() override;
    // OnDestroy: same as OnDisable when still in the world.
    void OnDestroy() override;

    // The shape's size parameters, so that the world notices changed fields and rebuilds the shape.
    using ShapeKey = std::array<float, 4>;
    virtual ShapeKey Key() const = 0;
    // A Bullet shape for this collider at the given absolute world scale (centre not applied).
    virtual std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const = 0;
    // Mesh colliders never join a rigidbody's compound shape: they stay static and follow their transform.
    virtual bool IsStaticOnly() const { return false; }

  protected:
    // Rebuilds the shape in the world at once, for changes queries must see before the next step.
    void RebuildShape();

  private:
    friend class PhysicsWorld;
    uint64_t serial_;
    PhysicsWorld* world_ = nullptr;
    physics_detail::ColliderEntry* entry_ = nullptr;
};

}  // namespace engine
