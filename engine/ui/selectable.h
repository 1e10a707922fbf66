// The base of touchable controls: interactable state, the colour tint of its target graphic, and the
// pointer hooks the UI system calls.
#pragma once

#include "engine/core/object.h"
#include "engine/math/vector.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

class UiSystem;

// A touch that lands on a raycast target goes to the first enabled control on that target's object or
// above it. A control reacts only while interactable (its own flag and every canvas group above it).
class Selectable : public UiBehaviour {
  public:
    UiKind uiKind() const override { return UiKind::Selectable; }
    bool interactable = true;
    // The graphic tinted by the control's state; empty: the first Graphic on the control's object.
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void VisitFields(FieldVisitor& v) override;

    // Interactable here and in every canvas group above, active and enabled.
    bool IsInteractable() const;
    // A finger is holding the control down and is still over it.
    bool isPressed() const { return pressed_; }
    Graphic* ResolvedTargetGraphic() const;

    // Pointer hooks, called only while interactable (points are screen points). Down and drag see every
    // point; PointerClick follows an up over the same control that took the down.
    virtual void OnPointerDown(UiSystem&, Vector2) {}
    virtual void OnPointerDrag(UiSystem&, Vector2) {}
    virtual void OnPointerUp(UiSystem&, Vector2) {}
    virtual void OnPointerClick() {}
    // Called by each layout pass before the control's children are laid out (a slider places its fill).
    virtual void OnLayout() {}

  private:
    friend class UiSystem;
    bool pressed_ = false;
};

}  // namespace engine::ui
