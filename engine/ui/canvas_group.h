// Opacity and touch handling shared by an element and everything below it.
#pragma once

#include "engine/ui/ui_behaviour.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

// Nested groups combine: alphas multiply, interactable and blocksRaycasts must hold at every level,
// unless a group ignores the groups above it. A disabled CanvasGroup component has no effect.
// Elements under a combined alpha of zero are invisible and take no touches.
class CanvasGroup : public UiBehaviour {
    ENGINE_COMPONENT(CanvasGroup)
  public:
    UiKind uiKind() const override { return UiKind::CanvasGroup; }
    float alpha = 1.0f;
    // Off: buttons and other controls below do not react, but still catch touches.
    bool interactable = true;
    // Off: touches pass through the elements below to whatever lies behind them.
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    void VisitFields(FieldVisitor& v) override;
};

// The combined effect of the groups above (and on) an object.
struct GroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    GroupState With(const CanvasGroup& group) const;
};

// The groups in force at an object, read from the tree (the layout pass computes the same while walking).
GroupState GroupStateOf(const GameObject& object);

}  // namespace engine::ui
