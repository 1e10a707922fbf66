// A push button: a click is a finger that goes down and comes up over it.
#pragma once

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine::ui {

class Button : public Selectable {
    ENGINE_COMPONENT(Button)
  public:
    UiEvent<> onClick;

    // Clicks the button as a finger would: nothing happens while it is not interactable.
    void Press();
    void OnPointerClick() override { onClick.Invoke(); }
};

}  // namespace engine::ui
