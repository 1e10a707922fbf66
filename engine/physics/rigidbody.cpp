// Rigidbody requests: velocities, moves, forces and sleep, applied to Bullet directly or at the next step.
#include "engine/physics/rigidbody.h"

#include <algorithm>

#include "engine/physics/physics_detail.h"
#include "engine/physics/physics_world.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {
// Turns game requests into writes on a Bullet body, or keeps them in the component until they can
// be applied. Velocities go straight to the body while entry_ is set and into the stored fields
// otherwise. Poses and ForceMode::Force requests only fill the pending fields. Direct velocity
// writes pass through FactorOf, so that a frozen axis gets no speed, and wake the body unless a
// setter was given zero.
bool Dynamic(const Rigidbody& rb, const physics_detail::BodyEntry* entry) {
    return entry && entry->inWorld && !rb.isKinematic;
}
float MassOf(const Rigidbody& rb) {
    // The floor keeps the division in AddForce finite: a mass of 0 counts as 0.0001, so an impulse
    // of 1 becomes a velocity change of 10000.
    return std::max(rb.mass, 1e-4f);
}
// Per-axis 0 for frozen axes, from the X bit of a group of three (position or rotation).
btVector3 FactorOf(int32_t constraints, int32_t xBit) {
    // The Y and Z bits must directly follow the X bit. With constraints = kFreezePositionY (4) and
    // xBit = 2, the tests on 2, 4 and 8 give (1, 0, 1).
    auto f = [&](int32_t bit) { return (constraints & bit) ? 0.0f : 1.0f; };
    return {f(xBit), f(xBit << 1), f(xBit << 2)};
}
}  // namespace

Rigidbody::~Rigidbody() {
    if (entry_ && world_) world_->Unregister(*this);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Of(engine()).Register(*this);
}

void Rigidbody::OnDisable() {
    if (entry_ && world_) world_->Unregister(*this);
}

void Rigidbody::OnDestroy() {
    if (entry_ && world_) world_->Unregister(*this);
}

Vector3 Rigidbody::velocity() const {
    return entry_ ? FromBt(entry_->body->getLinearVelocity()) : storedVelocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
    if (!entry_) {
        storedVelocity_ = v;
        return;
    }
    entry_->body->setLinearVelocity(ToBt(v) * FactorOf(constraints, kFreezePositionX));
    // Setting zero leaves a sleeping body asleep; any other velocity has to wake it, as Bullet
    // does not move sleeping bodies.
    if (!(v == Vector3::Zero())) entry_->body->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    return entry_ ? FromBt(entry_->body->getAngularVelocity()) : storedAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    if (!entry_) {
        storedAngularVelocity_ = w;
        return;
    }
    entry_->body->setAngularVelocity(ToBt(w) * FactorOf(constraints, kFreezeRotationX));
    if (!(w == Vector3::Zero())) entry_->body->activate(true);
}

void Rigidbody::MovePosition(Vector3 position) {
    // One slot, not a queue: a later call before the step replaces the earlier target.
    pendingPosition_ = position;
}

void Rigidbody::MoveRotation(Quaternion rotation) {
    pendingRotation_ = rotation;
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            pendingForce_ += force;
            break;
        case ForceMode::Acceleration:
            // Stored as a force, so mass is multiplied in here: 10 on a mass of 2 adds 20. Calls
            // accumulate, and a later change of mass does not rescale what was added.
            pendingForce_ += force * MassOf(*this);
            break;
        case ForceMode::Impulse:
        case ForceMode::VelocityChange: {
            // An impulse of 10 on a mass of 2 gives a change of 5; VelocityChange takes the vector
            // as it is.
            const Vector3 dv = mode == ForceMode::Impulse ? force / MassOf(*this) : force;
            if (Dynamic(*this, entry_)) {
                btRigidBody& body = *entry_->body;
                body.setLinearVelocity(body.getLinearVelocity() +
                                       ToBt(dv) * FactorOf(constraints, kFreezePositionX));
                body.activate(true);
            } else {
                storedVelocity_ += dv;
            }
            break;
        }
    }
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            pendingTorque_ += torque;
            break;
        case ForceMode::Acceleration:
        case ForceMode::Impulse:
        case ForceMode::VelocityChange:
            if (Dynamic(*this, entry_)) {
                btRigidBody& body = *entry_->body;
                btVector3 dw = ToBt(torque);
                // An impulse goes through the inverse inertia; an acceleration acts over one fixed step.
                if (mode == ForceMode::Impulse) dw = body.getInvInertiaTensorWorld() * dw;
                if (mode == ForceMode::Acceleration) dw *= 0.02f;
                body.setAngularVelocity(body.getAngularVelocity() +
                                        dw * FactorOf(constraints, kFreezeRotationX));
                body.activate(true);
            }
            break;
    }
}

void Rigidbody::Sleep() {
    if (!Dynamic(*this, entry_)) return;
    btRigidBody& body = *entry_->body;
    // Velocities are cleared first so that the body does not resume its old motion when it wakes.
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (entry_) entry_->body->activate(true);
}

bool Rigidbody::IsSleeping() const {
    return entry_ && !isKinematic && entry_->body->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace engine
