// Registration of the user-interface component types for scene files.
#pragma once

namespace engine::ui {

// Canvas, RectTransform, CanvasGroup, RectMask, Image, Text, Button, Toggle, Slider, JoystickView.
void RegisterUiComponents();

}  // namespace engine::ui
