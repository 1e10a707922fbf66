// A sphere-shaped collider.
#pragma once

#include "engine/physics/collider.h"

namespace engine {

class SphereCollider : public Collider {
    ENGINE_COMPONENT(SphereCollider)
  public:
    float radius = 0.5f;  // local units, scaled by the largest axis of the object's scale

    void VisitFields(FieldVisitor& v) override {
        Collider::VisitFields(v);
        v("radius", radius);
    }
    ShapeKey Key() const override { return {radius, 0, 0, 0}; }
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const override;
};

}  // namespace engine
