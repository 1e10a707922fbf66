// The Bullet world behind colliders and rigidbodies: registration, pose sync, the step, triggers, queries.
#include "engine/physics/physics_world.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/convex_overlap.h"
#include "engine/physics/key_sort.h"
#include "engine/physics/physics_detail.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sweep_pairs.h"

namespace engine {

using physics_detail::BodyEntry;
using physics_detail::ColliderEntry;
using physics_detail::FromBt;
using physics_detail::Pose;
using physics_detail::ShapesOverlap;
using physics_detail::ToBt;

namespace {

constexpr float kMaxRayLength = 1.0e4f;  // longer rays lose precision in single-precision Bullet
// A child collider of a body counts as moved relative to it beyond these (rounding stays below).
constexpr float kChildOffsetTolerance = 1e-5f;
constexpr float kChildRotationTolerance = 1.0f - 1e-7f;  // |dot| of the two rotations, about 0.05 degrees
constexpr float kMinimumMass = 1e-4f;

Pose PoseOf(const GameObject& object) {
    return {object.transform().position(), object.transform().rotation()};
}

Vector3 AbsScale(const GameObject& object) {
    const Vector3 s = object.transform().lossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

btTransform ToBt(const Pose& pose) {
    return btTransform(ToBt(pose.rotation), ToBt(pose.position));
}

// Damping per second as Bullet applies it, for a drag that removes drag x velocity x dt each fixed step.
float DampingOf(float drag) {
    if (drag <= 0.0f) return 0.0f;
    return 1.0f - std::pow(1.0f + drag * 0.02f, -50.0f);
}

int DepthOf(const GameObject& object) {
    int depth = 0;
    for (const GameObject* p = object.parent(); p; p = p->parent()) ++depth;
    return depth;
}

ColliderEntry* ColliderOf(const btCollisionObject* object) {
    return object->getUserIndex() == physics_detail::kColliderEntry
               ? static_cast<ColliderEntry*>(object->getUserPointer())
               : nullptr;
}

BodyEntry* BodyOf(const btCollisionObject* object) {
    return object->getUserIndex() == physics_detail::kBodyEntry
               ? static_cast<BodyEntry*>(object->getUserPointer())
               : nullptr;
}

// The collider behind a shape met by a query: each collider's shape points at its entry; the triangles
// of a mesh do not, so fall back to the object, which for a mesh is its own.
ColliderEntry* ColliderOfWrapper(const btCollisionObjectWrapper* wrap) {
    if (void* p = wrap->getCollisionShape()->getUserPointer()) return static_cast<ColliderEntry*>(p);
    return ColliderOf(wrap->getCollisionObject());
}

// The collider a ray or sweep met: a body's compound reports the child's index in the shape info.
ColliderEntry* ColliderOfHit(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info) {
    ColliderEntry* e = ColliderOf(object);
    if (const BodyEntry* b = BodyOf(object)) {
        const int child = info ? info->m_triangleIndex : 0;
        for (ColliderEntry* m : b->members)
            if (m->childIndex == child) e = m;
    }
    return e;
}

bool AabbsOverlap(const btVector3& minA, const btVector3& maxA, const btVector3& minB,
                  const btVector3& maxB) {
    return minA.x() <= maxB.x() && maxA.x() >= minB.x() && minA.y() <= maxB.y() && maxA.y() >= minB.y() &&
           minA.z() <= maxB.z() && maxA.z() >= minB.z();
}

// Objects whose broadphase bounds meet a box.
struct BoundsQuery final : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*>& out;
    explicit BoundsQuery(std::vector<const btCollisionObject*>& o) : out(o) {}
    bool process(const btBroadphaseProxy* proxy) override {
        out.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

using PairKey = std::pair<uint64_t, uint64_t>;

PairKey KeyOf(const Collider& a, const Collider& b) {
    return a.serial() < b.serial() ? PairKey{a.serial(), b.serial()} : PairKey{b.serial(), a.serial()};
}

}  // namespace

Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

struct PhysicsWorld::Impl {
    // Broadphase pairs for the solver: triggers never pair (their overlaps come from contact tests),
    // static and kinematic objects do not pair with each other, and the layer matrix decides the rest.
    struct PairFilter final : btOverlapFilterCallback {
        const Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
            const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
            if (!a->hasContactResponse() || !b->hasContactResponse()) return false;
            if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
            return impl->LayersCollide(impl->LayerOf(a), impl->LayerOf(b));
        }
    };

    struct Overlap {
        Ref<Collider> a;  // the lower serial
        Ref<Collider> b;
    };
    enum class EventKind { Enter, Stay, Exit };
    struct Event {
        EventKind kind;
        Ref<Collider> a;
        Ref<Collider> b;
    };

    explicit Impl(Engine& e) : engine(e) {
        filter.impl = this;
        world.getPairCache()->setOverlapFilterCallback(&filter);
        world.setGravity(btVector3(0, -9.81f, 0));
        // Static objects sleep; we refresh their bounds ourselves when they move.
        world.setForceUpdateAllAabbs(false);
        // Pairs of moved objects are found once per step by one pass over the trees, not by a tree
        // search for every object that moved (kinematic crowds move many objects every step).
        broadphase.m_deferedcollide = true;
        collides.fill(0xFFFFFFFFu);
    }

    ~Impl() {
        // Colliders and bodies normally left with their scenes; anything left goes without callbacks.
        for (auto& c : colliders) {
            if (c->object) world.removeCollisionObject(c->object.get());
            c->collider->entry_ = nullptr;
            c->collider->world_ = nullptr;
        }
        for (auto& b : bodies) {
            if (b->inWorld) world.removeRigidBody(b->body.get());
            b->rigidbody->entry_ = nullptr;
            b->rigidbody->world_ = nullptr;
        }
    }

    int LayerOf(const btCollisionObject* object) const {
        if (const ColliderEntry* c = ColliderOf(object)) return c->layer;
        if (const BodyEntry* b = BodyOf(object)) return b->layer;
        return 0;
    }
    bool LayersCollide(int a, int b) const {
        if (a < 0 || a >= Layers::kCount || b < 0 || b >= Layers::kCount) return true;
        return (collides[static_cast<size_t>(a)] >> static_cast<unsigned>(b)) & 1u;
    }

    // ---- bodies -------------------------------------------------------------------------------------

    BodyEntry* FindBody(const Collider& collider) const {
        for (const GameObject* o = &collider.gameObject(); o; o = o->parent())
            for (const auto& c : o->components())
                if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->entry_ && rb->world_ == owner)
                    return rb->entry_;
        return nullptr;
    }

    btTransform LocalOffset(const ColliderEntry& m, const BodyEntry& b) const {
        const GameObject& mo = m.collider->gameObject();
        const GameObject& bo = b.rigidbody->gameObject();
        const Vector3 scaledCenter = Vector3::Scale(mo.transform().lossyScale(), m.collider->center);
        if (&mo == &bo) return btTransform(btQuaternion::getIdentity(), ToBt(scaledCenter));
        const Pose mp = PoseOf(mo);
        const Pose bp = b.pose;
        const Quaternion inv = Quaternion::Inverse(bp.rotation);
        const Vector3 worldCenter = mp.position + mp.rotation * scaledCenter;
        return btTransform(ToBt(inv * mp.rotation), ToBt(inv * (worldCenter - bp.position)));
    }

