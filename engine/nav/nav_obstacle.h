// Marks its object's shape as an obstacle: the navmesh leaves out its footprint and what it covers.
#pragma once

#include "engine/nav/nav_shape_source.h"

namespace engine {

// The build keeps agents `agentRadius` away from the footprint. Box, plane and cylinder footprints are
// cleared even when the shape is flush with the ground; a mesh blocks only by the volume it fills.
class NavObstacle final : public NavShapeSource {
    ENGINE_COMPONENT(NavObstacle)
};

}  // namespace engine
