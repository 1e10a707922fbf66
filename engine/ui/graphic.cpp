// Graphic fields and colour.
#include "engine/ui/graphic.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

// Lists the colour and touch flag for the visitor, and multiplies colour, tint and group alpha
// into the drawn colour; the tint itself is not visited.
void Graphic::VisitFields(FieldVisitor& v) {
    v("color", color);
    v("raycastTarget", raycastTarget);
}

RectTransform* Graphic::rectTransform() const {
    return gameObject().GetComponent<RectTransform>();
}

Color Graphic::DrawColor(float alpha) const {
    return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a * alpha};
}

}  // namespace engine::ui
