// A gate that opens with a cut-scene: the hero waits while the gate's timeline plays.
#pragma once

#include "engine/core/component.h"

namespace tavrin {

// The timeline a gate plays when it opens, implemented by whatever animates the gate (a tween
// sequence, an animator). GateUnlock finds it on its own object.
class GateTimeline {
  public:
    virtual ~GateTimeline() = default;
    virtual void Play() = 0;
};

class GateUnlock : public engine::Component {
    ENGINE_COMPONENT(GateUnlock)

  public:
    static constexpr float kCutSceneDelay = 1.0f;     // real time, from OpenGate to the timeline
    static constexpr float kControlBackDelay = 2.0f;  // real time, from the timeline to control
    static constexpr const char* kOpenGateLog = "Opening Gate";

    // Start: looks the timeline player up on the same object.
    void Start() override;

    // Logs, then after 1 s takes control from the hero and plays the timeline; 2 s later the hero
    // gets control back. The controller is read afresh at each step, so a replaced one is handled.
    void OpenGate();

    // The timeline player found at start (null when the object has none or it is gone).
    GateTimeline* gateDirector() const;

  private:
    engine::Ref<engine::Component> gateDirector_;
};

}  // namespace tavrin
