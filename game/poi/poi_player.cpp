// The stations' view of the player, over the controller, carrier, game manager, profile and effects.
#include "game/poi/poi_player.h"

#include <spdlog/spdlog.h>

#include "engine/audio/audio_source.h"  // fx_manager.h declares a field of it inline
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "game/carry/carryable_type.h"
#include "game/carry/player_carry_multiple.h"
#include "game/core/tavrin_game_manager.h"
#include "game/fx/fx_manager.h"
#include "game/player/player_controller_base.h"
#include "game/progression/player_profile.h"

namespace tavrin::poi_player {

namespace {

// Gives the stations free functions to ask about the player and act on it. Functions that take a
// collider find the controller on that collider's own object and reach the carrier through it,
// while the rest start from the game manager, profile or effects singletons. Nothing is cached:
// each call looks its parts up again, and a missing part ends in false, 0 or no action. The two
// routes are independent, so HasCurrentController says nothing about the collider a caller holds.
PlayerControllerBase* ControllerOf(const engine::Collider& collider) {
    return collider.gameObject().GetComponent<PlayerControllerBase>();
}

// The controller's own reference wins; only when it yields nothing is the carrier looked up on the
// controller's object.
PlayerCarryMultiple* CarrierOf(const engine::Collider& player) {
    PlayerControllerBase* controller = ControllerOf(player);
    if (!controller) return nullptr;
    if (PlayerCarryMultiple* carrier = controller->playerCarryMultiple.Get()) return carrier;
    return controller->gameObject().GetComponent<PlayerCarryMultiple>();
}

PlayerControllerBase* CurrentController() {
    TavrinGameManager* manager = TavrinGameManager::Instance();
    return manager ? manager->pcBase.Get() : nullptr;
}

}  // namespace

bool IsPlayerCollider(const engine::Collider& collider) {
    if (!ControllerOf(collider)) return false;
    // One collider per player: weapon triggers or extra shapes on the hero do not pay twice.
    return collider.gameObject().GetComponent<engine::Collider>() == &collider;
}

bool HasCurrentController() {
    return CurrentController() != nullptr;
}

void AllowNpcInteraction(const engine::Collider& player) {
    if (PlayerControllerBase* controller = ControllerOf(player)) controller->canInteractWithNPCs = true;
}

bool HasCarrier(const engine::Collider& player) {
    return CarrierOf(player) != nullptr;
}

bool DeductCash(const engine::Collider& player, int32_t amount) {
    PlayerCarryMultiple* carrier = CarrierOf(player);
    if (!carrier) {
        spdlog::warn("The player {} has no carrier: no cash taken", player.gameObject().name());
        return false;
    }
    // The amount is passed on without comparing it with CashBalance. True therefore means that a
    // carrier was found, and a caller that needs enough cash has to check first.
    carrier->DeductItem(CarryableType::Cash, amount);
    return true;
}

int32_t CashBalance() {
    const PlayerProfile* profile = PlayerProfile::Instance();
    return profile ? profile->InventoryValue("cash") : 0;
}

void SetCurrentControllerControllable(bool controllable) {
    if (PlayerControllerBase* controller = CurrentController()) controller->isControllable = controllable;
}

void BlowConfetti(engine::Vector3 position) {
    if (FXManager* fx = FXManager::Instance()) fx->SpawnEffect("confettiBlast", position);
}

}  // namespace tavrin::poi_player
