// The base of per-station extras that a station kind tells about its own events.
#pragma once

#include "engine/core/component.h"

namespace tavrin {

// Extras derive from it and override the hooks; the base does nothing. The money station calls
// OnUnlocked when it unlocks.
class PoiSpecifics : public engine::Component {
    ENGINE_COMPONENT(PoiSpecifics)

  public:
    // Per frame, while active and enabled (the engine's Update).
    void Update() override {}
    // The station these extras belong to has just unlocked.
    virtual void OnUnlocked() {}
};

}  // namespace tavrin
