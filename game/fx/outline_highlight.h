// The outline-highlight effect: a coloured glow around an object's meshes, shown while enabled and
// highlighted. The renderer reads it; the game only switches it.
#pragma once

#include "engine/core/component.h"
#include "engine/math/vector.h"

namespace tavrin {

class OutlineHighlight : public engine::Component {
    ENGINE_COMPONENT(OutlineHighlight)

  public:
    engine::Color color{1, 0, 0, 1};
    float width = 0.04f;
    bool highlighted = false;

    void VisitFields(engine::FieldVisitor& v) override {
        v("color", color);
        v("width", width);
        v("highlighted", highlighted);
    }

    bool isShown() const { return isActiveAndEnabled() && highlighted; }
};

}  // namespace tavrin
