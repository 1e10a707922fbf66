// The front trigger's enemy list and attack timer.
#include "game/carry/infront_of_player_trigger.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller.h"

namespace tavrin {

// Keeps the list of enemies touching the volume and turns it into attack calls. Enter and exit
// events resolve a collider to its enemy through the hooks and edit npcInTrigger; Update advances
// elapsed and, with a live enemy listed and the interval over, calls the controller chosen through
// the game manager. The hooks are one static set shared by all triggers. A listed reference can
// outlive its enemy, so code that reads the list tests for null and for destruction in progress.
FrontTriggerHooks& InfrontOfPlayerTrigger::Hooks() {
    static FrontTriggerHooks hooks;
    return hooks;
}

void InfrontOfPlayerTrigger::VisitFields(engine::FieldVisitor& v) {
    v("collider", collider);
    v("npcInTrigger", npcInTrigger);
    v("eachX", eachX);
    v("elapsed", elapsed);
}

void InfrontOfPlayerTrigger::Start() {
    if (!collider) collider = engine::Ref<engine::Collider>(gameObject().GetComponent<engine::Collider>());
    elapsed = eachX;
}

float InfrontOfPlayerTrigger::PowerModeMultiplier() {
    return Hooks().powerModeMultiplier ? Hooks().powerModeMultiplier() : 1.0f;
}

bool InfrontOfPlayerTrigger::ColliderEnabled() const {
    const engine::Collider* own = collider.Get();
    return own && own->enabled();
}

engine::Component* InfrontOfPlayerTrigger::EnemyOfCollider(const engine::Collider& other) {
    if (!Hooks().enemyOn) return nullptr;
    if (engine::Component* enemy = Hooks().enemyOn(other.gameObject())) return enemy;
    // The collider may sit on a different object from the enemy component, so the body's object is
    // asked next, unless it is the same object, which has already answered.
    if (const engine::Rigidbody* body = other.attachedRigidbody())
        if (&body->gameObject() != &other.gameObject()) return Hooks().enemyOn(body->gameObject());
    return nullptr;
}

void InfrontOfPlayerTrigger::DropDestroyed() {
    std::erase_if(npcInTrigger, [](const engine::Ref<engine::Component>& ref) {
        const engine::Component* enemy = ref.Get();
        // A reference can still resolve while its enemy is being destroyed, so both states are
        // tested.
        return !enemy || enemy->IsDestroying();
    });
}

void InfrontOfPlayerTrigger::OnTriggerEnter(engine::Collider& other) {
    engine::Component* enemy = EnemyOfCollider(other);
    if (enemy) {
        // An enemy with several colliders can enter more than once; it is listed a single time.
        const bool listed =
            std::any_of(npcInTrigger.begin(), npcInTrigger.end(),
                        [enemy](const engine::Ref<engine::Component>& ref) { return ref.Get() == enemy; });
        const bool interactable = !Hooks().canBeInteractedWith || Hooks().canBeInteractedWith(*enemy);
        if (!listed && interactable) npcInTrigger.emplace_back(enemy);
    }
    // Runs for any collider that enters, enemy or not. Update never shortens the list; it only
    // skips dead entries.
    DropDestroyed();
}

void InfrontOfPlayerTrigger::OnTriggerExit(engine::Collider& other) {
    if (engine::Component* enemy = EnemyOfCollider(other)) RemoveNpc(*enemy);
    DropDestroyed();
}

void InfrontOfPlayerTrigger::RemoveNpc(const engine::Component& enemy) {
    std::erase_if(npcInTrigger,
                  [&enemy](const engine::Ref<engine::Component>& ref) { return ref.Get() == &enemy; });
}

std::vector<engine::Ref<engine::GameObject>> InfrontOfPlayerTrigger::NpcObjects() const {
    std::vector<engine::Ref<engine::GameObject>> out;
    out.reserve(npcInTrigger.size());
    for (const engine::Ref<engine::Component>& ref : npcInTrigger)
        if (const engine::Component* enemy = ref.Get(); enemy && !enemy->IsDestroying())
            out.emplace_back(&enemy->gameObject());
    return out;
}

bool InfrontOfPlayerTrigger::HasLiveEnemy() const {
    return std::any_of(
        npcInTrigger.begin(), npcInTrigger.end(), [](const engine::Ref<engine::Component>& ref) {
            const engine::Component* enemy = ref.Get();
            // A dead enemy that is still listed does not count, so Update treats a list of dead
            // enemies as idle.
            return enemy && !enemy->IsDestroying() && (!Hooks().isAlive || Hooks().isAlive(*enemy));
        });
}

PlayerControllerBase* InfrontOfPlayerTrigger::ActiveFightingController() {
    const TavrinGameManager* manager = TavrinGameManager::Instance();
    // The active controller is missing for a moment while a ship is replaced.
    if (!manager || !manager->pcBase) return nullptr;
    PlayerControllerBase* chosen = nullptr;
    // pcBase only tells which type is active; the controller itself comes from the manager's
    // separate pc or pcBoat reference, which may be empty.
    switch (manager->pcBase->pcType) {
        case PlayerControllerType::Human:
            chosen = manager->pc.Get();
            break;
        case PlayerControllerType::Boat:
            chosen = manager->pcBoat.Get();
            break;
    }
    if (!chosen || !chosen->canInteractWithNPCs) return nullptr;
    // A dead player's controller is disabled by the death sequence; neither attacks any more.
    if (!chosen->isActiveAndEnabled() || chosen->IsDead()) return nullptr;
    return chosen;
}

void InfrontOfPlayerTrigger::Update() {
    // With eachX 1, a multiplier of 2 and 0.02 s frames, the step is 0.04, so attacks come about
    // every 25 frames instead of 50.
    const float step = engine().time().delta * PowerModeMultiplier();
    elapsed += step;
    if (HasLiveEnemy()) {
        PlayerControllerBase* controller = ActiveFightingController();
        if (!controller) return;
        // Leaving here keeps the elapsed time, which may grow past eachX, so the attack comes on
        // the first frame on which nothing blocks it.
        if (!controller->ais || !ColliderEnabled() || elapsed < eachX) return;
        // Reset to zero rather than reduced by eachX: time beyond the interval is dropped, so a
        // long wait ends in one attack, not a burst.
        elapsed = 0.0f;
        spdlog::info("{}", kAttackLog);
        controller->ThereIsNPCInPlayerRange();
        return;
    }
    // Idle: the timer fills twice as fast and is held full, so a newly arrived enemy is attacked at once.
    elapsed += step;
    if (elapsed >= eachX) elapsed = eachX;
}

}  // namespace tavrin
