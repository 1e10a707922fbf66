// Slider values and dragging.
#include "engine/ui/slider.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

// Turns a touch point into a value and the value into anchors. DragTo projects the point onto the
// track to get a fraction, SetNormalizedValue maps that onto the range, and SetValue limits,
// stores, redraws and notifies. UpdateVisuals works only from the stored value, so a layout pass
// can repeat it at no risk of raising the event.
void Slider::VisitFields(FieldVisitor& v) {
    Selectable::VisitFields(v);
    v("minValue", minValue);
    v("maxValue", maxValue);
    v("wholeNumbers", wholeNumbers);
    // The visitor gets the stored value directly, bypassing Sanitize and onValueChanged.
    v("value", value_);
    v("direction", direction);
    v("fillRect", fillRect);
    v("handleRect", handleRect);
}

float Slider::Sanitize(float v) const {
    // Limits given in the wrong order still form a valid clamping range.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = mathf::Clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::SetValue(float v) {
    const float next = Sanitize(v);
    // Drags that round to the same whole number stop here, so listeners hear only real changes.
    if (next == value_) return;
    value_ = next;
    // The visuals move before listeners run, so a listener sees the fill and handle in step with
    // the new value.
    UpdateVisuals();
    onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Sanitize(v);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    // An empty range would make the fraction a division by zero, so it counts as the start.
    if (maxValue == minValue) return 0.0f;
    return mathf::InverseLerp(minValue, maxValue, value_);
}

void Slider::SetNormalizedValue(float t) {
    SetValue(mathf::LerpUnclamped(minValue, maxValue, mathf::Clamp01(t)));
}

void Slider::UpdateVisuals() {
    const float t = normalizedValue();
    const bool vertical =
        direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    const bool reversed =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const int axis = vertical ? 1 : 0;
    auto set = [axis](Vector2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
    // The fill spans the full cross axis and grows from the start edge: RightToLeft at t = 0.25
    // anchors x from 0.75 to 1, and the handle below sits at 0.75.
    if (RectTransform* fill = fillRect.Get()) {
        Vector2 lo{0, 0}, hi{1, 1};
        if (reversed)
            set(lo, 1.0f - t);
        else
            set(hi, t);
        fill->anchorMin = lo;
        fill->anchorMax = hi;
    }
    if (RectTransform* handle = handleRect.Get()) {
        Vector2 lo{0, 0}, hi{1, 1};
        set(lo, reversed ? 1.0f - t : t);
        set(hi, reversed ? 1.0f - t : t);
        handle->anchorMin = lo;
        handle->anchorMax = hi;
    }
}

void Slider::DragTo(Vector2 point) {
    // The track is the slider's own rect; its screen corners handle rotation and world canvases alike.
    const RectTransform* rt = gameObject().GetComponent<RectTransform>();
    if (!rt || !rt->wasLaidOut()) return;
    const auto& c = rt->screenCorners();  // bottom-left, top-left, top-right, bottom-right
    const bool vertical =
        direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    const bool reversed =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const Vector2 start = c[0];
    const Vector2 axis = vertical ? c[1] - c[0] : c[3] - c[0];
    const float len2 = axis.SqrMagnitude();
    // A track collapsed to a point has no direction to project on.
    if (len2 <= 1e-6f) return;
    // Distance across the track adds nothing to the dot product. On a 200-pixel track, a point 50
    // pixels along gives 50 * 200 / 40000 = 0.25.
    float t = mathf::Clamp01(Vector2::Dot(point - start, axis) / len2);
    if (reversed) t = 1.0f - t;
    SetNormalizedValue(t);
}

}  // namespace engine::ui
