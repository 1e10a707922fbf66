// Control state.
#include "engine/ui/selectable.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas_group.h"

namespace engine::ui {

// Exposes the control's fields to a visitor and works out, afresh on each call, whether it may
// react and which graphic it tints.
void Selectable::VisitFields(FieldVisitor& v) {
    v("interactable", interactable);
    v("targetGraphic", targetGraphic);
    v("normalColor", normalColor);
    v("pressedColor", pressedColor);
    v("disabledColor", disabledColor);
}

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && GroupStateOf(gameObject()).interactable;
}

Graphic* Selectable::ResolvedTargetGraphic() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    // Null when no target is set and the object has no Graphic.
    return gameObject().GetComponent<Graphic>();
}

}  // namespace engine::ui
