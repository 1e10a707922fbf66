// Pickups: contact, the delayed credit through the carrier, and the shrinking flight into the player.
#include "game/carry/pickup_base.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/instantiate.h"
#include "game/carry/player_carry_multiple.h"
#include "game/fx/fx_manager.h"
#include "game/player/player_controller_base.h"
#include "game/progression/player_profile.h"

namespace tavrin {

// Turns a player's contact into a credit and a flight. OnTriggerEnter, or OnEnable for a contact
// made while the component was off, calls OnPlayerContact, which sets isPickedUp and schedules one
// delayed call. That call checks the carrier, credits the balance and starts the flight; OnFrame
// then moves and shrinks the object until Arrive removes it. The credit comes before the flight,
// so losing the target on the way does not lose it. Derived pickups can override OnCreated,
// OnFrame and OnPlayerContact and reuse the steps between.
PlayerControllerBase* PlayerControllerOf(const engine::Collider& collider) {
    if (auto* pc = collider.gameObject().GetComponent<PlayerControllerBase>()) return pc;
    if (engine::Rigidbody* body = collider.attachedRigidbody())
        return body->gameObject().GetComponent<PlayerControllerBase>();
    return nullptr;
}

PickupHooks& PickupBase::Hooks() {
    static PickupHooks hooks;
    return hooks;
}

void PickupBase::VisitFields(engine::FieldVisitor& v) {
    v("pickupCarryableType", pickupCarryableType);
    v("isVisualOnly", isVisualOnly);
    v("shouldGoToInventory", shouldGoToInventory);
    v("amountToGive", amountToGive);
    v("isPickedUp", isPickedUp);
    v("saveKeyPickup", saveKeyPickup);
    v("pickedUpByTransform", pickedUpByTransform);
    v("moveToTargetOffset", moveToTargetOffset);
    v("moveToTargetSpeed", moveToTargetSpeed);
    v("distanceAtWhichItsConsideredPickedUp", distanceAtWhichItsConsideredPickedUp);
    v("fxInstance", fxInstance);
}

void PickupBase::Awake() {
    OnCreated();
}

void PickupBase::OnCreated() {
    CreateGlow();
}

// Having no glow is a normal case: a visual-only pickup, a scene without an FXManager or an empty
// glow name leaves fxInstance untouched, so collecting code tests it before use.
void PickupBase::CreateGlow() {
    if (isVisualOnly) return;
    FXManager* fx = FXManager::Instance();
    if (!fx) return;
    const std::string& glow = pickupCarryableType == CarryableType::Cash ? fx->lootGlowGreen : fx->lootGlow;
    if (glow.empty()) return;
    fxInstance =
        engine::Instantiate(scene(), glow, transform().position(), transform().rotation(), &gameObject());
}

void PickupBase::OnEnable() {
    if (touching_.empty()) return;
    auto& world = engine::PhysicsWorld::Of(engine());
    const auto mine = gameObject().GetComponents<engine::Collider>();
    for (const auto& other : touching_) {
        if (!other || !other->inWorld()) continue;
        for (const engine::Collider* own : mine) {
            // A remembered contact may be out of date by the time the component is enabled, so the
            // overlap is tested again before it counts.
            if (!own->inWorld() || !world.IsOverlapping(*own, *other)) continue;
            if (PlayerControllerBase* pc = PlayerControllerOf(*other)) {
                OnPlayerContact(*pc);
                // One overlapping pair is enough; the player's other colliders would only repeat
                // the same contact.
                return;
            }
        }
    }
}

void PickupBase::OnTriggerEnter(engine::Collider& other) {
    PlayerControllerBase* pc = PlayerControllerOf(other);
    if (!pc) return;
    // Each collider is remembered once, and one player may have several of them in the list.
    if (std::find(touching_.begin(), touching_.end(), engine::Ref<engine::Collider>(&other)) ==
        touching_.end())
        touching_.emplace_back(&other);
    // A contact while the component is off is only remembered (OnEnable takes it up).
    if (!isActiveAndEnabled()) return;
    OnPlayerContact(*pc);
}

void PickupBase::OnTriggerExit(engine::Collider& other) {
    // Also clears references whose collider no longer exists.
    std::erase_if(touching_, [&](const engine::Ref<engine::Collider>& c) { return !c || c.Get() == &other; });
}

void PickupBase::OnPlayerContact(PlayerControllerBase& controller) {
    if (isVisualOnly || isPickedUp) return;
    // Set before the delay, so a second collider of the same player cannot start a second credit.
    isPickedUp = true;
    controller_ = &controller;
    carrier_ = controller.playerCarryMultiple.As<PlayerCarryMultiple>();
    engine()
        .tweens()
        .DelayedCall(kCollectDelay,
                     [self = engine::Ref<PickupBase>(this)] {
                         PickupBase* p = self.Get();
                         // The pickup may have been destroyed or made visual-only during the
                         // delay, so both are checked again.
                         if (!p || p->isVisualOnly) return;
                         PlayerControllerBase* pc = p->controller_.Get();
                         PlayerCarryMultiple* carrier = p->carrier_.Get();
                         if (!pc || !carrier || !carrier->CanCarryMoreOfThatType(p->pickupCarryableType)) {
                             // With the player gone or the carrier full, nothing has been credited
                             // yet; clearing the flag lets a later contact try again.
                             p->isPickedUp = false;
                             return;
                         }
                         if (p->shouldGoToInventory) p->Credit(*carrier);
                         p->BeginFlight(*pc);
                         if (engine::GameObject* glow = p->fxInstance.Get()) {
                             if (auto& vibrate = Hooks().lightVibrate) vibrate();
                             p->scene().Destroy(glow);
                         }
                     })
        .SetTarget(engine::Ref<engine::Object>(&gameObject()));
}

void PickupBase::Credit(PlayerCarryMultiple& carrier) {
    const CarryableType type = pickupCarryableType;
    const std::string_view key = InventoryKey(type);
    const PlayerProfile* profile = PlayerProfile::Instance();
    const int64_t before = profile && !key.empty() ? profile->InventoryValue(key) : 0;
    carrier.AddItem(type, amountToGive);
    // Chest has no inventory key, so there is no balance to compare: the item still went to the
    // carrier, but the collected hook is not called.
    if (key.empty()) return;
    // The rise of the ledger, not the nominal amount: that is what the hero collected.
    profile = PlayerProfile::Instance();
    const int64_t after = profile ? profile->InventoryValue(key) : 0;
    // If the balance goes from 980 to 1000 while amountToGive is 50, the hook is told 20.
    const int64_t credited = after - before;
    if (credited <= 0) return;
    // The rise is 64-bit but is passed on as 32-bit, so a larger one is capped at 2147483647
    // instead of wrapping.
    if (auto& collected = Hooks().collected)
        collected(type,
                  static_cast<int32_t>(std::min<int64_t>(credited, std::numeric_limits<int32_t>::max())));
}

void PickupBase::BeginFlight(PlayerControllerBase& controller) {
    // Detached so that the former parent's movement no longer carries the pickup along during its
    // flight.
    gameObject().SetParent(nullptr, true);
    pickedUpByTransform = &controller.gameObject();
    flying_ = true;
    if (FXManager* fx = FXManager::Instance())
        fx->PlaySoundFX(fx->badgePickupSound, FXManager::kBadgePickupVolume);
}

void PickupBase::Update() {
    OnFrame();
}

void PickupBase::OnFrame() {
    if (FlyTowardTarget()) Arrive();
}

bool PickupBase::FlyTowardTarget() {
    if (isVisualOnly || !isPickedUp) return false;
    engine::GameObject* target = pickedUpByTransform.Get();
    // Also covers the delay before BeginFlight sets the target: the pickup stays where it is and
    // nothing arrives.
    if (!target) return false;
    const float dt = engine().time().delta;
    engine::Transform& t = transform();
    const engine::Vector3 targetPoint = target->transform().position() + moveToTargetOffset;
    // The last argument is the share of the way covered this frame: a speed of 5 with a 0.02 s
    // frame gives 0.1. Since each step starts from the current position, the flight slows towards
    // its end, and arrival is judged by a distance threshold, not by equality.
    const engine::Vector3 next = engine::Vector3::Slerp(t.position(), targetPoint, moveToTargetSpeed * dt);
    t.SetPosition(next);
    t.SetLocalScale(engine::Vector3::Lerp(t.localScale(), engine::Vector3::Zero(), kShrinkRate * dt));
    return engine::Vector3::Distance(next, targetPoint) < distanceAtWhichItsConsideredPickedUp;
}

void PickupBase::Arrive() {
    // Deactivated first, so the pickup vanishes on arrival even though its destruction is delayed.
    gameObject().SetActive(false);
    scene().Destroy(&gameObject(), kDestroyAfterArrival);
}

}  // namespace tavrin
