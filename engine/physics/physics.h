// Physics queries and settings for the world of the current engine, and component registration.
#pragma once

#include <limits>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"

namespace engine {

// Shorthands for PhysicsWorld::Of(*Engine::Current()); an engine must exist.
class Physics {
  public:
    // Forwards static calls to the physics world of whichever engine is current and keeps no state
    // of its own. Every shorthand looks the world up again, so the same call can reach another
    // world once the current engine changes. The casts leave out the Ignore Raycast layer by
    // default, while the overlap queries take all layers; both include triggers unless told
    // otherwise.
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // A reference kept by the caller stays with the engine that was current at the time of the
    // call.
    static PhysicsWorld& World();

    static Vector3 gravity() { return World().gravity(); }
    static void SetGravity(Vector3 g) { World().SetGravity(g); }
    // Leaving out the last argument turns collisions between the two layers off; pass false to
    // turn them on again.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true) {
        World().IgnoreLayerCollision(layerA, layerB, ignore);
    }
    static bool GetIgnoreLayerCollision(int layerA, int layerB) {
        return World().GetIgnoreLayerCollision(layerA, layerB);
    }

    // Leave hit null when only the yes or no answer matters.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                        LayerMask layerMask = Layers::kDefaultRaycastLayers, RaycastHit* hit = nullptr,
                        bool queryTriggers = true) {
        return World().Raycast(origin, direction, maxDistance, layerMask, hit, queryTriggers);
    }
    // Same query as the overload above, with hit as a reference placed before the distance, so a
    // caller who wants the hit can keep the default distance and mask.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        LayerMask layerMask = Layers::kDefaultRaycastLayers, bool queryTriggers = true) {
        return World().Raycast(origin, direction, maxDistance, layerMask, &hit, queryTriggers);
    }
    static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction,
                                              float maxDistance = kInfinity,
                                              LayerMask layerMask = Layers::kDefaultRaycastLayers,
                                              bool queryTriggers = true) {
        return World().RaycastAll(origin, direction, maxDistance, layerMask, queryTriggers);
    }
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit* hit,
                           float maxDistance = kInfinity, LayerMask layerMask = Layers::kDefaultRaycastLayers,
                           bool queryTriggers = true) {
        // The world takes distance and mask before hit, so the arguments change order here.
        return World().SphereCast(origin, radius, direction, maxDistance, layerMask, hit, queryTriggers);
    }
    // The mask defaults to kAll, not kDefaultRaycastLayers (0xFFFFFFFB, bit 2 clear), so a
    // collider on layer 2 can be found here while a default Raycast passes over it.
    static std::vector<Collider*> OverlapSphere(Vector3 center, float radius,
                                                LayerMask layerMask = Layers::kAll,
                                                bool queryTriggers = true) {
        return World().OverlapSphere(center, radius, layerMask, queryTriggers);
    }
    static std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents,
                                             Quaternion rotation = Quaternion::Identity(),
                                             LayerMask layerMask = Layers::kAll, bool queryTriggers = true) {
        return World().OverlapBox(center, halfExtents, rotation, layerMask, queryTriggers);
    }
    static void SyncTransforms() { World().SyncTransforms(); }
};

// Registers Collider kinds and Rigidbody with the component registry, for scene files.
void RegisterPhysicsComponents();

}  // namespace engine
