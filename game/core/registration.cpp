// The list of the game's component types.
#include "game/core/registration.h"

#include "engine/core/component_registry.h"
#include "game/core/time_manager.h"
#include "game/poi/task_manager.h"
#include "game/progression/player_profile.h"

namespace tavrin {

void RegisterGameComponents() {
    [[maybe_unused]] auto& registry = engine::ComponentRegistry::Global();
    RegisterProgressionComponents();
    RegisterTimeManagerComponent();
    RegisterTaskComponents();
}

}  // namespace tavrin
