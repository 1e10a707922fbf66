// A box-shaped collider.
#pragma once

#include "engine/physics/collider.h"

namespace engine {

class BoxCollider : public Collider {
    ENGINE_COMPONENT(BoxCollider)
  public:
    Vector3 size{1, 1, 1};  // full extents in local units

    void VisitFields(FieldVisitor& v) override {
        Collider::VisitFields(v);
        v("size", size);
    }
    ShapeKey Key() const override { return {size.x, size.y, size.z, 0}; }
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const override;
};

}  // namespace engine
