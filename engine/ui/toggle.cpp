// Toggle state.
#include "engine/ui/toggle.h"

namespace engine::ui {

// Keeps the on/off state and its graphic together: both setters go through ApplyGraphic, and only
// SetIsOn notifies.
void Toggle::VisitFields(FieldVisitor& v) {
    Selectable::VisitFields(v);
    v("isOn", isOn_);
    v("graphic", graphic);
}

void Toggle::OnEnable() {
    ApplyGraphic();
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    // State and graphic are updated first, so listeners see the finished change.
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    ApplyGraphic();
}

void Toggle::ApplyGraphic() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
}

}  // namespace engine::ui
