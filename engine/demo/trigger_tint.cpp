// Trigger occupancy by tag and the colour swap it drives.
#include "engine/demo/trigger_tint.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/projector.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace engine {

// Keeps a list of matching colliders inside the trigger and swaps colours when the zone turns from
// empty to occupied or back. Enter and exit events edit the list, and the fixed step prunes
// entries that sent no exit. Apply then compares occupancy with the state last shown. Awake has to
// run before the first swap, since it saves the colours to return to.
void TriggerTint::VisitFields(FieldVisitor& v) {
    v("tag", tag);
    v("meshRenderer", meshRenderer);
    v("occupiedColor", occupiedColor);
    v("ring", ring);
    v("ringOccupiedColor", ringOccupiedColor);
}

void TriggerTint::Awake() {
    if (!meshRenderer) meshRenderer = gameObject().GetComponentInChildren<MeshRenderer>(true);
    if (MeshRenderer* r = meshRenderer.Get()) idleColor_ = r->material.color;
    if (Projector* p = ring.Get()) ringIdleColor_ = p->color;
}

bool TriggerTint::Counts(const Collider& other) const {
    if (other.gameObject().CompareTag(tag)) return true;
    const Rigidbody* body = other.attachedRigidbody();
    return body && body->gameObject().CompareTag(tag);
}

void TriggerTint::OnTriggerEnter(Collider& other) {
    if (!Counts(other)) return;
    // A collider reported twice is stored once, so occupantCount stays a count of distinct
    // colliders.
    if (std::find(inside_.begin(), inside_.end(), Ref<Collider>(&other)) == inside_.end())
        inside_.emplace_back(&other);
    Apply();
}

void TriggerTint::OnTriggerExit(Collider& other) {
    // The tag is not checked here, so a collider whose tag changed while inside is still removed.
    std::erase_if(inside_, [&](const Ref<Collider>& c) { return c.Get() == &other; });
    Apply();
}

void TriggerTint::FixedUpdate() {
    const size_t before = inside_.size();
    std::erase_if(inside_, [](const Ref<Collider>& c) { return !c || !c->isActiveAndEnabled(); });
    if (inside_.size() != before) Apply();
}

void TriggerTint::Apply() {
    const bool show = occupied();
    // With two colliders inside, the first exit leaves occupied() true and nothing is recoloured
    // until the second goes.
    if (show == shown_) return;
    shown_ = show;
    if (MeshRenderer* r = meshRenderer.Get()) r->material.color = show ? occupiedColor : idleColor_;
    if (Projector* p = ring.Get()) p->color = show ? ringOccupiedColor : ringIdleColor_;
}

}  // namespace engine
