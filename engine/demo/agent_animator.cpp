// Agent speed to animator parameter.
#include "engine/demo/agent_animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_agent.h"

namespace engine {

void AgentAnimator::VisitFields(FieldVisitor& v) {
    v("agent", agent);
    v("animator", animator);
    v("parameter", parameter);
    v("fullSpeed", fullSpeed);
    v("sharpness", sharpness);
}

// Only references left empty are looked up, so ones set beforehand stay.
void AgentAnimator::Awake() {
    if (!agent) agent = gameObject().GetComponent<NavAgent>();
    if (!animator) animator = gameObject().GetComponentInChildren<Animator>(true);
}

void AgentAnimator::Update() {
    NavAgent* a = agent.Get();
    Animator* anim = animator.Get();
    // With either one missing nothing is written, and both the parameter and value_ keep what they
    // last held.
    if (!a || !anim) return;
    const Vector3 velocity = a->velocity();
    const float ground = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    const float top = fullSpeed > 0 ? fullSpeed : a->speed;
    // For example, fullSpeed 4 and a ground speed of 3 give 0.75, and 5 gives 1. A top speed of 0
    // gives 0 instead of dividing by it.
    const float target = top > 0 ? std::clamp(ground / top, 0.0f, 1.0f) : 0.0f;
    const float dt = engine().time().delta;
    // The exponential step does not depend on the frame rate: at sharpness 10, one step of 0.1 s
    // closes about 63% of the gap, and so do two of 0.05 s.
    if (sharpness > 0 && dt > 0)
        value_ += (target - value_) * (1 - std::exp(-sharpness * dt));
    else
        value_ = target;
    anim->SetFloat(parameter, value_);
}

}  // namespace engine
