// The gate's cut-scene.
#include "game/poi/gate_unlock.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/tween.h"
#include "game/poi/poi_player.h"

namespace tavrin {

void GateUnlock::Start() {
    // GateTimeline is not itself a Component, so the one found is cast across and held as a
    // component reference. A timeline that is no component ends up as null here.
    gateDirector_ = dynamic_cast<engine::Component*>(gameObject().GetComponent<GateTimeline>());
}

GateTimeline* GateUnlock::gateDirector() const {
    return dynamic_cast<GateTimeline*>(gateDirector_.Get());
}

void GateUnlock::OpenGate() {
    spdlog::info(kOpenGateLog);
    engine::Ref<GateUnlock> self(this);
    auto& tweens = engine().tweens();
    tweens
        .DelayedCall(kCutSceneDelay,
                     [self] {
                         GateUnlock* gate = self.Get();
                         if (!gate) return;
                         // Control is taken only now, so the hero can still move during the first
                         // second. If the gate is gone by this time, control is never taken.
                         poi_player::SetCurrentControllerControllable(false);
                         if (GateTimeline* timeline = gate->gateDirector()) {
                             timeline->Play();
                         } else {
                             spdlog::warn("GateUnlock {}: no timeline to play", gate->gameObject().name());
                         }
                         // This call captures nothing from the gate, so control comes back even if
                         // the gate disappears during the cut-scene. It falls 1 + 2 = 3 s after
                         // OpenGate, whatever the timeline's length and even without a timeline.
                         gate->engine().tweens().DelayedCall(
                             kControlBackDelay, [] { poi_player::SetCurrentControllerControllable(true); });
                     })
        .SetTarget(engine::Ref<engine::Object>(this));
}

}  // namespace tavrin
