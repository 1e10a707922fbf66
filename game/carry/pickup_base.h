// Loot lying in the world: it waits, glowing, until the player touches it, then credits the carrier and
// flies into the player, shrinking, and vanishes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector.h"
#include "game/carry/carryable_type.h"

namespace engine {
class Collider;
}

namespace tavrin {

class PlayerCarryMultiple;
class PlayerControllerBase;

// Calls from the pickups into subsystems that plug themselves in; empty ones do nothing.
struct PickupHooks {
    // HapticsManager.LightVibrate, when the haptics manager exists.
    std::function<void()> lightVibrate;
    // The police-car minigame: its controller's object (the point minigame pickups fly to) and the
    // manager's minigamePickupsCollected += 1.
    std::function<engine::GameObject*()> minigameTarget;
    std::function<void()> minigamePickupCollected;
    // A pickup credited the carrier: `amount` is what the balance of `type` actually rose by (a skull
    // pickup credits one skull whatever its amountToGive; a balance at the ledger's limit rises less).
    // Called once per collected pickup, after the credit; never for a refused pickup, one already taken,
    // one that does not go to the inventory, or a chest.
    std::function<void(CarryableType type, int32_t amount)> collected;
};

// The player controller a collider belongs to: carried by the collider's object, or by its rigidbody's
// object. Null for anything else.
PlayerControllerBase* PlayerControllerOf(const engine::Collider& collider);

class PickupBase : public engine::Component {
    ENGINE_COMPONENT(PickupBase)

  public:
    static constexpr float kCollectDelay = 0.3f;  // real time between contact and collection
    static constexpr float kDestroyAfterArrival = 1.0f;
    static constexpr float kShrinkRate = 2.0f;  // scale lerp factor per second of flight

    static PickupHooks& Hooks();

    CarryableType pickupCarryableType = CarryableType::Cash;
    bool isVisualOnly = false;
    bool shouldGoToInventory = true;
    int32_t amountToGive = 10;
    bool isPickedUp = false;
    std::string saveKeyPickup;
    engine::Ref<engine::GameObject> pickedUpByTransform;
    engine::Vector3 moveToTargetOffset{0, 1, 0};
    float moveToTargetSpeed = 8.0f;
    float distanceAtWhichItsConsideredPickedUp = 0.5f;
    engine::Ref<engine::GameObject> fxInstance;

    void VisitFields(engine::FieldVisitor& v) override;

    // Awake: the creation hook (OnCreated).
    void Awake() override;
    // OnEnable: a player collider that already overlaps the trigger counts as one contact, so loot that
    // is switched on under a standing player is still taken.
    void OnEnable() override;
    // Update: the per-frame hook (OnFrame).
    void Update() override;
    // Contacts arrive while the component is off as well: they are only remembered then.
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    // ---- Hooks, in slot order ----
    // Unless visual-only: the glow (lootGlowGreen for Cash, lootGlow otherwise) as a child, in fxInstance.
    virtual void OnCreated();
    virtual void OnStarted() {}
    // The flight toward pickedUpByTransform.
    virtual void OnFrame();
    // A player touched the trigger: after 0.3 s (real time) checks the carrier, credits it and starts the
    // flight. Ignored when visual-only or already picked up.
    virtual void OnPlayerContact(PlayerControllerBase& controller);

    void Start() override { OnStarted(); }

  protected:
    // One frame of the flight; true when the pickup is within the arrival radius of its target point.
    // False as well when there is nothing to fly to.
    bool FlyTowardTarget();
    // Deactivates the pickup and destroys it 1 s later.
    void Arrive();
    // Starts the flight: detaches the pickup, targets the controller, plays the pickup sound.
    void BeginFlight(PlayerControllerBase& controller);
    // AddItem(pickupCarryableType, amountToGive) on `carrier`, then the collected hook with what the
    // balance rose by.
    void Credit(PlayerCarryMultiple& carrier);
    void CreateGlow();

    engine::Ref<PlayerControllerBase> controller_;
    engine::Ref<PlayerCarryMultiple> carrier_;
    bool flying_ = false;  // BeginFlight ran

  private:
    // Player colliders inside the trigger as far as the contacts tell.
    std::vector<engine::Ref<engine::Collider>> touching_;
};

// A cash pickup: the base unchanged.
class CashPickup : public PickupBase {
    ENGINE_COMPONENT(CashPickup)
};

// Registers the carrying and pickup components.
void RegisterCarryComponents();

}  // namespace tavrin
