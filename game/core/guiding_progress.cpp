// The guide's progress through the stations: the first station still locked is the next goal.
#include "game/core/guiding_progress.h"

#include "engine/core/game_object.h"
#include "game/core/guiding_system.h"
#include "game/poi/poi_base.h"

namespace tavrin {

void GuidingProgress::VisitFields(engine::FieldVisitor& v) {
    v("targets", targets);
    v("guidingSystem", guidingSystem);
}

GuidingSystem* GuidingProgress::System() const {
    if (GuidingSystem* own = guidingSystem.Get()) return own;
    return GuidingSystem::Instance();
}

engine::GameObject* GuidingProgress::NextTarget() const {
    for (const engine::Ref<engine::GameObject>& target : targets) {
        engine::GameObject* station = target.Get();
        if (!station || station->IsDestroying()) continue;
        const PoiBase* poi = station->GetComponent<PoiBase>();
        if (poi && poi->isLocked) return station;
    }
    return nullptr;
}

void GuidingProgress::Apply() {
    GuidingSystem* system = System();
    // Without a system applied_ stays as it is, so the choice is handed over on a later frame once
    // one is found.
    if (!system) return;
    engine::GameObject* next = NextTarget();
    // applied_ is needed for the first call: current_ starts empty, so when no station is locked a
    // null next would match it and the system would not be switched off.
    if (applied_ && next == current_.Get()) return;
    applied_ = true;
    current_ = engine::Ref<engine::GameObject>(next);
    if (next) {
        system->SetTarget(next);
        system->SetIsSystemActive(true);
    } else {
        // actualTarget keeps its last value; the cleared flag hides the arrows.
        system->SetIsSystemActive(false);
    }
}

void GuidingProgress::Update() {
    Apply();
}

}  // namespace tavrin
