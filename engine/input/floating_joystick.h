// The floating circular joystick: it appears where a finger goes down and reads the finger's offset.
#pragma once

#include <cstdint>

#include "engine/input/finger.h"
#include "engine/math/vector.h"

namespace engine::input {

// The first finger that goes down outside the user interface while the joystick is free takes it: the
// base sits where that finger went down and the value is the finger's offset from there divided by the
// radius, clamped to the unit circle (x right, y up). Releasing the finger (or Release) sets it to zero.
// The keyboard and fed stick values steer it through a virtual finger (see InputSystem).
class FloatingJoystick {
  public:
    // Radius of full deflection, in layout units of the reference resolution (1080 x 1920).
    float radius = 150.0f;
    // How layout units map to screen pixels: the reference scale blend (see ui::Screen::ScaleFor).
    float matchWidthOrHeight = 0.5f;

    // Finger events, in the order the input system raises them; each returns whether it changed the joystick.
    bool OnFingerDown(const Finger& finger);
    bool OnFingerMove(const Finger& finger);
    bool OnFingerUp(const Finger& finger);
    // Lets go of the finger, as if it went up.
    void Release();

    // The deflection, |value| <= 1; zero while no finger holds the joystick.
    Vector2 value() const;
    bool isActive() const { return fingerId_ != kNoFinger; }
    int32_t fingerId() const { return fingerId_; }
    // Screen points of the base (where the finger went down) and of the knob (the finger, held inside
    // the radius); both are meaningful only while active.
    Vector2 center() const { return center_; }
    Vector2 knobPosition() const;
    // The radius in screen pixels at the current screen size.
    float RadiusPixels() const;

  private:
    static constexpr int32_t kNoFinger = INT32_MIN;
    int32_t fingerId_ = kNoFinger;
    Vector2 center_;
    Vector2 position_;
};

}  // namespace engine::input
