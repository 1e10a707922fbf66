// The Bullet shape of a sphere collider.
#include "engine/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_detail.h"

namespace engine {

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(Vector3 scale) const {
    const float s = std::max({scale.x, scale.y, scale.z});
    return std::make_unique<btSphereShape>(std::max(std::fabs(radius) * s, 1e-4f));
}

}  // namespace engine