    // Places the body back into the Bullet world with its rigidbody's current fields.
    void ReAdd(BodyEntry& b) {
        Rigidbody& rb = *b.rigidbody;
        btRigidBody& body = *b.body;
        if (b.inWorld) world.removeRigidBody(&body);
        const bool kinematic = rb.isKinematic;
        const float mass = kinematic ? 0.0f : std::max(rb.mass, kMinimumMass);
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f && !b.members.empty())
            b.body->getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        // setMassProps marks massless bodies static; a kinematic body must stay in the moving list.
        int flags = body.getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
        if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        if (b.members.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        body.setCollisionFlags(flags);
        int bodyFlags = body.getFlags();
        bodyFlags =
            rb.useGravity ? (bodyFlags & ~BT_DISABLE_WORLD_GRAVITY) : (bodyFlags | BT_DISABLE_WORLD_GRAVITY);
        body.setFlags(bodyFlags);
        body.updateInertiaTensor();
        world.addRigidBody(&body);
        if (!rb.useGravity) body.setGravity(btVector3(0, 0, 0));
        if (kinematic) {
            body.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            body.forceActivationState(ACTIVE_TAG);
            body.setDeactivationTime(0);
        }
        b.inWorld = true;
        b.mass = rb.mass;
        b.isKinematic = rb.isKinematic;
        b.useGravity = rb.useGravity;
        ApplyDampingAndConstraints(b);
    }

    void ApplyDampingAndConstraints(BodyEntry& b) {
        Rigidbody& rb = *b.rigidbody;
        if (b.drag != rb.drag || b.angularDrag != rb.angularDrag) {
            b.body->setDamping(DampingOf(rb.drag), DampingOf(rb.angularDrag));
            b.drag = rb.drag;
            b.angularDrag = rb.angularDrag;
        }
        if (b.constraints != rb.constraints) {
            const int32_t c = rb.constraints;
            auto factor = [c](int32_t bit) { return (c & bit) ? 0.0f : 1.0f; };
            b.body->setLinearFactor(
                btVector3(factor(kFreezePositionX), factor(kFreezePositionY), factor(kFreezePositionZ)));
            b.body->setAngularFactor(
                btVector3(factor(kFreezeRotationX), factor(kFreezeRotationY), factor(kFreezeRotationZ)));
            b.body->setLinearVelocity(b.body->getLinearVelocity() * b.body->getLinearFactor());
            b.body->setAngularVelocity(b.body->getAngularVelocity() * b.body->getAngularFactor());
            b.constraints = c;
        }
    }

