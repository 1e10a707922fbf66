// The scene's active area as the game manager knows it, for parts that must not depend on the game
// manager itself (the time manager's statistic, the persistent tasks' open-sea check).
#pragma once

#include "game/core/area.h"

namespace tavrin {

// Implemented by the scene's game manager component. Users find it with
// engine::Engine::Current()->FindObjectOfType<ActiveAreaSource>() and treat null as "no game manager".
class ActiveAreaSource {
  public:
    virtual ~ActiveAreaSource() = default;
    virtual Area ActiveArea() const = 0;
};

// The scene's source, or null when there is none (or no engine).
ActiveAreaSource* FindActiveAreaSource();

}  // namespace tavrin
