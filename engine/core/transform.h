// Position, rotation and scale of a game object relative to its parent.
#pragma once

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

// Holds an object's pose as local position, rotation and scale, and derives world values from the
// parent chain whenever they are asked for. Setters for world values convert to local ones and
// store those, so a child keeps its local pose and moves along when its parent moves.
class GameObject;

class Transform {
public:
    // Keeps a reference, so the game object must outlive its transform.
    explicit Transform(GameObject& owner) : owner_(owner) {}

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const;

    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    void SetLocalPosition(Vector3 p) { localPosition_ = p; }
    void SetLocalRotation(Quaternion q) { localRotation_ = q; }
    void SetLocalScale(Vector3 s) { localScale_ = s; }
    // Read back from the quaternion, so the angles can differ from those set: 450 degrees about
    // one axis is the same rotation as 90.
    Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { localRotation_ = Quaternion::Euler(e); }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    void SetPosition(Vector3 world);
    void SetRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }

    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }
    void SetForward(Vector3 dir) { SetRotation(Quaternion::LookRotation(dir)); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    // Rotation alone; scale and position do not affect a direction.
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const;

    // Moves along world axes, whatever the object's rotation.
    void Translate(Vector3 delta) { SetPosition(position() + delta); }
    // Rotates by Euler degrees about the object's own axes.
    void Rotate(Vector3 eulerDegrees) { localRotation_ = localRotation_ * Quaternion::Euler(eulerDegrees); }
    void LookAt(Vector3 worldTarget, Vector3 up = Vector3::Up());

private:
    GameObject& owner_;
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
};

}  // namespace engine