    void RebuildCompound(BodyEntry& b) {
        if (b.inWorld) {
            world.removeRigidBody(b.body.get());
            b.inWorld = false;
        }
        std::sort(b.members.begin(), b.members.end(), [](const ColliderEntry* x, const ColliderEntry* y) {
            return x->collider->serial() < y->collider->serial();
        });
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.members.size()));
        int index = 0;
        for (ColliderEntry* m : b.members) {
            m->local = LocalOffset(*m, b);
            if (m->shape) {
                m->childIndex = index++;
                compound->addChildShape(m->local, m->shape.get());
            } else {
                m->childIndex = -1;
            }
        }
        // The common body of one collider on its own object, centred, uses that shape directly: no
        // compound in its collision pairs, and the shape's own inertia.
        btCollisionShape* shape = compound.get();
        if (b.members.size() == 1 && b.members[0]->childIndex == 0 &&
            &b.members[0]->collider->gameObject() == &b.rigidbody->gameObject() &&
            b.members[0]->collider->center == Vector3::Zero())
            shape = b.members[0]->shape.get();
        b.body->setCollisionShape(shape);
        b.compound = std::move(compound);
        ReAdd(b);
    }

    // ---- colliders ------------------------------------------------------------------------------------

    void BuildShape(ColliderEntry& e) {
        Collider& c = *e.collider;
        e.key = c.Key();
        e.scale = AbsScale(c.gameObject());
        e.center = c.center;
        e.shape = c.CreateShape(e.scale);
        if (e.shape) e.shape->setUserPointer(&e);
    }

    btTransform StandaloneTransform(const ColliderEntry& e) const {
        const GameObject& o = e.collider->gameObject();
        const Vector3 scaledCenter = Vector3::Scale(o.transform().lossyScale(), e.collider->center);
        return btTransform(ToBt(e.pose.rotation), ToBt(e.pose.position + e.pose.rotation * scaledCenter));
    }

    void AddStandalone(ColliderEntry& e) {
        if (!e.shape) return;
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(e.shape.get());
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        object->setCollisionFlags(flags);
        object->setUserIndex(physics_detail::kColliderEntry);
        object->setUserPointer(&e);
        e.pose = PoseOf(e.collider->gameObject());
        object->setWorldTransform(StandaloneTransform(e));
        object->setActivationState(ISLAND_SLEEPING);
        world.addCollisionObject(object.get());
        e.object = std::move(object);
    }

    void Attach(ColliderEntry& e) {
        Collider& c = *e.collider;
        e.trigger = c.isTrigger;
        e.layer = c.gameObject().layer();
        e.body = FindBody(c);
        e.childIndex = -1;
        BuildShape(e);
        if (e.body && !e.trigger && !c.IsStaticOnly()) {
            e.body->members.push_back(&e);
            RebuildCompound(*e.body);
        } else {
            AddStandalone(e);
        }
    }

    void Detach(ColliderEntry& e) {
        if (e.object) {
            world.removeCollisionObject(e.object.get());
            e.object.reset();
        }
        if (BodyEntry* b = e.body) {
            auto it = std::find(b->members.begin(), b->members.end(), &e);
            if (it != b->members.end()) {
                b->members.erase(it);
                RebuildCompound(*b);
            }
        }
        e.body = nullptr;
        e.childIndex = -1;
    }

    bool ShapeChanged(const ColliderEntry& e) const {
        const Collider& c = *e.collider;
        return c.isTrigger != e.trigger || !(c.Key() == e.key) || !(c.center == e.center) ||
               !(AbsScale(c.gameObject()) == e.scale);
    }

    void RefreshLayer(ColliderEntry& e, btCollisionObject* object) {
        const int layer = e.collider->gameObject().layer();
        if (layer == e.layer) return;
        e.layer = layer;
        if (object && object->getBroadphaseHandle())
            world.getPairCache()->cleanProxyFromPairs(object->getBroadphaseHandle(), &dispatcher);
    }

    void SyncStandalone(ColliderEntry& e) {
        if (e.childIndex >= 0) return;
        if (ShapeChanged(e)) {
            Detach(e);
            Attach(e);
            return;
        }
        if (!e.object) return;
        RefreshLayer(e, e.object.get());
        PlaceStandalone(e);
    }

    // Follows the transform of the body's object.
    void PlaceBody(BodyEntry& b, bool sweep) {
        const Pose pose = PoseOf(b.rigidbody->gameObject());
        if (pose == b.pose) return;
        b.pose = pose;
        const btTransform t = ToBt(pose);
        b.body->setWorldTransform(t);
        // A kinematic MovePosition keeps the previous pose as the start of a sweep, from which Bullet
        // derives the velocity that pushes dynamic bodies. A transform change is a teleport.
        if (!sweep) b.body->setInterpolationWorldTransform(t);
        b.body->activate(true);
        MarkBoundsStale(b.boundsStale);
    }

    // Bullet's broadphase learns new bounds only when a query or the solver needs them (FlushBounds): the
    // trigger pass keeps its own, and a crowd that moves every step would pay a tree update per object per
    // step for nothing.
    void MarkBoundsStale(bool& flag) {
        flag = true;
        anyBoundsStale = true;
    }

    void FlushBounds() {
        if (!anyBoundsStale) return;
        anyBoundsStale = false;
        for (auto& b : bodies) {
            if (!b->boundsStale) continue;
            b->boundsStale = false;
            if (b->inWorld) world.updateSingleAabb(b->body.get());
        }
        for (auto& c : colliders) {
            if (!c->boundsStale) continue;
            c->boundsStale = false;
            if (c->object) world.updateSingleAabb(c->object.get());
        }
    }

    void PlaceStandalone(ColliderEntry& e) {
        if (!e.object || e.childIndex >= 0) return;
        const Pose pose = PoseOf(e.collider->gameObject());
        if (pose == e.pose) return;
        e.pose = pose;
        e.object->setWorldTransform(StandaloneTransform(e));
        MarkBoundsStale(e.boundsStale);
    }

    // Applies field changes, queued moves (on a step) and transform changes of a body and its members.
    void SyncBody(BodyEntry& b, bool step) {
        Rigidbody& rb = *b.rigidbody;
        GameObject& go = rb.gameObject();
        bool rebuild = false;
        for (ColliderEntry* m : b.members)
            if (ShapeChanged(*m)) rebuild = true;
        if (rebuild) {
            // A member that became a trigger leaves the compound; the others get new shapes.
            std::vector<ColliderEntry*> members = b.members;
            for (ColliderEntry* m : members) {
                if (!ShapeChanged(*m)) continue;
                Detach(*m);
                Attach(*m);
            }
        }
        if (b.mass != rb.mass || b.isKinematic != rb.isKinematic || b.useGravity != rb.useGravity) ReAdd(b);
        ApplyDampingAndConstraints(b);

        const int layer = go.layer();
        if (layer != b.layer) {
            b.layer = layer;
            if (b.body->getBroadphaseHandle())
                world.getPairCache()->cleanProxyFromPairs(b.body->getBroadphaseHandle(), &dispatcher);
        }

        bool sweep = false;
        if (step && (rb.pendingPosition_ || rb.pendingRotation_)) {
            if (rb.pendingPosition_) go.transform().SetPosition(*rb.pendingPosition_);
            if (rb.pendingRotation_) go.transform().SetRotation(*rb.pendingRotation_);
            rb.pendingPosition_.reset();
            rb.pendingRotation_.reset();
            sweep = rb.isKinematic;
        }
        PlaceBody(b, sweep);

        // Members on child objects may move relative to the body (animated bones).
        bool childMoved = false;
        for (ColliderEntry* m : b.members) {
            if (m->childIndex < 0 || &m->collider->gameObject() == &go) continue;
            RefreshLayer(*m, nullptr);
            const btTransform local = LocalOffset(*m, b);
            if ((local.getOrigin() - m->local.getOrigin()).length2() >
                    kChildOffsetTolerance * kChildOffsetTolerance ||
                std::fabs(local.getRotation().dot(m->local.getRotation())) < kChildRotationTolerance) {
                m->local = local;
                b.compound->updateChildTransform(m->childIndex, local, false);
                childMoved = true;
            }
        }
        if (childMoved) {
            b.compound->recalculateLocalAabb();
            MarkBoundsStale(b.boundsStale);
        }
        for (ColliderEntry* m : b.members)
            if (&m->collider->gameObject() == &go) m->layer = layer;

        if (step && !rb.isKinematic) {
            if (!(rb.pendingForce_ == Vector3::Zero())) {
                b.body->applyCentralForce(ToBt(rb.pendingForce_));
                b.body->activate(true);
            }
            if (!(rb.pendingTorque_ == Vector3::Zero())) {
                b.body->applyTorque(ToBt(rb.pendingTorque_));
                b.body->activate(true);
            }
        }
        if (step) {
            rb.pendingForce_ = Vector3::Zero();
            rb.pendingTorque_ = Vector3::Zero();
        }
    }

    void SortBodies() {
        if (!bodyOrderDirty) return;
        std::stable_sort(bodies.begin(), bodies.end(),
                         [](const std::unique_ptr<BodyEntry>& x, const std::unique_ptr<BodyEntry>& y) {
                             return x->depth < y->depth;
                         });
        bodyOrderDirty = false;
    }

    void Sync(bool step) {
        fieldsSyncedInFrame = engine.time().frameCount;
        SortBodies();
        // Indices: re-attaching a collider can rebuild bodies but never adds or removes entries.
        for (size_t i = 0; i < bodies.size(); ++i) SyncBody(*bodies[i], step);
        for (size_t i = 0; i < colliders.size(); ++i) SyncStandalone(*colliders[i]);
    }

    // Before a query, kept cheap because the game queries often: every pose, and changed fields (shape
    // sizes, isTrigger, masses) once per frame; those also apply at each fixed step and SyncTransforms.
    void SyncForQuery() {
        if (engine.time().frameCount != fieldsSyncedInFrame) {
            Sync(false);
        } else {
            for (auto& b : bodies) PlaceBody(*b, false);
            for (auto& c : colliders) PlaceStandalone(*c);
        }
        FlushBounds();
    }

    bool HasDynamicBodies() const {
        return std::any_of(bodies.begin(), bodies.end(),
                           [](const std::unique_ptr<BodyEntry>& b) { return b->inWorld && !b->isKinematic; });
    }

    void WriteBack() {
        for (auto& bp : bodies) {
            BodyEntry& b = *bp;
            if (!b.inWorld || b.rigidbody->isKinematic || !b.body->isActive()) continue;
            const btTransform& t = b.body->getWorldTransform();
            Transform& tr = b.rigidbody->gameObject().transform();
            tr.SetPosition(FromBt(t.getOrigin()));
            tr.SetRotation(FromBt(t.getRotation()));
            b.pose = PoseOf(b.rigidbody->gameObject());
        }
    }

    // ---- triggers -------------------------------------------------------------------------------------

    struct TriggerContacts final : btCollisionWorld::ContactResultCallback {
        const Impl& impl;
        const ColliderEntry& self;
        std::vector<std::pair<ColliderEntry*, ColliderEntry*>>& found;
        TriggerContacts(const Impl& i, const ColliderEntry& s,
                        std::vector<std::pair<ColliderEntry*, ColliderEntry*>>& f)
            : impl(i), self(s), found(f) {}

        bool Accepts(const btCollisionObject* object) const {
            if (object == self.object.get()) return false;
            if (const ColliderEntry* o = ColliderOf(object)) {
                if (!self.body && !o->body) return false;  // neither side has a rigidbody
                if (o->body && o->body == self.body) return false;
                return impl.LayersCollide(self.layer, o->layer);
            }
            if (const BodyEntry* b = BodyOf(object)) return b != self.body && !b->members.empty();
            return false;
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            if (cp.getDistance() >= 0) return 0;
            const btCollisionObjectWrapper* other = w0->getCollisionObject() == self.object.get() ? w1 : w0;
            ColliderEntry* o = ColliderOfWrapper(other);
            if (!o || o == &self) return 0;
            if (o->childIndex >= 0 && !impl.LayersCollide(self.layer, o->layer)) return 0;
            found.emplace_back(const_cast<ColliderEntry*>(&self), o);
            return 0;
        }
    };

    using FoundPair = std::pair<PairKey, std::pair<Collider*, Collider*>>;

    // Where a collider's shape is in the world: its own object's, or its body's with the member offset.
    btTransform WorldOf(const ColliderEntry& e) const {
        if (e.object) return e.object->getWorldTransform();
        return e.body->body->getWorldTransform() * e.local;
    }

    // Whether the collider stands in the world with a shape: on its own object, or as a member of a body
    // that is in the world.
    static bool Placed(const ColliderEntry& e) {
        if (!e.shape) return false;
        if (e.object) return true;
        return e.childIndex >= 0 && e.body && e.body->inWorld;
    }

    // What the overlap pass reads of each collider, side by side for all of them (the entries themselves
    // lie all over the heap).
    struct Swept {
        ColliderEntry* entry;
        Collider* collider;
        const btConvexShape* convex;  // null for a mesh
        const BodyEntry* body;
        uint64_t serial;
        int layer;
        bool trigger;
        btTransform at;                  // where the shape is in the world this step
        physics_detail::ShapeCore core;  // of a convex shape, there
    };

    // Sweep groups: whether a collider is a trigger, and whether it has a rigidbody. An overlap is reported
    // when one side is a trigger and one side has a rigidbody.
    static constexpr uint32_t kTriggerGroup = 1, kBodyGroup = 2;
    static constexpr std::array<uint8_t, physics_detail::SweepPairs::kGroups> kSweepMeets = {
        0b1000,  // neither: only a trigger with a body
        0b1100,  // trigger without a body: anything with a body
        0b1010,  // body, no trigger: any trigger
        0b1111,  // trigger with a body: anything
    };

    // An overlap found this step, kept by its pair key; serials past 32 bits (never in practice) leave the
    // packed keys for the general path.
    void AddFound(uint64_t serialA, Collider* a, uint64_t serialB, Collider* b) {
        if (serialB < serialA) {
            std::swap(serialA, serialB);
            std::swap(a, b);
        }
        if (serialB > 0xFFFFFFFFu) packedKeys = false;
        sortBuffer.push_back({(serialA << 32) | serialB, static_cast<uint32_t>(foundColliders.size())});
        foundColliders.emplace_back(a, b);
        foundKeys.push_back({serialA, serialB});
    }

    // A trigger and another collider whose bounds meet: their shapes are tested. Meshes use Bullet's contact
    // test.
    void TestPair(const Swept& trigger, const Swept& other) {
        if (trigger.convex && other.convex) {
            if (physics_detail::CoresOverlap(trigger.core, trigger.convex, trigger.at, other.core,
                                             other.convex, other.at))
                AddFound(trigger.serial, trigger.collider, other.serial, other.collider);
            return;
        }
        std::vector<std::pair<ColliderEntry*, ColliderEntry*>>& found = foundBuffer;
        found.clear();
        TriggerContacts contacts(*this, *trigger.entry, found);
        btCollisionObject* otherObject =
            other.entry->object ? other.entry->object.get() : other.entry->body->body.get();
        world.contactPairTest(trigger.entry->object.get(), otherObject, contacts);
        for (const auto& [x, y] : found) AddFound(x->serial, x->collider, y->serial, y->collider);
    }

    // Every collider's bounds each step, swept along x, then the shapes of the pairs that could report;
    // `out` comes sorted by key, each pair once.
    void FindOverlaps(std::vector<FoundPair>& out) {
        std::vector<physics_detail::SweepBox>& boxes = sweepBoxes;
        const size_t n = colliders.size();
        bool sameSet = swept.size() == n;
        swept.resize(n);
        boxes.resize(n);
        for (size_t i = 0; i < n; ++i) {
            ColliderEntry& e = *colliders[i];
            Swept& c = swept[i];
            if (c.entry != &e) sameSet = false;
            c.entry = &e;
            physics_detail::SweepBox& box = boxes[i];
            box.group = (e.trigger ? kTriggerGroup : 0u) | (e.body ? kBodyGroup : 0u);
            if (!Placed(e)) {
                box.min[0] = 1;
                box.max[0] = 0;
                continue;
            }
            c.collider = e.collider;
            c.convex = e.shape->isConvex() ? static_cast<const btConvexShape*>(e.shape.get()) : nullptr;
            c.body = e.body;
            c.serial = e.serial;
            c.layer = e.layer;
            c.trigger = e.trigger;
            c.at = WorldOf(e);
            if (c.convex) c.core = physics_detail::CoreOf(c.convex, c.at);
            btVector3 lo, hi;
            e.shape->getAabb(c.at, lo, hi);
            for (int k = 0; k < 3; ++k) {
                box.min[k] = lo[k];
                box.max[k] = hi[k];
            }
        }
        if (!sameSet) sweeper.Forget();
        sweeper.Find(boxes, sweptPairs);
        sortBuffer.clear();
        foundColliders.clear();
        foundKeys.clear();
        packedKeys = true;
        for (const auto& [x, y] : sweptPairs) {
            const Swept& a = swept[x];
            const Swept& b = swept[y];
            if (a.body && a.body == b.body) continue;
            if (!LayersCollide(a.layer, b.layer)) continue;
            // Two triggers: a convex one tests the pair when there is one.
            if (a.trigger && (!b.trigger || a.convex)) {
                TestPair(a, b);
            } else {
                TestPair(b, a);
            }
        }
        out.clear();
        out.reserve(foundColliders.size());
        std::vector<physics_detail::KeyedIndex>& order = sortBuffer;
        if (packedKeys) {
            physics_detail::SortByKey(order, sortScratch);
            for (size_t i = 0; i < order.size(); ++i) {
                if (i > 0 && order[i].key == order[i - 1].key) continue;
                out.push_back({foundKeys[order[i].index], foundColliders[order[i].index]});
            }
            return;
        }
        for (size_t i = 0; i < foundColliders.size(); ++i) out.push_back({foundKeys[i], foundColliders[i]});
        std::sort(out.begin(), out.end(), [](const auto& p, const auto& q) { return p.first < q.first; });
        out.erase(std::unique(out.begin(), out.end(),
                              [](const auto& p, const auto& q) { return p.first == q.first; }),
                  out.end());
    }

    // Exits, then enters, then stays, each in key order. The stays (nearly every pair, every step) are
    // copied once, from the new overlap list, after the merge.
    void UpdateOverlaps(std::vector<Event>& events) {
        std::vector<FoundPair>& now = nowBuffer;
        FindOverlaps(now);
        std::vector<Event>& enters = enterBuffer;
        enters.clear();
        events.clear();
        std::vector<std::pair<PairKey, Overlap>>& next = nextBuffer;
        next.clear();
        next.reserve(now.size());
        std::vector<uint8_t>& entered = enteredBuffer;  // by index in next
        entered.clear();
        entered.reserve(now.size());
        auto old = overlaps.begin();
        auto cur = now.begin();
        while (old != overlaps.end() || cur != now.end()) {
            if (cur == now.end() || (old != overlaps.end() && old->first < cur->first)) {
                events.push_back({EventKind::Exit, old->second.a, old->second.b});
                ++old;
            } else if (old == overlaps.end() || cur->first < old->first) {
                Overlap o{Ref<Collider>(cur->second.first), Ref<Collider>(cur->second.second)};
                enters.push_back({EventKind::Enter, o.a, o.b});
                next.emplace_back(cur->first, o);
                entered.push_back(1);
                ++cur;
            } else {
                next.emplace_back(old->first, old->second);
                entered.push_back(0);
                ++old;
                ++cur;
            }
        }
        overlaps.swap(next);
        events.reserve(events.size() + overlaps.size());
        events.insert(events.end(), enters.begin(), enters.end());
        for (size_t i = 0; i < overlaps.size(); ++i)
            if (!entered[i]) events.push_back({EventKind::Stay, overlaps[i].second.a, overlaps[i].second.b});
    }

    static bool StillThere(const Collider* c) { return c && c->inWorld() && !c->IsDestroying(); }

    // A component as Send saw it: alive while its slot keeps the generation (a Ref without the look-ups).
    using Receiver = ColliderEntry::Heard;

    // Calls f(receiver) for each component that declares the hook: the collider's object's, then those of
    // its body's object.
    template <class F>
    static void ForEachListener(Collider& c, const BodyEntry* body, unsigned step, F&& f) {
        const detail::ObjectSlots& slots = detail::ObjectSlots::Get();
        GameObject& own = c.gameObject();
        GameObject* carrier =
            body && &body->rigidbody->gameObject() != &own ? &body->rigidbody->gameObject() : nullptr;
        const auto visit = [&](GameObject& object) {
            if (!(object.ComponentSteps() & step)) return;
            for (const auto& comp : object.components()) {
                if (!comp->HasStep(step)) continue;
                const uint32_t slot = comp->Slot();
                f(Receiver{comp.get(), slot, slots.generations[slot]});
            }
        };
        visit(own);
        if (carrier) visit(*carrier);
    }

    static size_t KindIndex(EventKind kind) {
        return kind == EventKind::Enter ? 0 : kind == EventKind::Stay ? 1 : 2;
    }

    // The collider's listeners (its object's components, then its body's object's, that declare each hook),
    // worked out again when any object's components or the collider's body changed.
    static ColliderEntry& Listeners(Collider& c) {
        ColliderEntry& e = *c.entry_;
        if (e.listenEpoch != GameObject::ComponentsEpoch() || e.listenBody != e.body) [[unlikely]]
            RefreshListeners(c, e);
        return e;
    }

    static void RefreshListeners(Collider& c, ColliderEntry& e) {
        e.listenEpoch = GameObject::ComponentsEpoch();
        e.listenBody = e.body;
        GameObject& own = c.gameObject();
        e.listenSteps = own.ComponentSteps();
        if (e.body && &e.body->rigidbody->gameObject() != &own)
            e.listenSteps |= e.body->rigidbody->gameObject().ComponentSteps();
        constexpr std::array<EventKind, 3> kKinds = {EventKind::Enter, EventKind::Stay, EventKind::Exit};
        for (size_t k = 0; k < kKinds.size(); ++k) {
            uint8_t& count = e.heardCount[k];
            count = 0;
            ForEachListener(c, e.body, StepOf(kKinds[k]), [&](const Receiver& r) {
                if (count == ColliderEntry::kHeard) count = ColliderEntry::kNotKept;
                if (count == ColliderEntry::kNotKept) return;
                e.heard[k][count++] = r;
            });
        }
    }

    void Send(EventKind kind, const Ref<Collider>& selfRef, const Ref<Collider>& otherRef) {
        Collider* self = selfRef.Get();
        Collider* other = otherRef.Get();
        if (!StillThere(self) || !StillThere(other)) return;
        // Only components whose type overrides the hook hear the event: most objects in an overlap (bodies
        // entering a zone, say) have none for one side or for stays. The receivers are copied out first: a
        // callback may add or remove components, or the collider.
        const ColliderEntry& e = Listeners(*self);
        const size_t kindIndex = KindIndex(kind);
        const uint8_t count = e.heardCount[kindIndex];
        if (count == ColliderEntry::kNotKept) {
            SendToMany(kind, selfRef, otherRef);
            return;
        }
        const std::array<Receiver, ColliderEntry::kHeard> receivers = e.heard[kindIndex];
        Call(kind, selfRef, otherRef, receivers.data(), count);
    }

    // A collider whose objects have more listeners for the hook than its entry keeps: looked up each time.
    void SendToMany(EventKind kind, const Ref<Collider>& selfRef, const Ref<Collider>& otherRef) {
        Collider* self = selfRef.Get();
        std::vector<Receiver> receivers;
        ForEachListener(*self, self->entry_->body, StepOf(kind),
                        [&](const Receiver& r) { receivers.push_back(r); });
        Call(kind, selfRef, otherRef, receivers.data(), receivers.size());
    }

    // Calls the hook on each receiver still alive; only a callback can destroy or disable anything, so the
    // two colliders are checked again after one.
    static void Call(EventKind kind, const Ref<Collider>& selfRef, const Ref<Collider>& otherRef,
                     const Receiver* receivers, size_t count) {
        const detail::ObjectSlots& slots = detail::ObjectSlots::Get();
        Collider* other = otherRef.Get();
        for (size_t k = 0; k < count; ++k) {
            const Receiver& r = receivers[k];
            if (slots.generations[r.slot] != r.generation || r.component->IsDestroying()) continue;
            if (k > 0) {
                Collider* self = selfRef.Get();
                other = otherRef.Get();
                if (!StillThere(self) || !StillThere(other)) break;
            }
            switch (kind) {
                case EventKind::Enter:
                    r.component->OnTriggerEnter(*other);
                    break;
                case EventKind::Stay:
                    r.component->OnTriggerStay(*other);
                    break;
                case EventKind::Exit:
                    r.component->OnTriggerExit(*other);
                    break;
            }
        }
    }

    // Whether anything on the collider's object or its body's object declares the hook: most sides of most
    // overlaps (a body in a zone, say) have no listener, and this answers from the entry without visiting
    // the objects.
    static bool MayListen(Collider* c, unsigned step) {
        if (!c || !c->entry_) return false;
        return (Listeners(*c).listenSteps & step) != 0;
    }

    static unsigned StepOf(EventKind kind) {
        return kind == EventKind::Enter  ? Component::kTriggerEnterStep
               : kind == EventKind::Stay ? Component::kTriggerStayStep
                                         : Component::kTriggerExitStep;
    }

    void Deliver(const std::vector<Event>& events) {
        for (const Event& ev : events) {
            const unsigned step = StepOf(ev.kind);
            if (MayListen(ev.a.Get(), step)) Send(ev.kind, ev.a, ev.b);
            if (MayListen(ev.b.Get(), step)) Send(ev.kind, ev.b, ev.a);
        }
    }

    void ForgetOverlapsOf(const Collider& c) {
        std::erase_if(overlaps, [&](const auto& kv) {
            return kv.first.first == c.serial() || kv.first.second == c.serial();
        });
    }

    // ---- queries --------------------------------------------------------------------------------------

    static bool Visible(const ColliderEntry& e, LayerMask mask, bool queryTriggers) {
        return (Layers::MaskOf(e.collider->gameObject().layer()) & mask) != 0 &&
               (queryTriggers || !e.collider->isTrigger);
    }

    struct RayHits final : btCollisionWorld::RayResultCallback {
        LayerMask mask;
        bool queryTriggers;
        struct Hit {
            float fraction;
            ColliderEntry* entry;
            btVector3 normal;
        };
        std::vector<Hit> hits;
        // Visible flat polygons met by the ray, tested after the world's pass (see kFlatPolygonShape).
        mutable std::vector<btCollisionObject*> flat;
        RayHits(LayerMask m, bool t) : mask(m), queryTriggers(t) {}

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (const ColliderEntry* e = ColliderOf(object)) {
                if (!Visible(*e, mask, queryTriggers)) return false;
                if (e->shape && e->shape->getUserIndex() == physics_detail::kFlatPolygonShape) {
                    flat.push_back(object);
                    return false;
                }
                return true;
            }
            if (const BodyEntry* b = BodyOf(object)) return !b->members.empty();
            return false;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const btCollisionObject* object = r.m_collisionObject;
            ColliderEntry* e = ColliderOfHit(object, r.m_localShapeInfo);
            if (!e || !Visible(*e, mask, queryTriggers)) return m_closestHitFraction;
            const btVector3 n = normalInWorldSpace
                                    ? r.m_hitNormalLocal
                                    : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            hits.push_back({r.m_hitFraction, e, n});
            return m_closestHitFraction;  // keep going: the filter above may still reject closer hits
        }
    };

    std::vector<RaycastHit> Ray(Vector3 origin, Vector3 direction, float maxDistance, LayerMask mask,
                                bool queryTriggers) {
        std::vector<RaycastHit> out;
        const Vector3 dir = direction.Normalized();
        if (dir == Vector3::Zero() || !(maxDistance > 0.0f)) return out;
        const float length = std::min(maxDistance, kMaxRayLength);
        const btVector3 from = ToBt(origin);
        const btVector3 to = ToBt(origin + dir * length);
        RayHits cb(mask, queryTriggers);
        // The GJK caster lands on curved shapes (spheres, capsules) within a fraction of a millimetre.
        cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        world.rayTest(from, to, cb);
        if (!cb.flat.empty()) {
            cb.m_flags &= ~static_cast<unsigned>(btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest);
            const btTransform fromAt(btQuaternion::getIdentity(), from);
            const btTransform toAt(btQuaternion::getIdentity(), to);
            for (btCollisionObject* object : cb.flat)
                btCollisionWorld::rayTestSingle(fromAt, toAt, object, object->getCollisionShape(),
                                                object->getWorldTransform(), cb);
        }
        // Nearest hit per collider, then by distance and creation order.
        std::sort(cb.hits.begin(), cb.hits.end(), [](const RayHits::Hit& x, const RayHits::Hit& y) {
            if (x.entry != y.entry) return x.entry->collider->serial() < y.entry->collider->serial();
            return x.fraction < y.fraction;
        });
        for (size_t i = 0; i < cb.hits.size(); ++i) {
            if (i > 0 && cb.hits[i].entry == cb.hits[i - 1].entry) continue;
            const auto& h = cb.hits[i];
            RaycastHit hit;
            hit.distance = h.fraction * length;
            hit.point = origin + dir * hit.distance;
            hit.normal = FromBt(h.normal.normalized());
            hit.collider = h.entry->collider;
            out.push_back(hit);
        }
        std::stable_sort(out.begin(), out.end(), [](const RaycastHit& x, const RaycastHit& y) {
            if (x.distance != y.distance) return x.distance < y.distance;
            return x.collider->serial() < y.collider->serial();
        });
        return out;
    }

    struct SweepHits final : btCollisionWorld::ConvexResultCallback {
        LayerMask mask;
        bool queryTriggers;
        struct Hit {
            float fraction;
            ColliderEntry* entry;
            btVector3 normal;
            btVector3 point;
        };
        std::vector<Hit> hits;
        SweepHits(LayerMask m, bool t) : mask(m), queryTriggers(t) {}

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (const ColliderEntry* e = ColliderOf(object)) return Visible(*e, mask, queryTriggers);
            if (const BodyEntry* b = BodyOf(object)) return !b->members.empty();
            return false;
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            const btCollisionObject* object = r.m_hitCollisionObject;
            ColliderEntry* e = ColliderOfHit(object, r.m_localShapeInfo);
            if (!e || !Visible(*e, mask, queryTriggers)) return m_closestHitFraction;
            const btVector3 n = normalInWorldSpace
                                    ? r.m_hitNormalLocal
                                    : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            hits.push_back({r.m_hitFraction, e, n, r.m_hitPointLocal});
            return m_closestHitFraction;
        }
    };

    struct OverlapContacts final : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* probe;
        LayerMask mask;
        bool queryTriggers;
        std::vector<ColliderEntry*> found;
        OverlapContacts(const btCollisionObject* p, LayerMask m, bool t)
            : probe(p), mask(m), queryTriggers(t) {}

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (const ColliderEntry* e = ColliderOf(object)) return Visible(*e, mask, queryTriggers);
            if (const BodyEntry* b = BodyOf(object)) return !b->members.empty();
            return false;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            if (cp.getDistance() >= 0) return 0;
            const btCollisionObjectWrapper* other = w0->getCollisionObject() == probe ? w1 : w0;
            ColliderEntry* e = ColliderOfWrapper(other);
            if (e && Visible(*e, mask, queryTriggers)) found.push_back(e);
            return 0;
        }
    };

    std::vector<Collider*> OverlapShape(btConvexShape& shape, const btTransform& at, LayerMask mask,
                                        bool queryTriggers) {
        btCollisionObject probe;
        probe.setCollisionShape(&shape);
        probe.setWorldTransform(at);
        OverlapContacts cb(&probe, mask, queryTriggers);
        btVector3 lo, hi;
        shape.getAabb(at, lo, hi);
        std::vector<const btCollisionObject*> candidates;
        BoundsQuery query(candidates);
        broadphase.aabbTest(lo, hi, query);
        for (const btCollisionObject* object : candidates) {
            if (ColliderEntry* e = ColliderOf(object)) {
                if (!e->shape || !Visible(*e, mask, queryTriggers)) continue;
                if (e->shape->isConvex()) {
                    if (ShapesOverlap(&shape, at, static_cast<const btConvexShape*>(e->shape.get()),
                                      object->getWorldTransform()))
                        cb.found.push_back(e);
                } else {
                    world.contactPairTest(&probe, const_cast<btCollisionObject*>(object), cb);
                }
            } else if (const BodyEntry* b = BodyOf(object)) {
                for (ColliderEntry* m : b->members) {
                    if (m->childIndex < 0 || !Visible(*m, mask, queryTriggers)) continue;
                    const btTransform mt = object->getWorldTransform() * m->local;
                    btVector3 mlo, mhi;
                    m->shape->getAabb(mt, mlo, mhi);
                    if (AabbsOverlap(lo, hi, mlo, mhi) &&
                        ShapesOverlap(&shape, at, static_cast<const btConvexShape*>(m->shape.get()), mt))
                        cb.found.push_back(m);
                }
            }
        }
        std::vector<Collider*> out;
        out.reserve(cb.found.size());
        for (ColliderEntry* e : cb.found) out.push_back(e->collider);
        std::sort(out.begin(), out.end(),
                  [](const Collider* x, const Collider* y) { return x->serial() < y->serial(); });
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    Engine& engine;
    PhysicsWorld* owner = nullptr;
    int64_t fieldsSyncedInFrame = -1;
    PairFilter filter;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::array<uint32_t, Layers::kCount> collides{};        // bit b of row a: layers a and b collide
    std::vector<std::unique_ptr<ColliderEntry>> colliders;  // in registration order
    std::vector<std::unique_ptr<BodyEntry>> bodies;         // parents before children
    bool bodyOrderDirty = false;
    bool anyBoundsStale = false;  // some entry's boundsStale is set
    // Current trigger overlaps, sorted by key.
    std::vector<std::pair<PairKey, Overlap>> overlaps;
    // Per-step work lists, kept to reuse their memory.
    std::vector<std::pair<ColliderEntry*, ColliderEntry*>> foundBuffer;
    physics_detail::SweepPairs sweeper{kSweepMeets};
    std::vector<Swept> swept;  // by collider index, as the sweep last saw them
    std::vector<physics_detail::SweepBox> sweepBoxes;
    std::vector<std::pair<uint32_t, uint32_t>> sweptPairs;
    std::vector<std::pair<Collider*, Collider*>> foundColliders;  // lower serial first
    std::vector<PairKey> foundKeys;
    bool packedKeys = true;
    std::vector<FoundPair> nowBuffer;
    std::vector<physics_detail::KeyedIndex> sortBuffer, sortScratch;
    std::vector<std::pair<PairKey, Overlap>> nextBuffer;
    std::vector<Event> enterBuffer, eventBuffer;
    std::vector<uint8_t> enteredBuffer;

    bool HasOverlap(const PairKey& key) const {
        const auto it = std::lower_bound(overlaps.begin(), overlaps.end(), key,
                                         [](const auto& kv, const PairKey& k) { return kv.first < k; });
        return it != overlaps.end() && it->first == key;
    }
};

