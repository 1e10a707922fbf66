// The Bullet shape of a box collider.
#include "engine/physics/box_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_detail.h"

namespace engine {

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(Vector3 scale) const {
    // Bullet keeps its collision margin inside the box; a tiny (or zero-scaled) box gets a smaller one.
    const float hx = std::max(std::fabs(size.x * scale.x) * 0.5f, 1e-4f);
    const float hy = std::max(std::fabs(size.y * scale.y) * 0.5f, 1e-4f);
    const float hz = std::max(std::fabs(size.z * scale.z) * 0.5f, 1e-4f);
    auto shape = std::make_unique<btBoxShape>(btVector3(hx, hy, hz));
    shape->setMargin(std::min(shape->getMargin(), std::min({hx, hy, hz}) * 0.5f));
    return shape;
}

}  // namespace engine
