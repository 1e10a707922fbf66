// The base of everything an element draws (images, labels, the joystick): colour and touch catching.
#pragma once

#include "engine/math/vector.h"
#include "engine/ui/rect.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

class RectTransform;
class UiMeshWriter;
struct ElementSpace;

// A graphic draws inside its object's RectTransform, in tree order (parents before children). With
// raycastTarget set it catches touches inside that rect, for itself and the controls above it.
class Graphic : public UiBehaviour {
  public:
    UiKind uiKind() const override { return UiKind::Graphic; }
    Color color = Color::White();
    bool raycastTarget = true;

    void VisitFields(FieldVisitor& v) override;

    RectTransform* rectTransform() const;
    // Adds the graphic's quads for its laid-out `rect`; `alpha` is the combined alpha of its groups.
    virtual void Populate(UiMeshWriter& out, const ElementSpace& space, const Rect& rect, float alpha) = 0;

    // The colour of a control's state (pressed, disabled) multiplied into `color` when drawing.
    Color tint() const { return tint_; }
    void SetTint(Color tint) { tint_ = tint; }
    // color x tint, with the alpha multiplied by `alpha`.
    Color DrawColor(float alpha) const;

  private:
    Color tint_ = Color::White();
};

}  // namespace engine::ui
