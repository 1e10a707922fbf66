// Real-time fades and touch switches of the views' canvas groups, shared by the heads-up display's screens.
#pragma once

namespace engine::ui {
class CanvasGroup;
}  // namespace engine::ui

namespace tavrin {

// Fades the group's alpha to `to` over `duration` seconds of real time; a newer fade of the same group
// replaces an older one (every tween on the group is killed first).
void FadeCanvasGroup(engine::ui::CanvasGroup& group, float to, float duration);

// Whether the group takes touches: interactable and blocking raycasts together.
void SetCanvasGroupTouchable(engine::ui::CanvasGroup& group, bool touchable);

}  // namespace tavrin
