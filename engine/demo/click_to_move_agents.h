// Sends navigation agents to the ground point of a tap: a short touch that did not start over the user
// interface and did not drag (so steering with the joystick never sends them anywhere).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/input/signal.h"
#include "engine/math/vector.h"

namespace engine {

class Camera;
class NavAgent;
namespace input {
struct Finger;
}

class ClickToMoveAgents : public Component {
    ENGINE_COMPONENT(ClickToMoveAgents)
  public:
    std::vector<Ref<NavAgent>> agents;
    Ref<Camera> viewCamera;            // empty: the main camera
    float maxTapSeconds = 0.35f;       // a longer touch is a hold, not a tap
    float maxTapTravel = 24.0f;        // screen pixels the finger may wander and still tap
    std::string groundTag = "Ground";  // the first collider with this tag along the ray is the ground
    float groundHeight = 0;            // without such a collider: the ray meets the plane at this height
    float spacing = 1.2f;              // metres between the agents' places around the tapped point
    Ref<GameObject> marker;            // moved to the tapped point (a ring decal), when set

    void VisitFields(FieldVisitor& v) override;

    // OnEnable: listens to finger releases of the engine's input system (installed when missing).
    void OnEnable() override;
    // OnDisable: stops listening.
    void OnDisable() override;

    // The ground point under a screen point (pixels from the bottom left): the groundTag collider hit
    // by the camera ray, else the ray's crossing of the groundHeight plane; empty when neither exists.
    std::optional<Vector3> GroundPointAt(Vector2 screenPoint) const;
    // Sends every agent to its place around `point`; returns how many accepted a destination.
    int SendAgentsTo(Vector3 point);

    int64_t tapCount() const { return taps_; }
    std::optional<Vector3> lastTarget() const { return lastTarget_; }

  private:
    void OnFingerUp(const input::Finger& finger);

    input::Signal<const input::Finger&>::Handle listener_ = 0;
    int64_t taps_ = 0;
    std::optional<Vector3> lastTarget_;
};

}  // namespace engine
