// Panel fading through the tween scheduler, and the click.
#include "engine/demo/panel_toggle.h"

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"

namespace engine {

// A click, or a direct call to Toggle, flips the logical state, and FadeTo carries it out: it
// records the target, switches touch input at once, then either sets the alpha or hands a tween to
// the scheduler. Awake takes the same path with zero seconds, so the start state appears without a
// fade.
void PanelToggle::VisitFields(FieldVisitor& v) {
    v("button", button);
    v("panel", panel);
    v("fadeSeconds", fadeSeconds);
    v("startVisible", startVisible);
    v("audioSource", audioSource);
    v("clickSound", clickSound);
}

void PanelToggle::Awake() {
    if (!button) button = gameObject().GetComponent<ui::Button>();
    if (!audioSource) audioSource = gameObject().GetComponent<AudioSource>();
    if (ui::Button* b = button.Get()) {
        // The listener captures a Ref and checks it on each click, so a click that outlives this
        // component does nothing instead of using a dangling pointer.
        Ref<PanelToggle> self(this);
        b->onClick.AddListener([self] {
            if (PanelToggle* t = self.Get()) t->Toggle();
        });
    }
    FadeTo(startVisible, 0);
}

void PanelToggle::Toggle() {
    FadeTo(!visible_, fadeSeconds);
    if (AudioSource* source = audioSource.Get();
        source && !clickSound.empty() && source->isActiveAndEnabled())
        source->PlayOneShot(clickSound);
}

void PanelToggle::FadeTo(bool visible, float seconds) {
    visible_ = visible;
    ui::CanvasGroup* group = panel.Get();
    if (!group) return;
    TweenScheduler& tweens = engine().tweens();
    // Stops a fade still running on this group, which would otherwise keep writing alpha against
    // the new target, even after an instant change.
    tweens.KillTarget(group);
    group->interactable = visible;
    group->blocksRaycasts = visible;
    const float to = visible ? 1.0f : 0.0f;
    if (seconds <= 0) {
        group->alpha = to;
        return;
    }
    Ref<ui::CanvasGroup> ref(group);
    tweens.Fade(
        ref, [ref] { return ref ? ref->alpha : 0.0f; },
        [ref](float a) {
            if (ui::CanvasGroup* g = ref.Get()) g->alpha = a;
        },
        to, seconds);
}

}  // namespace engine
