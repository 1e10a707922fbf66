// The carrying and pickup component types.
#include "engine/core/component_registry.h"
#include "game/carry/chest_pickup.h"
#include "game/carry/flying_item.h"
#include "game/carry/minigame_pickup.h"
#include "game/carry/pickup_base.h"
#include "game/carry/player_carry.h"
#include "game/carry/player_carry_item.h"
#include "game/carry/player_carry_multiple.h"

namespace tavrin {

// Enters the carrying and pickup components in the one global registry. It has to run before
// anything looks these types up there, and a component added to this group needs its own Register
// line here.
void RegisterCarryComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<PlayerCarryMultiple>();
    registry.Register<PlayerCarryItem>();
    registry.Register<PlayerCarry>();
    registry.Register<PickupBase>();
    registry.Register<CashPickup>();
    registry.Register<ChestPickup>();
    registry.Register<MinigamePickup>();
    registry.Register<FlyingItem>();
}

}  // namespace tavrin
