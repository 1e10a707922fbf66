// Recolours a zone while an object of a tag stands in its trigger, and puts the colours back once it left.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector.h"

namespace engine {

class MeshRenderer;
class Projector;

// Place it on the object of the trigger collider. A collider counts when its object, or its rigidbody's
// object, carries the tag. Colliders that were disabled or destroyed inside the zone send no exit; they
// stop counting at the next fixed step.
class TriggerTint : public Component {
    ENGINE_COMPONENT(TriggerTint)
  public:
    std::string tag = "Player";
    Ref<MeshRenderer> meshRenderer;  // empty: the first MeshRenderer on this object or below it
    Color occupiedColor{1.0f, 0.78f, 0.2f, 1};
    Ref<Projector> ring;  // a decal recoloured along with the renderer, when set
    Color ringOccupiedColor{1.0f, 0.85f, 0.3f, 0.95f};

    void VisitFields(FieldVisitor& v) override;

    // Awake: finds the renderer and keeps the colours to return to.
    void Awake() override;
    // FixedUpdate: forgets colliders that left without an exit (disabled, destroyed).
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    bool occupied() const { return !inside_.empty(); }
    size_t occupantCount() const { return inside_.size(); }

  private:
    bool Counts(const Collider& other) const;
    void Apply();

    std::vector<Ref<Collider>> inside_;
    Color idleColor_ = Color::White();
    Color ringIdleColor_ = Color::White();
    bool shown_ = false;
};

}  // namespace engine
