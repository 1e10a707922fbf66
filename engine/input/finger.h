// One finger (or the mouse, or the virtual stick finger) touching the screen.
#pragma once

#include <cstdint>

#include "engine/math/vector.h"

namespace engine::input {

// Screen positions are pixels of the window's drawable area with the origin at the bottom-left corner
// and y up, the same space as screen-canvas positions and WorldToScreen.
struct Finger {
    int32_t id = 0;
    Vector2 screenPosition;
    Vector2 startScreenPosition;  // where it went down
    Vector2 screenDelta;          // movement of the last event (zero for a down)
    // It went down over a raycast target of the user interface; the floating joystick ignores it.
    bool startedOverGui = false;
    // Made by the keyboard or a fed stick value rather than a touch or the mouse.
    bool isVirtual = false;
    bool isDown = false;  // false in the finger-up event
    double downTime = 0;  // unscaled engine time of the down
    double age(double now) const { return now - downTime; }
};

}  // namespace engine::input
