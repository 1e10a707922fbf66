// Joystick drawing.
#include "engine/ui/joystick_view.h"

#include "engine/input/input_system.h"
#include "engine/ui/ui_mesh.h"

namespace engine::ui {

// Shows the input system's joystick and keeps no stick state of its own. Update writes the
// configured radius into the stick, value reads its deflection, and Populate draws base and knob
// as two discs in screen space. Each looks up the input system anew and copes with there being
// none.
void JoystickView::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    v("radius", radius);
    v("knobRadius", knobRadius);
    v("baseColor", baseColor);
    v("knobColor", knobColor);
    v("showWhenIdle", showWhenIdle);
}

void JoystickView::Update() {
    if (auto* input = input::InputSystem::Find(engine())) input->joystick().radius = radius;
}

Vector2 JoystickView::value() const {
    auto* input = input::InputSystem::Find(engine());
    return input ? input->joystick().value() : Vector2{};
}

void JoystickView::Populate(UiMeshWriter& out, const ElementSpace&, const Rect&, float alpha) {
    auto* input = input::InputSystem::Find(engine());
    if (!input) return;
    const input::FloatingJoystick& stick = input->joystick();
    if (!stick.isActive() && !showWhenIdle) return;
    const Vector2 center = stick.isActive() ? stick.center() : input->StickAnchor();
    const Vector2 knob = stick.isActive() ? stick.knobPosition() : center;
    // Recovers the screen scale from the stick, so the knob grows with the base: 300 pixels for a
    // radius of 150 gives 2, and a knobRadius of 60 draws at 120 pixels. A radius of zero or less
    // divides by 1 instead.
    const float pixelsPerUnit = stick.RadiusPixels() / (stick.radius > 0 ? stick.radius : 1.0f);
    const AtlasRegion disc = out.atlas().circleRegion();
    const std::array<Vector2, 4> uvs{
        Vector2{disc.u0, disc.v1}, {disc.u0, disc.v0}, {disc.u1, disc.v0}, {disc.u1, disc.v1}};
    auto circle = [&](Vector2 at, float r, Color c) {
        const Color tinted{c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a * alpha};
        out.ScreenQuad(
            {Vector2{at.x - r, at.y - r}, {at.x - r, at.y + r}, {at.x + r, at.y + r}, {at.x + r, at.y - r}},
            uvs, tinted);
    };
    circle(center, stick.RadiusPixels(), baseColor);
    circle(knob, knobRadius * pixelsPerUnit, knobColor);
}

}  // namespace engine::ui
