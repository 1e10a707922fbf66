// The user-interface component factories.
#include "engine/ui/ui_components.h"

#include "engine/core/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/joystick_view.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

namespace engine::ui {

// Adds the concrete user-interface components to the global registry, one call per type.
// Selectable, the base of Toggle and Slider, is not registered itself. A new component needs its
// header included above and a line here to be registered along with the others.
void RegisterUiComponents() {
    ComponentRegistry& registry = ComponentRegistry::Global();
    registry.Register<Canvas>();
    registry.Register<RectTransform>();
    registry.Register<CanvasGroup>();
    registry.Register<RectMask>();
    registry.Register<Image>();
    registry.Register<Text>();
    registry.Register<Button>();
    registry.Register<Toggle>();
    registry.Register<Slider>();
    registry.Register<JoystickView>();
}

}  // namespace engine::ui
