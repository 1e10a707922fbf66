// The physics world of an engine: Bullet bodies for the colliders and rigidbodies of its scenes,
// the fixed step, trigger events, the layer collision matrix and spatial queries.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/physics/layers.h"

namespace engine {

class Collider;
class Rigidbody;

struct RaycastHit {
    Vector3 point{};
    Vector3 normal{};
    float distance = 0;
    // Valid until the collider is destroyed; read it in the frame of the query.
    Collider* collider = nullptr;
    Rigidbody* rigidbody() const;
};

// One per engine, created on first use. Each fixed step, after the components' FixedUpdate:
//   1. transforms changed by the game since the last step place their colliders and bodies there; field
//      changes of rigidbodies and colliders (mass, isKinematic, size, layer ...) are applied; queued
//      MovePosition (a sweep for kinematic bodies) and forces take effect;
//   2. stepSimulation(fixed delta, 0);
//   3. dynamic bodies write their pose back to their transforms;
//   4. trigger overlaps are found from real shape contacts and events delivered: exits, then enters,
//      then stays, each in the order of the colliders' creation. An overlap found for the first time
//      gets OnTriggerEnter in that step and OnTriggerStay from the next step on. An event reaches the
//      components (of the collider's object and of its rigidbody's) whose type overrides its hook.
// Queries first bring every transform's current pose into the world, so they see objects where they are
// now. Changed fields (shape sizes, isTrigger, masses) reach the world at each fixed step, at the first
// query of each frame and at SyncTransforms; a query's own trigger and layer filters read them live.
class PhysicsWorld final : public EngineSystem {
  public:
    // The engine's world, created and added as a system when first asked for.
    static PhysicsWorld& Of(Engine& engine);

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void FixedStep(Engine& engine, float fixedDelta) override;
    // Everything of the scene leaves the world at once; its overlaps end without events.
    void OnSceneUnloading(Engine& engine, Scene& scene) override;

    Vector3 gravity() const;
    void SetGravity(Vector3 gravity);

    // The collision matrix: by default every layer collides with every layer. It applies to contacts
    // between bodies, to trigger overlaps, and to nothing else (queries take layer masks).
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    bool LayersCollide(int layerA, int layerB) const;

    // Closest hit along the ray within maxDistance, on colliders whose layer is in layerMask (triggers
    // only when queryTriggers). A ray starting inside a collider does not hit that collider.
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask layerMask, RaycastHit* hit,
                 bool queryTriggers);
    // Every collider hit, once each (its nearest hit), sorted by distance, then by creation order.
    std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                       LayerMask layerMask, bool queryTriggers);
    // A sphere of `radius` swept from origin along direction; first hit, as Raycast.
    bool SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance, LayerMask layerMask,
                    RaycastHit* hit, bool queryTriggers);
    // Colliders whose shapes overlap the sphere or box, in creation order.
    std::vector<Collider*> OverlapSphere(Vector3 center, float radius, LayerMask layerMask,
                                         bool queryTriggers);
    std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion rotation,
                                      LayerMask layerMask, bool queryTriggers);

    // Brings transform and field changes into the world now (queries and fixed steps do it themselves).
    void SyncTransforms();

    // True while the two colliders are in each other's trigger overlap set.
    bool IsOverlapping(const Collider& a, const Collider& b) const;
    size_t overlapCount() const;
    size_t colliderCount() const;
    size_t bodyCount() const;

    struct Impl;

  private:
    friend class Collider;
    friend class Rigidbody;
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);
    // Rebuilds a collider's shape now (a mesh collider's triangles changed).
    void Rebuild(Collider& collider);

    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
