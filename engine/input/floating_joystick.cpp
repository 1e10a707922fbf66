// Floating joystick arithmetic.
#include "engine/input/floating_joystick.h"

#include <algorithm>

#include "engine/ui/screen.h"

namespace engine::input {

bool FloatingJoystick::OnFingerDown(const Finger& finger) {
    if (isActive() || finger.startedOverGui) return false;
    fingerId_ = finger.id;
    center_ = finger.screenPosition;
    position_ = finger.screenPosition;
    return true;
}

bool FloatingJoystick::OnFingerMove(const Finger& finger) {
    if (finger.id != fingerId_) return false;
    position_ = finger.screenPosition;
    return true;
}

bool FloatingJoystick::OnFingerUp(const Finger& finger) {
    if (finger.id != fingerId_) return false;
    Release();
    return true;
}

// Moving position_ back onto center_ drops the old offset, while center_ keeps the last base,
// which knobPosition() returns when idle.
void FloatingJoystick::Release() {
    fingerId_ = kNoFinger;
    position_ = center_;
}

float FloatingJoystick::RadiusPixels() const {
    const float scale = ui::Screen::ScaleFor(ui::Screen::kReferenceResolution, matchWidthOrHeight);
    // The floor keeps the divisor in value() above zero when radius or the scale is 0.
    return std::max(radius * scale, 1e-3f);
}

Vector2 FloatingJoystick::value() const {
    if (!isActive()) return {};
    // With RadiusPixels() at 75, a finger 30 px right of center_ gives (0.4, 0); one 150 px right
    // gives (2, 0), clamped to (1, 0).
    return Vector2::ClampMagnitude((position_ - center_) / RadiusPixels(), 1.0f);
}

Vector2 FloatingJoystick::knobPosition() const {
    if (!isActive()) return center_;
    return center_ + value() * RadiusPixels();
}

}  // namespace engine::input
