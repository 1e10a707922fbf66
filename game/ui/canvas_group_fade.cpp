/*
 * Fades a canvas group's alpha through the engine's tween scheduler and switches its touch flags,
 * so that callers need not handle tween targets themselves.
 */
#include "game/ui/canvas_group_fade.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/tween.h"
#include "engine/ui/canvas_group.h"

namespace tavrin {

void FadeCanvasGroup(engine::ui::CanvasGroup& group, float to, float duration) {
    engine::TweenScheduler& tweens = group.engine().tweens();
    tweens.KillTarget(&group);
    // The getter and setter run on later frames, so they hold a Ref and test it in case the group
    // has gone.
    const engine::Ref<engine::ui::CanvasGroup> ref(&group);
    tweens.Fade(
        engine::Ref<engine::Object>(&group), [ref] { return ref ? ref->alpha : 0.0f; },
        [ref](float a) {
            if (engine::ui::CanvasGroup* g = ref.Get()) g->alpha = a;
        },
        to, duration);
}

void SetCanvasGroupTouchable(engine::ui::CanvasGroup& group, bool touchable) {
    group.interactable = touchable;
    group.blocksRaycasts = touchable;
}

}  // namespace tavrin
