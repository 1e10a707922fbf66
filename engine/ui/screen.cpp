// The engine-wide screen size and reference scaling.
#include "engine/ui/screen.h"

#include <cmath>

namespace engine::ui {

namespace {
// Keeps one process-wide pixel size in a function-local static, starting at the portrait default,
// and derives layout scales from it by blending the width and height ratios as base-2 logarithms.
struct ScreenSize {
    int width = Screen::kDefaultWidth;
    int height = Screen::kDefaultHeight;
};
ScreenSize& Current() {
    static ScreenSize size;
    return size;
}
}  // namespace

void Screen::SetSize(int width, int height) {
    if (width < 1 || height < 1) return;
    Current().width = width;
    Current().height = height;
}

int Screen::width() {
    return Current().width;
}
int Screen::height() {
    return Current().height;
}

float Screen::ScaleFor(Vector2 reference, float matchWidthOrHeight) {
    return ScaleFor(size(), reference, matchWidthOrHeight);
}

float Screen::ScaleFor(Vector2 screenSize, Vector2 reference, float matchWidthOrHeight) {
    // A zero or negative reference side counts as 1, so the divisions below never divide by zero.
    const float refW = reference.x > 0 ? reference.x : 1.0f;
    const float refH = reference.y > 0 ? reference.y : 1.0f;
    const float logWidth = std::log2(screenSize.x / refW);
    const float logHeight = std::log2(screenSize.y / refH);
    const float match = mathf::Clamp01(matchWidthOrHeight);
    // Screen 2160 x 1920, reference 1080 x 1920, match 0.5: logs 1 and 0 give 2^0.5, about 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

}  // namespace engine::ui
