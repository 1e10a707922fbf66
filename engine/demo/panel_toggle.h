// A button that shows and hides a panel: the panel's canvas group fades in or out, with a click sound.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine {

class AudioSource;
namespace ui {
class Button;
class CanvasGroup;
}  // namespace ui

// While hidden (and fading out) the panel takes no touches, so what lies behind it stays usable. The fade
// runs on real time, so it works while the game is paused.
class PanelToggle : public Component {
    ENGINE_COMPONENT(PanelToggle)
  public:
    Ref<ui::Button> button;      // empty: the Button on this object
    Ref<ui::CanvasGroup> panel;  // the group that fades
    float fadeSeconds = 0.3f;
    bool startVisible = false;
    Ref<AudioSource> audioSource;  // empty: the AudioSource on this object (none: silent)
    std::string clickSound = "click";

    void VisitFields(FieldVisitor& v) override;

    // Awake: sets the panel to its start state at once and listens to the button.
    void Awake() override;

    // Starts fading towards the other state and plays the click.
    void Toggle();
    // Where the panel is heading (it may still be fading).
    bool visible() const { return visible_; }

  private:
    void FadeTo(bool visible, float seconds);

    bool visible_ = false;
};

}  // namespace engine
