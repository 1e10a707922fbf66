// The Bullet shape of a capsule collider.
#include "engine/physics/capsule_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_detail.h"

namespace engine {

// Sizes a Bullet capsule from local radius, total height and axis: length follows the scale along
// the axis, radius the larger of the other two.
std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(Vector3 scale) const {
    const int axis = std::clamp(direction, 0, 2);
    const float along = axis == 0 ? scale.x : axis == 1 ? scale.y : scale.z;
    const float across = axis == 0   ? std::max(scale.y, scale.z)
                         : axis == 1 ? std::max(scale.x, scale.z)
                                     : std::max(scale.x, scale.y);
    const float r = std::max(std::fabs(radius) * across, 1e-4f);
    // Bullet takes the height without the caps: at unit scale the defaults give 2 - 2 * 0.5 = 1,
    // and anything shorter than 2r becomes 0, a sphere.
    const float cylinder = std::max(std::fabs(height) * along - 2.0f * r, 0.0f);
    if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
    if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    return std::make_unique<btCapsuleShape>(r, cylinder);
}

}  // namespace engine
