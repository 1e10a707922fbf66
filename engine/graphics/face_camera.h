// Keeps an object turned toward the main camera (overhead bars, labels on world canvases), whatever
// its parent does.
#pragma once

#include "engine/core/component.h"

namespace engine {

// In the late update, sets the world rotation to look the way the main camera looks (+Z along its view,
// up along its up), which shows a world canvas its reader the right way round. `flip` turns it to face
// the other way, for content that is read from its +Z side.
class FaceCamera : public Component {
    ENGINE_COMPONENT(FaceCamera)
  public:
    bool flip = false;

    void VisitFields(FieldVisitor& v) override { v("flip", flip); }
    void LateUpdate() override;
    // The same turn, now (tests, and objects created after the late update).
    void Apply();
};

}  // namespace engine
