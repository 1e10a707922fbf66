// Registers every component type a game scene can name: the engine's, the interface's and the game's.
#pragma once

#include "engine/scene/demo_components.h"
#include "engine/ui/ui_components.h"
#include "game/core/registration.h"

namespace tavrin::test {

inline void RegisterEveryComponent() {
    engine::RegisterEngineComponents();
    engine::ui::RegisterUiComponents();
    RegisterGameComponents();
}

}  // namespace tavrin::test
