// The humanoid rig built from scene data.
#include "engine/demo/humanoid_rig.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {

void HumanoidRig::VisitFields(FieldVisitor& v) {
    v("rigName", rigName);
    v("offset", offset);
    v("scale", scale);
    v("yaw", yaw);
    // The members of colors are visited as separate top-level entries, next to the placement.
    v("skin", colors.skin);
    v("shirt", colors.shirt);
    v("trousers", colors.trousers);
    v("weapon", colors.weapon);
}

void HumanoidRig::Awake() {
    if (rig_) return;
    // Only direct children are searched. A child found here is adopted as it stands: offset, yaw,
    // scale and colors are not applied to it.
    for (GameObject* child : gameObject().children())
        if (child->name() == rigName) {
            rig_ = child;
            return;
        }
    GameObject* root = BuildHumanoidRig(gameObject().scene(), &gameObject(), rigName, colors);
    // The placement is local, relative to this object, which is passed as the rig's parent.
    root->transform().SetLocalPosition(offset);
    root->transform().SetLocalEulerAngles({0, yaw, 0});
    root->transform().SetLocalScale(Vector3::One() * scale);
    rig_ = root;
}

}  // namespace engine