// ---- PhysicsWorld ------------------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
    if (auto* w = engine.GetSystem<PhysicsWorld>()) return *w;
    return *engine.AddSystem<PhysicsWorld>(engine);
}

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
    impl_->owner = this;
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::FixedStep(Engine&, float fixedDelta) {
    Impl& m = *impl_;
    m.Sync(true);
    if (m.HasDynamicBodies()) {
        m.FlushBounds();
        m.world.stepSimulation(fixedDelta, 0);
        m.WriteBack();
        // Colliders carried by the bodies that just moved (triggers, meshes) follow before overlaps are read.
        for (size_t i = 0; i < m.colliders.size(); ++i) m.SyncStandalone(*m.colliders[i]);
    } else {
        // Nothing for the solver to move (triggers do not need it): only what the step would do for
        // kinematic bodies, the velocities their moves imply.
        for (auto& b : m.bodies)
            if (b->inWorld && b->isKinematic) b->body->saveKinematicState(fixedDelta);
    }
    // The event list is taken for the step and put back after it, so a step run from a callback gets its own.
    std::vector<Impl::Event> events = std::move(m.eventBuffer);
    m.UpdateOverlaps(events);
    m.Deliver(events);
    events.clear();
    m.eventBuffer = std::move(events);
}

void PhysicsWorld::OnSceneUnloading(Engine&, Scene& scene) {
    // The whole scene goes at once: take its objects out of Bullet in one pass, without the compound
    // rebuilds and re-attachments that colliders leaving one by one would cause.
    Impl& m = *impl_;
    auto inScene = [&scene](const Component* c) { return &c->scene() == &scene; };
    std::erase_if(m.overlaps, [&](const auto& kv) {
        const Collider* a = kv.second.a.Get();
        const Collider* b = kv.second.b.Get();
        return !a || !b || inScene(a) || inScene(b);
    });
    for (auto& b : m.bodies) {
        if (!inScene(b->rigidbody)) continue;
        if (b->inWorld) m.world.removeRigidBody(b->body.get());
        b->inWorld = false;
        b->members.clear();
        b->rigidbody->entry_ = nullptr;
    }
    for (auto& c : m.colliders) {
        if (!inScene(c->collider)) continue;
        if (c->object) m.world.removeCollisionObject(c->object.get());
        c->object.reset();
        c->collider->entry_ = nullptr;
    }
    std::erase_if(m.colliders, [](const std::unique_ptr<ColliderEntry>& c) { return !c->collider->entry_; });
    std::erase_if(m.bodies, [](const std::unique_ptr<BodyEntry>& b) { return !b->rigidbody->entry_; });
}

