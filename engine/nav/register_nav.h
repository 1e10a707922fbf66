// Registers the navigation component types with the component registry.
#pragma once

namespace engine {

// NavWalkable, NavObstacle, NavMeshSurface and NavAgent, by their type names.
void RegisterNavComponents();

}  // namespace engine
