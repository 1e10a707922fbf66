// What the stations use of the other subsystems: the player's controller and carrier, the game
// manager's current controller, the profile's cash balance and the effects manager. Each step does
// nothing (and says why in the log, where the game would otherwise look broken) when its part is absent.
#pragma once

#include <cstdint>

#include "engine/math/vector.h"

namespace engine {
class Collider;
}

namespace tavrin::poi_player {

// The collider is the player's one collider for stations: the first collider on the object that
// carries the player controller.
bool IsPlayerCollider(const engine::Collider& collider);
// The game manager has a current controller (pcBase).
bool HasCurrentController();
// The controller of that collider may auto-attack enemies again (canInteractWithNPCs).
void AllowNpcInteraction(const engine::Collider& player);
// The collider's controller has a carrier to pay with.
bool HasCarrier(const engine::Collider& player);
// Takes `amount` cash through the carrier of the collider's controller; false (nothing taken) when the
// controller has no carrier.
bool DeductCash(const engine::Collider& player, int32_t amount);
// The profile's "cash" balance; 0 without a profile.
int32_t CashBalance();
// The current controller's isControllable, when there is one.
void SetCurrentControllerControllable(bool controllable);
// The effects manager's confetti blast at `position`.
void BlowConfetti(engine::Vector3 position);

}  // namespace tavrin::poi_player