Vector3 PhysicsWorld::gravity() const {
    return FromBt(impl_->world.getGravity());
}

void PhysicsWorld::SetGravity(Vector3 gravity) {
    impl_->world.setGravity(ToBt(gravity));
    for (auto& b : impl_->bodies)
        if (!b->rigidbody->useGravity) b->body->setGravity(btVector3(0, 0, 0));
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (layerA < 0 || layerA >= Layers::kCount || layerB < 0 || layerB >= Layers::kCount) return;
    auto set = [&](int row, int column) {
        uint32_t& bits = impl_->collides[static_cast<size_t>(row)];
        const uint32_t bit = 1u << static_cast<unsigned>(column);
        bits = ignore ? (bits & ~bit) : (bits | bit);
    };
    set(layerA, layerB);
    set(layerB, layerA);
    // Existing broadphase pairs were admitted under the old matrix.
    Impl& m = *impl_;
    for (auto& b : m.bodies)
        if (b->inWorld && b->body->getBroadphaseHandle())
            m.world.getPairCache()->cleanProxyFromPairs(b->body->getBroadphaseHandle(), &m.dispatcher);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
    return !impl_->LayersCollide(layerA, layerB);
}

bool PhysicsWorld::LayersCollide(int layerA, int layerB) const {
    return impl_->LayersCollide(layerA, layerB);
}

