// An on/off switch: a click flips it; its graphic (a check mark) shows while it is on.
#pragma once

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine::ui {

class Toggle : public Selectable {
    ENGINE_COMPONENT(Toggle)
  public:
    // Enabled while on, disabled while off.
    Ref<Graphic> graphic;
    UiEvent<bool> onValueChanged;

    void VisitFields(FieldVisitor& v) override;
    // OnEnable: brings the graphic in line with the state read from the scene.
    void OnEnable() override;

    bool isOn() const { return isOn_; }
    // Raises onValueChanged when the state changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick() override { SetIsOn(!isOn_); }

  private:
    void ApplyGraphic();
    bool isOn_ = true;
};

}  // namespace engine::ui
