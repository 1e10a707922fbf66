// Button clicks from code.
#include "engine/ui/button.h"

namespace engine::ui {

void Button::Press() {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace engine::ui