void PhysicsWorld::SyncTransforms() {
    impl_->Sync(false);
    impl_->FlushBounds();
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask layerMask,
                           RaycastHit* hit, bool queryTriggers) {
    impl_->SyncForQuery();
    auto hits = impl_->Ray(origin, direction, maxDistance, layerMask, queryTriggers);
    if (hits.empty()) return false;
    if (hit) *hit = hits.front();
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                 LayerMask layerMask, bool queryTriggers) {
    impl_->SyncForQuery();
    return impl_->Ray(origin, direction, maxDistance, layerMask, queryTriggers);
}

bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                              LayerMask layerMask, RaycastHit* hit, bool queryTriggers) {
    impl_->SyncForQuery();
    const Vector3 dir = direction.Normalized();
    if (dir == Vector3::Zero() || !(maxDistance > 0.0f) || !(radius > 0.0f)) return false;
    const float length = std::min(maxDistance, kMaxRayLength);
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * length));
    Impl::SweepHits cb(layerMask, queryTriggers);
    impl_->world.convexSweepTest(&sphere, from, to, cb);
    if (cb.hits.empty()) return false;
    const auto best = std::min_element(cb.hits.begin(), cb.hits.end(), [](const auto& x, const auto& y) {
        if (x.fraction != y.fraction) return x.fraction < y.fraction;
        return x.entry->collider->serial() < y.entry->collider->serial();
    });
    if (hit) {
        hit->distance = best->fraction * length;
        hit->point = FromBt(best->point);
        hit->normal = FromBt(best->normal.normalized());
        hit->collider = best->entry->collider;
    }
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, LayerMask layerMask,
                                                   bool queryTriggers) {
    impl_->SyncForQuery();
    if (!(radius > 0.0f)) return {};
    btSphereShape sphere(radius);
    return impl_->OverlapShape(sphere, btTransform(btQuaternion::getIdentity(), ToBt(center)), layerMask,
                               queryTriggers);
}

