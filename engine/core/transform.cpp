// World-space pose derived from the parent chain.
#include "engine/core/transform.h"

#include <cmath>

#include "engine/core/game_object.h"

namespace engine {

namespace {
// Computes world poses by recursing from a transform through its parents to the root, where local
// and world values coincide. Nothing is cached, so a deeper object costs more per call and a moved
// parent shows at once. World setters invert the parent's pose and store the local result.
float SafeInverse(float v) { return std::fabs(v) < 1e-12f ? 0.0f : 1.0f / v; }
}  // namespace

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

Vector3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * localRotation_ : localRotation_;
}

Vector3 Transform::lossyScale() const {
    const Transform* p = parent();
    return p ? Vector3::Scale(p->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(Vector3 world) {
    const Transform* p = parent();
    localPosition_ = p ? p->InverseTransformPoint(world) : world;
}

void Transform::SetRotation(Quaternion world) {
    const Transform* p = parent();
    localRotation_ = p ? Quaternion::Inverse(p->rotation()) * world : world;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    return rotation() * Vector3::Scale(lossyScale(), local) + position();
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Vector3 s = lossyScale();
    const Vector3 unrotated = Quaternion::Inverse(rotation()) * (world - position());
    // Undoes scale last, the reverse of TransformPoint. An axis scaled to 0 has no inverse and
    // yields 0 instead of infinity, so a position set under such a parent gets 0 on that axis.
    return {unrotated.x * SafeInverse(s.x), unrotated.y * SafeInverse(s.y), unrotated.z * SafeInverse(s.z)};
}

Vector3 Transform::InverseTransformDirection(Vector3 world) const {
    return Quaternion::Inverse(rotation()) * world;
}

void Transform::LookAt(Vector3 worldTarget, Vector3 up) {
    const Vector3 dir = worldTarget - position();
    // A target at the object's own position gives no direction, so the rotation stays.
    if (dir.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, up));
}

}  // namespace engine
