// A value between a minimum and a maximum, set by dragging along the slider; its fill and handle follow.
#pragma once

#include <cstdint>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine::ui {

class RectTransform;

enum class SliderDirection : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable {
    ENGINE_COMPONENT(Slider)
  public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    // Anchored from the start edge to the value (its parent's rect is the track).
    Ref<RectTransform> fillRect;
    // Anchored at the value along the track.
    Ref<RectTransform> handleRect;
    UiEvent<float> onValueChanged;

    void VisitFields(FieldVisitor& v) override;

    float value() const { return value_; }
    // Clamped to the range (and rounded with wholeNumbers); raises onValueChanged when it changes.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    // Places the fill and handle; the layout pass calls it before laying out the children.
    void UpdateVisuals();
    void OnLayout() override { UpdateVisuals(); }

    void OnPointerDown(UiSystem&, Vector2 point) override { DragTo(point); }
    void OnPointerDrag(UiSystem&, Vector2 point) override { DragTo(point); }

  private:
    void DragTo(Vector2 point);
    float Sanitize(float v) const;
    float value_ = 0.0f;
};

}  // namespace engine::ui
