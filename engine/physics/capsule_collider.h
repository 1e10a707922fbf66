// A capsule-shaped collider: a cylinder with hemispherical caps along one local axis.
#pragma once

#include <cstdint>

#include "engine/physics/collider.h"

namespace engine {

class CapsuleCollider : public Collider {
    ENGINE_COMPONENT(CapsuleCollider)
  public:
    float radius = 0.5f;
    float height = 2.0f;    // total length including both caps; never less than 2 * radius
    int32_t direction = 1;  // axis of the capsule: 0 = X, 1 = Y, 2 = Z

    void VisitFields(FieldVisitor& v) override {
        Collider::VisitFields(v);
        v("radius", radius);
        v("height", height);
        v("direction", direction);
    }
    ShapeKey Key() const override { return {radius, height, static_cast<float>(direction), 0}; }
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const override;
};

}  // namespace engine
