// GuidingProgress: moves the guiding arrows on to the next station the player still has to open.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class GameObject;
}

namespace tavrin {

class GuidingSystem;

// `targets` lists the stations in the order the player opens them. Each frame the first one whose
// station (its PoiBase) is still locked becomes the guiding system's target; once every station is
// open the system is switched off. A target without a station, or one being destroyed, counts as done.
//
// The system is only told when the next station changes (and on the first frame), so a scene event
// that points the arrows elsewhere keeps them there until the next station opens.
class GuidingProgress : public engine::Component {
    ENGINE_COMPONENT(GuidingProgress)

  public:
    // ---- Fields, in declaration order ----
    std::vector<engine::Ref<engine::GameObject>> targets;  // stations, in opening order
    engine::Ref<GuidingSystem> guidingSystem;              // empty: the scene's guiding system

    void VisitFields(engine::FieldVisitor& v) override;

    void Update() override;

    // The first target whose station is still locked; null when all are open.
    engine::GameObject* NextTarget() const;
    // Points the guiding system at NextTarget(), or switches it off when there is none.
    void Apply();

  private:
    GuidingSystem* System() const;

    bool applied_ = false;
    engine::Ref<engine::GameObject> current_;  // what Apply last chose
};

}  // namespace tavrin
