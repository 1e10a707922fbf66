// Marks its object's shape as ground that navigation agents walk on.
#pragma once

#include "engine/nav/nav_shape_source.h"

namespace engine {

// Faces steeper than the build's maximum slope are left out even when marked walkable (a box's sides).
class NavWalkable final : public NavShapeSource {
    ENGINE_COMPONENT(NavWalkable)
};

}  // namespace engine
