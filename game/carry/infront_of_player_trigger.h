// The trigger volume in front of the player that collects the enemies in reach and, at the active
// weapon's rhythm, tells the controller it is time to attack.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class Collider;
class GameObject;
}  // namespace engine

namespace tavrin {

class PlayerControllerBase;

// What the trigger asks the characters and the power mode; the NPC and power-mode code plug themselves
// in. Each may be empty: no enemy is ever recognised without `enemyOn`; an empty `canBeInteractedWith`
// or `isAlive` answers true; an empty `powerModeMultiplier` (no power mode in the scene) answers 1.
struct FrontTriggerHooks {
    // The enemy component (NPC) on this object, or null.
    std::function<engine::Component*(engine::GameObject&)> enemyOn;
    std::function<bool(const engine::Component& enemy)> canBeInteractedWith;
    std::function<bool(const engine::Component& enemy)> isAlive;
    // PowerMode.Instance.multiplier.
    std::function<float()> powerModeMultiplier;
};

class InfrontOfPlayerTrigger : public engine::Component {
    ENGINE_COMPONENT(InfrontOfPlayerTrigger)

  public:
    static constexpr std::string_view kAttackLog = "THERE ARE NPCs to INTERACT WITH :))))";

    static FrontTriggerHooks& Hooks();

    // ---- Fields, in declaration order ----
    // Its own trigger collider, looked up on this object at start when the scene leaves it unset.
    engine::Ref<engine::Collider> collider;
    // The enemies inside the volume (NPC components).
    std::vector<engine::Ref<engine::Component>> npcInTrigger;
    float eachX = 1.0f;    // attack interval, seconds
    float elapsed = 0.0f;  // attack timer; set to eachX at start

    void VisitFields(engine::FieldVisitor& v) override;

    // Start: finds the collider and fills the timer, so the first enemy is attacked at once.
    void Start() override;
    // Update: advances the timer by the frame time × the power-mode multiplier and, with a live enemy
    // listed, calls the controller's ThereIsNPCInPlayerRange when the interval has passed.
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    // The enemy a collider belongs to: the enemy component on the collider's own object, else on the
    // object of its attached rigid body; null when neither carries one.
    static engine::Component* EnemyOfCollider(const engine::Collider& other);

    // An enemy that dies takes itself off the list.
    void RemoveNpc(const engine::Component& enemy);
    // Empties the list (weapon selection, the player's death).
    void ClearNpcs() { npcInTrigger.clear(); }
    // The objects of the listed enemies that still exist, in list order.
    std::vector<engine::Ref<engine::GameObject>> NpcObjects() const;
    // The controller this trigger attacks for at this moment, following the game manager's active
    // controller type; null when there is none, it may not interact with enemies, is disabled or dead.
    static PlayerControllerBase* ActiveFightingController();
    // Whether the trigger's collider is there and enabled.
    bool ColliderEnabled() const;

  private:
    void DropDestroyed();
    bool HasLiveEnemy() const;
    static float PowerModeMultiplier();
};

}  // namespace tavrin
