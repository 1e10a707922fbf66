// Where a finger presses a control, checked the way a person would see it: the control is active,
// enabled, visible, takes touches, is interactable and is the control a touch at its centre reaches.
// Scripted presses and the automatic player both tap through this, so neither taps what a person could
// not.
#pragma once

#include <optional>
#include <string>

#include "engine/math/vector.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace engine::ui {

class UiSystem;

struct PressPoint {
    // The screen point to touch (bottom-left origin, y up); empty when the control cannot be pressed.
    std::optional<Vector2> point;
    // Why it cannot be pressed, e.g. "not interactable", "hidden (CanvasGroup alpha 0)", "covered by X".
    std::string refusal;
    explicit operator bool() const { return point.has_value(); }
};

// The press point of the control (a Selectable) on `element`.
PressPoint FindPressPoint(UiSystem& ui, const GameObject& element);

}  // namespace engine::ui
