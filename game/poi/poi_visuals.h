// A station's effects: the guidance arrow over it and the particle systems of its locked and unlocked looks.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/graphics/particle_system.h"

namespace tavrin {

class PoiVisuals : public engine::Component {
    ENGINE_COMPONENT(PoiVisuals)

  public:
    engine::Ref<engine::GameObject> arrowObject;  // guidance arrow over the station
    std::vector<engine::Ref<engine::ParticleSystem>> isUnlockedParticleSystems;
    std::vector<engine::Ref<engine::ParticleSystem>> isLockedParticleSystems;

    void VisitFields(engine::FieldVisitor& v) override;

    // Shows or hides the arrow (nothing without one).
    void EnableArrow(bool state);
    void TestEnableArrow() { EnableArrow(true); }
    void TestDisableArrow() { EnableArrow(false); }

    // The unlocked look: its systems play, the locked ones stop; or the reverse. A system that is
    // already emitting keeps its cycle (repeated lock or unlock calls do not restart effects).
    void ShowUnlockedEffects(bool unlocked);
};

}  // namespace tavrin
