// Feeds a navigation agent's ground speed to an animator parameter, so that a rig idles while its agent
// stands and runs while it walks.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine {

class Animator;
class NavAgent;

// Each update sets the float `parameter` to the agent's horizontal speed divided by `fullSpeed` (the
// agent's own top speed when 0), clamped to 0..1 and eased towards with `sharpness` (per second; 0: at
// once). The animator reads it in its late update of the same frame.
class AgentAnimator : public Component {
    ENGINE_COMPONENT(AgentAnimator)
  public:
    Ref<NavAgent> agent;     // empty: the NavAgent on this object
    Ref<Animator> animator;  // empty: the first Animator on this object or below it
    std::string parameter = "Speed";
    float fullSpeed = 0;  // metres per second that give 1
    float sharpness = 10;

    void VisitFields(FieldVisitor& v) override;

    // Awake: finds the agent and the animator when not set.
    void Awake() override;
    void Update() override;

    // The value last written to the parameter.
    float value() const { return value_; }

  private:
    float value_ = 0;
};

}  // namespace engine
