// Canvas group fields and their combination down the tree.
#include "engine/ui/canvas_group.h"

#include <vector>

#include "engine/core/game_object.h"

namespace engine::ui {

void CanvasGroup::VisitFields(FieldVisitor& v) {
    v("alpha", alpha);
    v("interactable", interactable);
    v("blocksRaycasts", blocksRaycasts);
    v("ignoreParentGroups", ignoreParentGroups);
}

GroupState GroupState::With(const CanvasGroup& group) const {
    GroupState base = group.ignoreParentGroups ? GroupState{} : *this;
    base.alpha *= group.alpha;
    base.interactable = base.interactable && group.interactable;
    base.blocksRaycasts = base.blocksRaycasts && group.blocksRaycasts;
    return base;
}

GroupState GroupStateOf(const engine::GameObject& object) {
    // Collect the chain root-first, then combine downwards as the layout walk does.
    std::vector<const engine::GameObject*> chain;
    for (const engine::GameObject* o = &object; o; o = o->parent()) chain.push_back(o);
    GroupState state;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const CanvasGroup* group : (*it)->GetComponents<CanvasGroup>())
            if (group->enabled()) state = state.With(*group);
    return state;
}

}  // namespace engine::ui
