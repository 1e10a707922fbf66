// Colliders joining and leaving the physics world with their enabled state.
#include "engine/physics/collider.h"

#include <atomic>

#include "engine/physics/physics_detail.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {
// Hands out collider serials from an atomic counter that starts at 1, so colliders constructed on
// different threads still get distinct ones, and moves colliders into and out of the physics world
// as they are enabled, disabled or destroyed.
uint64_t NextSerial() {
    static std::atomic<uint64_t> next{1};
    return next++;
}
}  // namespace

Collider::Collider() : serial_(NextSerial()) {}

Collider::~Collider() {
    if (entry_ && world_) world_->Unregister(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    return entry_ && entry_->body ? entry_->body->rigidbody : nullptr;
}

void Collider::RebuildShape() {
    // Outside the world there is no entry to rebuild, so a shape change made then does nothing
    // here.
    if (entry_ && world_) world_->Rebuild(*this);
}

void Collider::OnEnable() {
    PhysicsWorld::Of(engine()).Register(*this);
}

void Collider::OnDisable() {
    if (entry_ && world_) world_->Unregister(*this);
}

void Collider::OnDestroy() {
    if (entry_ && world_) world_->Unregister(*this);
}

}  // namespace engine
