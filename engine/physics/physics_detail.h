// Internal to engine/physics: the Bullet objects behind colliders and rigidbodies, and conversions.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/physics/collider.h"

namespace engine {

class Rigidbody;

namespace physics_detail {

inline btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

struct Pose {
    Vector3 position{};
    Quaternion rotation{};
    bool operator==(const Pose&) const = default;
};

// Tags in btCollisionObject::getUserIndex(), naming what getUserPointer() points at.
enum EntryKind : int { kColliderEntry = 1, kBodyEntry = 2 };
// Tag in btCollisionShape::getUserIndex() of the flat polygon a mesh collider uses for a tiling of one
// rectangle. Bullet's GJK ray cast misses such a polygon; rays test it with the default caster.
constexpr int kFlatPolygonShape = 1;

struct BodyEntry;

struct ColliderEntry {
    Collider* collider = nullptr;
    uint64_t serial = 0;                        // the collider's, at hand for sorting pairs
    std::unique_ptr<btCollisionShape> shape;    // null for an empty mesh
    std::unique_ptr<btCollisionObject> object;  // own object: static colliders, triggers and meshes
    BodyEntry* body = nullptr;                  // the attached rigidbody
    int childIndex = -1;                        // index in the body's compound; -1 when not a member
    // What the shape and placement were built from.
    Collider::ShapeKey key{};
    Vector3 scale{};
    Vector3 center{};
    bool trigger = false;
    Pose pose{};               // the object's world pose when last placed
    bool boundsStale = false;  // placed since Bullet's broadphase last took its bounds
    btTransform local;         // member: offset of the shape from the body's origin
    int layer = 0;
    // The trigger hooks the collider's object and the object of its body declare, as of listenEpoch
    // (GameObject::ComponentsEpoch) and listenBody.
    unsigned listenSteps = 0;
    uint64_t listenEpoch = ~0ull;
    const BodyEntry* listenBody = nullptr;
    // Who hears each kind of event (enter, stay, exit), as of the same epoch and body: the components, in
    // order, with their slots' generations then. A side with more than kHeard listeners is not kept
    // (count kNotKept) and is looked up at each event.
    struct Heard {
        Component* component;
        uint32_t slot;
        uint32_t generation;
    };
    static constexpr uint8_t kHeard = 4, kNotKept = 0xFF;
    std::array<std::array<Heard, kHeard>, 3> heard{};
    std::array<uint8_t, 3> heardCount{};
};

struct BodyEntry {
    Rigidbody* rigidbody = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderEntry*> members;  // compound children, in child order
    bool inWorld = false;
    int depth = 0;
    int layer = 0;
    Pose pose{};               // the transform's pose when last placed or written
    bool boundsStale = false;  // placed since Bullet's broadphase last took its bounds
    // Values last applied to Bullet.
    float mass = -1, drag = -1, angularDrag = -1;
    bool useGravity = false, isKinematic = false;
    int32_t constraints = -1;
};

}  // namespace physics_detail
}  // namespace engine