std::vector<Collider*> PhysicsWorld::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion rotation,
                                                LayerMask layerMask, bool queryTriggers) {
    impl_->SyncForQuery();
    const Vector3 h{std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z)};
    const float smallest = std::min({h.x, h.y, h.z});
    if (!(smallest > 0.0f)) return {};
    btBoxShape box(ToBt(h));
    box.setMargin(std::min(box.getMargin(), smallest * 0.5f));
    return impl_->OverlapShape(box, btTransform(ToBt(rotation), ToBt(center)), layerMask, queryTriggers);
}

bool PhysicsWorld::IsOverlapping(const Collider& a, const Collider& b) const {
    return impl_->HasOverlap(KeyOf(a, b));
}

size_t PhysicsWorld::overlapCount() const {
    return impl_->overlaps.size();
}
size_t PhysicsWorld::colliderCount() const {
    return impl_->colliders.size();
}
size_t PhysicsWorld::bodyCount() const {
    return impl_->bodies.size();
}

// ---- registration --------------------------------------------------------------------------------------

void PhysicsWorld::Register(Collider& collider) {
    if (collider.entry_) return;
    Impl& m = *impl_;
    auto entry = std::make_unique<ColliderEntry>();
    entry->collider = &collider;
    entry->serial = collider.serial();
    collider.entry_ = entry.get();
    collider.world_ = this;
    m.Attach(*entry);
    m.colliders.push_back(std::move(entry));
}

