// The station's arrow and particle looks.
#include "game/poi/poi_visuals.h"

namespace tavrin {

namespace {

// Switches a station's arrow and plays one of its two particle lists while stopping the other.
// References that yield nothing are skipped, so unset entries and empty lists are allowed.
void PlayAll(const std::vector<engine::Ref<engine::ParticleSystem>>& systems) {
    for (const auto& ref : systems)
        if (engine::ParticleSystem* ps = ref.Get(); ps && !ps->isEmitting()) ps->Play();
}

void StopAll(const std::vector<engine::Ref<engine::ParticleSystem>>& systems) {
    for (const auto& ref : systems)
        if (engine::ParticleSystem* ps = ref.Get()) ps->Stop();
}

}  // namespace

void PoiVisuals::VisitFields(engine::FieldVisitor& v) {
    v("arrowObject", arrowObject);
    v("isUnlockedParticleSystems", isUnlockedParticleSystems);
    v("isLockedParticleSystems", isLockedParticleSystems);
}

void PoiVisuals::EnableArrow(bool state) {
    if (engine::GameObject* arrow = arrowObject.Get()) arrow->SetActive(state);
}

// The lists should not share a system, because the second call decides its state: with unlocked
// true a shared system is started and then stopped.
void PoiVisuals::ShowUnlockedEffects(bool unlocked) {
    if (unlocked) {
        PlayAll(isUnlockedParticleSystems);
        StopAll(isLockedParticleSystems);
    } else {
        StopAll(isUnlockedParticleSystems);
        PlayAll(isLockedParticleSystems);
    }
}

}  // namespace tavrin
