// Draws the input system's floating joystick (a base disc and a knob) while a finger holds it, and sets
// its radius from scene data.
#pragma once

#include <string>

#include "engine/ui/graphic.h"

namespace engine::ui {

// Place it under a screen canvas (it draws at the joystick's screen points, not in its own rect). It
// catches no touches.
class JoystickView : public Graphic {
    ENGINE_COMPONENT(JoystickView)
  public:
    float radius = 150.0f;     // reference units; written to the joystick each frame
    float knobRadius = 60.0f;  // reference units
    Color baseColor{1, 1, 1, 0.35f};
    Color knobColor{1, 1, 1, 0.8f};
    // Also draw it, at the stick anchor, while no finger holds it.
    bool showWhenIdle = false;

    JoystickView() { raycastTarget = false; }
    void VisitFields(FieldVisitor& v) override;
    // Update: hands the radius to the joystick.
    void Update() override;
    void Populate(UiMeshWriter& out, const ElementSpace& space, const Rect& rect, float alpha) override;

    // The joystick's deflection (zero without an input system).
    Vector2 value() const;
};

}  // namespace engine::ui
