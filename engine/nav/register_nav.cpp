// Registration of the navigation components.
#include "engine/nav/register_nav.h"

#include "engine/core/component_registry.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_walkable.h"

namespace engine {

// Fills the shared global component registry with one call per concrete navigation class, keeping
// no state of its own.
void RegisterNavComponents() {
    auto& registry = ComponentRegistry::Global();
    // NavWalkable is registered but its base NavShapeSource is not, as that only holds the common
    // shape fields.
    registry.Register<NavWalkable>();
    registry.Register<NavObstacle>();
    registry.Register<NavMeshSurface>();
    registry.Register<NavAgent>();
}

}  // namespace engine
