// The current engine's physics world, and registration of the physics components.
#include "engine/physics/physics.h"

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

namespace engine {

// Finds the physics world that the static shorthands act on, and makes the collider kinds and
// Rigidbody known to the component registry.
PhysicsWorld& Physics::World() {
    return PhysicsWorld::Of(*Engine::Current());
}

void RegisterPhysicsComponents() {
    // Registration goes to the global registry and asks for no current engine, unlike World().
    ComponentRegistry& registry = ComponentRegistry::Global();
    registry.Register<BoxCollider>();
    registry.Register<SphereCollider>();
    registry.Register<CapsuleCollider>();
    registry.Register<MeshCollider>();
    registry.Register<Rigidbody>();
}

}  // namespace engine