void PhysicsWorld::Unregister(Collider& collider) {
    ColliderEntry* e = collider.entry_;
    if (!e) return;
    Impl& m = *impl_;
    m.ForgetOverlapsOf(collider);
    m.Detach(*e);
    collider.entry_ = nullptr;
    std::erase_if(m.colliders, [e](const std::unique_ptr<ColliderEntry>& c) { return c.get() == e; });
}

void PhysicsWorld::Rebuild(Collider& collider) {
    if (ColliderEntry* e = collider.entry_) {
        impl_->Detach(*e);
        impl_->Attach(*e);
    }
}

void PhysicsWorld::Register(Rigidbody& rb) {
    if (rb.entry_) return;
    Impl& m = *impl_;
    auto entry = std::make_unique<BodyEntry>();
    BodyEntry& b = *entry;
    b.rigidbody = &rb;
    b.depth = DepthOf(rb.gameObject());
    b.layer = rb.gameObject().layer();
    b.pose = PoseOf(rb.gameObject());
    b.compound = std::make_unique<btCompoundShape>(true, 0);
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b.compound.get(), btVector3(0, 0, 0));
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserIndex(physics_detail::kBodyEntry);
    b.body->setUserPointer(&b);
    b.body->setWorldTransform(ToBt(b.pose));
    b.body->setInterpolationWorldTransform(ToBt(b.pose));
    b.body->setLinearVelocity(ToBt(rb.storedVelocity_));
    b.body->setAngularVelocity(ToBt(rb.storedAngularVelocity_));
    rb.entry_ = &b;
    rb.world_ = this;
    m.bodies.push_back(std::move(entry));
    m.bodyOrderDirty = true;
    m.ReAdd(b);

    // Colliders below now move with this body unless a nearer rigidbody holds them.
    std::vector<Collider*> below;
    rb.gameObject().GetComponentsInChildren(below);
    for (Collider* c : below) {
        ColliderEntry* e = c->entry_;
        if (!e || c->world_ != this || m.FindBody(*c) == e->body) continue;
        m.Detach(*e);
        m.Attach(*e);
    }
}

void PhysicsWorld::Unregister(Rigidbody& rb) {
    BodyEntry* b = rb.entry_;
    if (!b) return;
    Impl& m = *impl_;
    rb.storedVelocity_ = FromBt(b->body->getLinearVelocity());
    rb.storedAngularVelocity_ = FromBt(b->body->getAngularVelocity());
    std::vector<ColliderEntry*> carried;
    for (auto& c : m.colliders)
        if (c->body == b) carried.push_back(c.get());
    for (ColliderEntry* e : carried) {
        if (e->object) {
            m.world.removeCollisionObject(e->object.get());
            e->object.reset();
        }
        e->body = nullptr;
        e->childIndex = -1;
    }
    b->members.clear();
    if (b->inWorld) m.world.removeRigidBody(b->body.get());
    rb.entry_ = nullptr;
    std::erase_if(m.bodies, [b](const std::unique_ptr<BodyEntry>& x) { return x.get() == b; });
    for (ColliderEntry* e : carried) m.Attach(*e);
}

}  // namespace engine
