// NavAgent: fields, and the calls it forwards to the engine's navigation.
#include "engine/nav/nav_agent.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/nav/crowd.h"

namespace engine {

// Exposes an agent's settings and answers questions about its path and motion, mostly by asking
// NavMeshSystem. SetDestination stores the target and lets the system plan; the outcome is kept in
// hasPath_ and partial_, which pathStatus reads back. Velocities and positions come from the
// agent's CrowdAgent, with a zero vector or the transform standing in when there is none. OnEnable
// registers the agent and OnDisable unregisters it.
void NavAgent::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("speed", speed);
    v("acceleration", acceleration);
    v("angularSpeed", angularSpeed);
    v("stoppingDistance", stoppingDistance);
    v("radius", radius);
    v("height", height);
    v("baseOffset", baseOffset);
    v("isStopped", isStopped);
    v("updatePosition", updatePosition);
    v("updateRotation", updateRotation);
    v("avoidance", avoidance);
}

// Runs a pending build first, so that callers plan and query against the current navmesh. Null
// when the engine has no NavMeshSystem, which callers must check.
NavMeshSystem* NavAgent::system() const {
    NavMeshSystem* s = engine().GetSystem<NavMeshSystem>();
    if (s) s->BuildIfPending();
    return s;
}

void NavAgent::OnEnable() {
    written_ = transform().position();
    NavMeshSystem::Of(engine()).Register(*this);
}

// Looks the system up directly instead of through system(), so that leaving does not set off a
// pending build.
void NavAgent::OnDisable() {
    hasPath_ = false;
    partial_ = false;
    if (auto* s = engine().GetSystem<NavMeshSystem>()) s->Unregister(*this);
}

bool NavAgent::SetDestination(Vector3 target) {
    destination_ = target;
    NavMeshSystem* s = system();
    hasPath_ = s && s->Plan(*this, target);
    if (!hasPath_) partial_ = false;
    return hasPath_;
}

float NavAgent::remainingDistance() const {
    NavMeshSystem* s = system();
    return s ? s->RemainingDistance(*this) : 0.0f;
}

NavPathStatus NavAgent::pathStatus() const {
    if (!hasPath_) return NavPathStatus::Invalid;
    return partial_ ? NavPathStatus::Partial : NavPathStatus::Complete;
}

bool NavAgent::isOnNavMesh() const {
    NavMeshSystem* s = system();
    const CrowdAgent* ag = s ? s->AgentOf(*this) : nullptr;
    return ag && ag->walking;
}

bool NavAgent::Warp(Vector3 position) {
    NavMeshSystem* s = system();
    const Vector3 feet = position - Vector3{0, baseOffset, 0};
    const bool onMesh = s && isActiveAndEnabled() && s->Enter(*this, feet);
    const CrowdAgent* ag = s ? s->AgentOf(*this) : nullptr;
    if (updatePosition) {
        // The crowd works with feet positions, so baseOffset comes off on the way in and goes back
        // on here: with an offset of 1, a warp to y = 5 asks for feet at 4, and feet snapped to
        // 3.9 put the transform at 4.9.
        written_ = onMesh && ag ? Vector3{ag->npos[0], ag->npos[1] + baseOffset, ag->npos[2]} : position;
        transform().SetPosition(written_);
    }
    if (hasPath_) hasPath_ = onMesh && s->Plan(*this, destination_);
    return onMesh;
}

void NavAgent::ResetPath() {
    hasPath_ = false;
    partial_ = false;
    NavMeshSystem* s = system();
    if (s && s->crowd_ && crowdIndex_ >= 0) s->crowd_->ResetMoveTarget(crowdIndex_);
}

Vector3 NavAgent::velocity() const {
    NavMeshSystem* s = system();
    const CrowdAgent* ag = s ? s->AgentOf(*this) : nullptr;
    return ag ? Vector3{ag->vel[0], ag->vel[1], ag->vel[2]} : Vector3{};
}

Vector3 NavAgent::desiredVelocity() const {
    NavMeshSystem* s = system();
    const CrowdAgent* ag = s ? s->AgentOf(*this) : nullptr;
    return ag ? Vector3{ag->dvel[0], ag->dvel[1], ag->dvel[2]} : Vector3{};
}

Vector3 NavAgent::nextPosition() const {
    NavMeshSystem* s = system();
    const CrowdAgent* ag = s ? s->AgentOf(*this) : nullptr;
    // The offset is taken off here too, so both branches return the position of the feet.
    return ag ? Vector3{ag->npos[0], ag->npos[1], ag->npos[2]}
              : transform().position() - Vector3{0, baseOffset, 0};
}

}  // namespace engine
