// The list of the game's component types.
#include "game/core/registration.h"

#include "engine/core/component_registry.h"
#include "game/carry/pickup_base.h"
#include "game/characters/enemy_npc.h"
#include "game/characters/npc_manager.h"
#include "game/core/guiding_system.h"
#include "game/core/tavrin_game_manager.h"
#include "game/core/time_manager.h"
#include "game/fx/fx_manager.h"
#include "game/player/player_controller.h"
#include "game/player/player_health.h"
#include "game/player/player_weapon.h"
#include "game/poi/enter_shop_poi.h"
#include "game/poi/poi_base.h"
#include "game/poi/task_manager.h"
#include "game/progression/mission_manager.h"
#include "game/progression/player_profile.h"
#include "game/progression/upgrade_database.h"
#include "game/services/services_manager.h"
#include "game/ui/currency_panel_ui.h"
#include "game/ui/menu_buttons.h"
#include "game/ui/xp_canvas.h"

namespace tavrin {

// Must run before a scene that uses these types is loaded, since scenes find them by their
// registered names. Each call stands for one area of the game; a new type goes into its area's
// function, and a new area needs its own line here.
void RegisterGameComponents() {
    [[maybe_unused]] auto& registry = engine::ComponentRegistry::Global();
    RegisterProgressionComponents();
    RegisterTimeManagerComponent();
    RegisterTaskComponents();
    RegisterPoiComponents();
    RegisterStationComponents();
    RegisterCarryComponents();
    RegisterFxComponents();
    // Besides its component this installs the hook through which the player profile starts
    // InitializeGame, so leaving it out costs the scene its set-up and not just a type.
    RegisterGameManagerComponents();
    RegisterPlayerComponents();
    RegisterWeaponComponents();
    RegisterHudComponents();
    RegisterNpcAreaComponents();
    RegisterNpcComponents();
    RegisterServicesComponents();
    RegisterXpComponents();
    RegisterUpgradeComponents();
    RegisterMissionComponents();
    RegisterMenuComponents();
    // Brings in the camera components as well.
    RegisterGuidingComponents();
    RegisterHealthComponents();
}

}  // namespace tavrin
