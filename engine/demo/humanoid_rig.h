// Builds a primitive humanoid rig (engine/anim/rig.h) under its object when it wakes, from colours and a
// placement a scene file gives, so that scene data alone can put an animated figure on any object.
#pragma once

#include <string>

#include "engine/anim/rig.h"
#include "engine/core/component.h"
#include "engine/math/vector.h"

namespace engine {

// The rig is a child object named `rigName`, placed at `offset` with the uniform `scale` (the humanoid
// stands about 1.8 m tall with its feet at the rig's origin). An Animator on this object or above it
// drives the parts by name. A rig already present under that name (a reload, a copy) is kept.
class HumanoidRig : public Component {
    ENGINE_COMPONENT(HumanoidRig)
  public:
    std::string rigName = "Rig";
    Vector3 offset;   // of the rig's feet from this object
    float scale = 1;  // uniform, 1: about 1.8 m tall
    float yaw = 0;    // degrees about Y, when the figure should face away from the object's forward
    HumanoidColors colors;

    void VisitFields(FieldVisitor& v) override;

    // Awake: builds the rig (once).
    void Awake() override;

    GameObject* rig() const { return rig_.Get(); }

  private:
    Ref<GameObject> rig_;
};

}  // namespace engine
