// The size of the screen (the window's drawable area) in pixels, and the scaling of reference layouts to it.
#pragma once

#include "engine/math/vector.h"

namespace engine::ui {

// Screen points are pixels with the origin at the bottom-left corner and y up (as WorldToScreen reports
// them). The window build sets the size when the window opens or resizes and converts its events with
// FromWindow; headless runs keep the portrait default of 540 x 960.
class Screen {
  public:
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;
    static constexpr Vector2 kReferenceResolution{1080, 1920};

    // Sizes below one pixel are ignored (a minimised window reports 0 x 0).
    static void SetSize(int width, int height);
    static int width();
    static int height();
    static Vector2 size() { return {static_cast<float>(width()), static_cast<float>(height())}; }

    // A window point (origin top-left, y down, as SDL reports it) as a screen point.
    static Vector2 FromWindow(float x, float y) { return {x, static_cast<float>(height()) - y}; }

    // Screen pixels per layout unit for a layout made at `reference`: 0 matches the width, 1 the height,
    // values between blend them logarithmically (a 2x wider, 2x shorter screen keeps the scale at 0.5).
    static float ScaleFor(Vector2 reference, float matchWidthOrHeight);
    static float ScaleFor(Vector2 screenSize, Vector2 reference, float matchWidthOrHeight);
};

}  // namespace engine::ui
