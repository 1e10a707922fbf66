// The guiding arrows: aiming, the swap when the player reaches the target and the glide between them.
#include "game/core/guiding_system.h"

#include <algorithm>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/physics/collider.h"
#include "game/core/camera_tools.h"
#include "game/core/guiding_progress.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller.h"

namespace tavrin {

namespace {

// The walking controller's object, unless it is being destroyed.
engine::GameObject* WalkingPlayer() {
    TavrinGameManager* gm = TavrinGameManager::Instance();
    PlayerController* walking = gm ? gm->pc.Get() : nullptr;
    if (!walking || walking->gameObject().IsDestroying()) return nullptr;
    return &walking->gameObject();
}

// The collider is the walking player's own collider (the first on the controller's object).
bool IsWalkingPlayerCollider(const engine::Collider& collider) {
    if (!collider.gameObject().GetComponent<PlayerController>()) return false;
    return collider.gameObject().GetComponent<engine::Collider>() == &collider;
}

}  // namespace

// ---- GuidingSystem ----

void GuidingSystem::VisitFields(engine::FieldVisitor& v) {
    v("objectToGuide", objectToGuide);
    v("actualTarget", actualTarget);
    v("movableTrigger", movableTrigger);
    v("arrowCursor1", arrowCursor1);
    v("arrowCursor2", arrowCursor2);
    v("inTransition", inTransition);
    v("isSystemActive", isSystemActive);
    v("arrow", arrow);
    v("cursor1Offset", cursor1Offset);
    v("currentArrowCursor", currentArrowCursor);
}

void GuidingSystem::OnEnable() {
    // EnableCursor ignores an empty reference, so without arrow 1 currentArrowCursor and the
    // active state of arrow 2 stay as they were.
    EnableCursor(arrowCursor1.Get());
}

engine::GameObject* GuidingSystem::Guided() {
    // A respawn destroys the walking player and creates a new one, so a reference that is empty or
    // whose object is on its way out is dropped and looked up afresh.
    if (!objectToGuide || objectToGuide->IsDestroying()) {
        objectToGuide.Reset();
        if (engine::GameObject* walking = WalkingPlayer())
            objectToGuide = engine::Ref<engine::GameObject>(walking);
    }
    return objectToGuide.Get();
}

void GuidingSystem::Update() {
    // Called for its side effect: objectToGuide is refreshed each frame, even while nothing is
    // aimed.
    Guided();
    // Both arrows get the same flag. Which of the two is seen is decided apart from this, by the
    // active states EnableCursor sets.
    ShowMeshes(arrowCursor1.Get(), isSystemActive);
    ShowMeshes(arrowCursor2.Get(), isSystemActive);
    engine::GameObject* current = currentArrowCursor.Get();
    engine::GameObject* target = actualTarget.Get();
    const bool currentIsOurs = current && (current == arrowCursor1.Get() || current == arrowCursor2.Get());
    // Aiming comes before the turn, so that LookAt works from the arrow's new position. The turn
    // itself also runs during a glide.
    if (currentIsOurs && !inTransition && isSystemActive && target) AimToTarget(target);
    // Without a target or an arrow there is nothing to turn.
    if (current && target) current->transform().LookAt(target->transform().position());
}

void GuidingSystem::LateUpdate() {
    AdvanceTransition(engine().time().delta);
}

void GuidingSystem::SetTarget(engine::GameObject* target) {
    actualTarget = engine::Ref<engine::GameObject>(target);
}

void GuidingSystem::PointTo(engine::GameObject* point) {
    actualTarget = engine::Ref<engine::GameObject>(point);
}

void GuidingSystem::EnableCursor(engine::GameObject* cursorToEnable) {
    engine::GameObject* one = arrowCursor1.Get();
    engine::GameObject* two = arrowCursor2.Get();
    // The null test has to stand here: a null cursor would equal an empty arrow slot and switch
    // the other arrow off.
    if (!cursorToEnable || (cursorToEnable != one && cursorToEnable != two)) return;
    const bool first = cursorToEnable == one;
    if (one) one->SetActive(first);
    if (two) two->SetActive(!first);
    currentArrowCursor = engine::Ref<engine::GameObject>(cursorToEnable);
}

void GuidingSystem::SetIsSystemActive(bool isActive) {
    isSystemActive = isActive;
}

void GuidingSystem::AimToTarget(engine::GameObject* target) {
    if (!target) return;
    const engine::Vector3 at = target->transform().position();
    // The trigger is put onto the target on each aim, and this is what lets OnTriggerEnter and
    // OnTriggerExit tell that the player has reached or left the current target. It happens even
    // without a current arrow.
    if (engine::GameObject* trigger = movableTrigger.Get()) trigger->transform().SetPosition(at);
    engine::GameObject* current = currentArrowCursor.Get();
    if (!current) return;
    if (current == arrowCursor1.Get()) {
        // On the sea or while the player respawns there is nobody to float beside.
        if (engine::GameObject* player = Guided())
            current->transform().SetPosition(player->transform().position() + cursor1Offset);
    } else if (current == arrowCursor2.Get()) {
        auto* first = engine().FindObjectOfType<GuidingSystemTarget>(true);
        if (!first) return;
        // With the target at y 2 and an arrowEndPosition 1.5 above its parent, the arrow hangs at
        // y 3.5.
        current->transform().SetPosition(at + engine::Vector3{0, first->ArrowHeight(), 0});
    }
}

void GuidingSystem::StartTransition(engine::GameObject* arrowObject, engine::Vector3 from, engine::Vector3 to,
                                    float speed, bool followPlayer) {
    if (!arrowObject) return;
    transitionArrow_ = engine::Ref<engine::GameObject>(arrowObject);
    transitionFrom_ = from;
    transitionTo_ = to;
    transitionSpeed_ = speed;
    transitionFollowsPlayer_ = followPlayer;
    transitionT_ = 0;
    transitionActive_ = true;
    // inTransition holds back aiming in Update, which would otherwise pull the arrow off its path;
    // transitionActive_ drives AdvanceTransition. Both are set here and cleared together when the
    // glide lands.
    inTransition = true;
    arrowObject->transform().SetPosition(from);
    // A glide that would never finish lands at once, so aiming is not stopped for good.
    if (speed <= 0) AdvanceTransition(0);
}

void GuidingSystem::AdvanceTransition(float dt) {
    if (!transitionActive_) return;
    // Progress grows by dt x speed and is capped at 1, so the arrow cannot overshoot. At speed 2 a
    // frame of 0.1 s adds 0.2, and the whole glide takes half a second. A speed of 0 or less gives
    // 1 straight away, which is what the call with dt 0 from StartTransition relies on.
    transitionT_ = transitionSpeed_ > 0 ? std::min(1.0f, transitionT_ + dt * transitionSpeed_) : 1.0f;
    // The fixed end is kept as a fallback for a followed player who is gone.
    engine::Vector3 end = transitionTo_;
    if (transitionFollowsPlayer_)
        if (engine::GameObject* player = Guided()) end = player->transform().position() + cursor1Offset;
    // An arrow destroyed on the way is skipped, yet the progress runs on, so inTransition is still
    // cleared.
    if (engine::GameObject* moving = transitionArrow_.Get())
        moving->transform().SetPosition(transitionFrom_ + (end - transitionFrom_) * transitionT_);
    if (transitionT_ >= 1.0f) {
        transitionActive_ = false;
        inTransition = false;
    }
}

void GuidingSystem::ShowMeshes(engine::GameObject* cursor, bool show) {
    if (!cursor) return;
    std::vector<engine::MeshRenderer*> meshes;
    cursor->GetComponentsInChildren(meshes, true);
    for (engine::MeshRenderer* mesh : meshes)
        if (mesh->enabled() != show) mesh->SetEnabled(show);
}

// ---- GuidingSystemTarget ----

void GuidingSystemTarget::VisitFields(engine::FieldVisitor& v) {
    v("arrowEndPosition", arrowEndPosition);
    v("transitionSpeed", transitionSpeed);
    v("guidingSystem", guidingSystem);
}

GuidingSystem* GuidingSystemTarget::System() const {
    if (GuidingSystem* own = guidingSystem.Get()) return own;
    return GuidingSystem::Instance();
}

float GuidingSystemTarget::ArrowHeight() const {
    engine::GameObject* end = arrowEndPosition.Get();
    return end ? end->transform().localPosition().y : 0.0f;
}

void GuidingSystemTarget::OnTriggerEnter(engine::Collider& other) {
    if (!IsWalkingPlayerCollider(other)) return;
    spdlog::info("Player entered trigger here");
    GuidingSystem* system = System();
    engine::GameObject* end = arrowEndPosition.Get();
    if (!system || !end) return;
    engine::GameObject* one = system->arrowCursor1.Get();
    engine::GameObject* two = system->arrowCursor2.Get();
    if (!two) return;
    // The glide begins where arrow 1 floats, so that it looks like one arrow flying over; without
    // arrow 1, arrow 2 starts from its own place.
    const engine::Vector3 from = one ? one->transform().position() : two->transform().position();
    system->EnableCursor(two);
    system->StartTransition(two, from, end->transform().position(), transitionSpeed);
}

void GuidingSystemTarget::OnTriggerExit(engine::Collider& other) {
    if (!IsWalkingPlayerCollider(other)) return;
    spdlog::info("Player exit trigger here");
    GuidingSystem* system = System();
    engine::GameObject* end = arrowEndPosition.Get();
    if (!system || !end) return;
    engine::GameObject* one = system->arrowCursor1.Get();
    if (!one) return;
    const engine::Vector3 from = end->transform().position();
    // Arrow 1 is moved before it is shown, so it does not appear at the place where it was left.
    one->transform().SetPosition(from);
    system->EnableCursor(one);
    // With followPlayer set, this end point counts only when Guided() finds no player.
    system->StartTransition(one, from, other.gameObject().transform().position() + system->cursor1Offset,
                            transitionSpeed, true);
}

void RegisterGuidingComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<GuidingSystem>();
    registry.Register<GuidingSystemTarget>();
    registry.Register<GuidingProgress>();
    // RegisterGameComponents has no call of its own for the camera components, so they depend on
    // this line.
    RegisterCameraToolComponents();
}

}  // namespace tavrin
