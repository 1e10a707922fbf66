// The list of the game's component types.
#include "game/core/registration.h"

#include "engine/core/component_registry.h"

namespace tavrin {

void RegisterGameComponents() {
    [[maybe_unused]] auto& registry = engine::ComponentRegistry::Global();
}

}  // namespace tavrin
