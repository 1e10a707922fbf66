// The minigame pickup's spin, contact and flight into the minigame controller.
#include "game/carry/minigame_pickup.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "game/carry/pickup_base.h"
#include "game/fx/fx_manager.h"

namespace tavrin {

// Carries the pickup from touch to collection. OnTriggerEnter accepts a contact only while the
// hook supplies a minigame target, then plays the effects and stores the start point; Update spins
// the pickup and, once collecting_ is set, moves it from that point to the target's current
// position, reports the collection and destroys the object.
void MinigamePickup::OnTriggerEnter(engine::Collider& other) {
    if (!isActiveAndEnabled() || collecting_ || !other.gameObject().CompareTag("Player")) return;
    if (!PickupBase::Hooks().minigameTarget || !PickupBase::Hooks().minigameTarget()) {
        spdlog::warn("MinigamePickup: no minigame controller; {} stays", gameObject().name());
        return;
    }
    const engine::Vector3 p = transform().position();
    spdlog::info("Pickup! ({:.2f}, {:.2f}, {:.2f}) {}", p.x, p.y, p.z, gameObject().name());
    if (engine::ParticleSystem* confetti = confettiFX.Get()) confetti->Play();
    if (FXManager* fx = FXManager::Instance())
        fx->PlaySoundFX(fx->badgePickupSound, FXManager::kBadgePickupVolume);
    collecting_ = true;
    waitOneFrame_ = isAlreadyPickuedUp;
    progress_ = 0;
    start_ = p;
}

void MinigamePickup::Update() {
    const float dt = engine().time().delta;
    transform().Rotate({0, 0, rotationSpeed * dt});
    if (!collecting_) return;
    if (waitOneFrame_) {
        waitOneFrame_ = false;
        return;
    }
    auto& target = PickupBase::Hooks().minigameTarget;
    engine::GameObject* end = target ? target() : nullptr;
    if (!end) {
        // The controller went away mid-flight: the pickup stays where it is, collectable again.
        collecting_ = false;
        return;
    }
    // Progress depends on time, not distance: at speed 2 a 0.1 s frame adds 0.2, so any flight
    // lasts about half a second.
    progress_ += transitionSpeed * dt;
    const float p = std::clamp(progress_, 0.0f, 1.0f);
    const engine::Vector3 endPoint = end->transform().position();
    transform().SetPosition(start_ + (endPoint - start_) * p);
    // The factor applies to the already reduced scale, so shrinking compounds: after p of 0.2 and
    // 0.4 the scale is 0.8 × 0.6 = 0.48 of the original. At p of 1 it is zero.
    transform().SetLocalScale(transform().localScale() * (1 - p));
    if (p < 1) return;
    isAlreadyPickuedUp = true;
    collecting_ = false;
    if (auto& collected = PickupBase::Hooks().minigamePickupCollected) collected();
    if (auto& vibrate = PickupBase::Hooks().lightVibrate) vibrate();
    scene().Destroy(&gameObject());
}

}  // namespace tavrin
