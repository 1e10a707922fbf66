// GuidingSystem and GuidingSystemTarget: the arrows that lead the player to the scene's next goal.
#pragma once

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"

namespace engine {
class GameObject;
}

namespace tavrin {

// Two arrows: arrow 1 floats near the player and points at the target; arrow 2 hangs over the target
// once the player has reached it. The target carries a trigger (`movableTrigger`, with its
// GuidingSystemTarget) that is moved onto whatever the system points at; stepping into it swaps the
// arrows with a short glide, stepping out swaps them back.
//
// Each frame: picks up the walking controller as `objectToGuide` when it has none; shows or hides the
// arrows' meshes with `isSystemActive`; aims (AimToTarget) while no glide runs and a target is set;
// turns the current arrow towards the target. Nothing happens for a missing arrow, target or player.
class GuidingSystem : public engine::Component, public engine::SceneSingleton<GuidingSystem> {
    ENGINE_COMPONENT(GuidingSystem)

  public:
    // ---- Fields, in declaration order ----
    engine::Ref<engine::GameObject> objectToGuide;   // the player; empty: the walking controller
    engine::Ref<engine::GameObject> actualTarget;    // what the arrows point at
    engine::Ref<engine::GameObject> movableTrigger;  // the trigger placed onto the target
    engine::Ref<engine::GameObject> arrowCursor1;    // the arrow near the player
    engine::Ref<engine::GameObject> arrowCursor2;    // the arrow above the target
    bool inTransition = false;                       // an arrow is gliding; aiming waits
    bool isSystemActive = true;                      // arrows' meshes shown
    engine::Ref<engine::GameObject> arrow;           // kept for scene data; unused
    engine::Vector3 cursor1Offset{0, 1.2f, 0};       // from the player to arrow 1
    engine::Ref<engine::GameObject> currentArrowCursor;

    void VisitFields(engine::FieldVisitor& v) override;

    // OnEnable: the system starts with arrow 1.
    void OnEnable() override;
    void Update() override;
    // LateUpdate: advances the running glide (after everything moved this frame).
    void LateUpdate() override;

    // Both set actualTarget (for scene events).
    void SetTarget(engine::GameObject* target);
    void PointTo(engine::GameObject* point);
    // Arrow 1: shows it and hides arrow 2; arrow 2: the reverse. Anything else is ignored.
    void EnableCursor(engine::GameObject* cursorToEnable);
    void SetIsSystemActive(bool isActive);
    // Moves movableTrigger onto the target and places the current arrow: arrow 1 at the player +
    // cursor1Offset (skipped without a player), arrow 2 over the target at the height of the scene's
    // first GuidingSystemTarget (skipped without one).
    void AimToTarget(engine::GameObject* target);

    // Glides `arrowObject` from `from` to `to` at `speed` (fraction of the way per second). With
    // `followPlayer` the end is the player's position + cursor1Offset, read every frame, so the arrow
    // lands where arrow 1 belongs even while the player walks on. A new glide replaces a running one;
    // a speed <= 0 lands at once.
    void StartTransition(engine::GameObject* arrowObject, engine::Vector3 from, engine::Vector3 to,
                         float speed, bool followPlayer = false);
    // Progress 0..1 of the running glide (1 when none runs).
    float transitionProgress() const { return transitionActive_ ? transitionT_ : 1.0f; }

    // The guided object (objectToGuide, else the walking controller's object); null when none.
    engine::GameObject* Guided();

  private:
    void ShowMeshes(engine::GameObject* cursor, bool show);
    void AdvanceTransition(float dt);

    bool transitionActive_ = false;
    float transitionT_ = 0;
    float transitionSpeed_ = 1;
    bool transitionFollowsPlayer_ = false;
    engine::Ref<engine::GameObject> transitionArrow_;
    engine::Vector3 transitionFrom_{};
    engine::Vector3 transitionTo_{};
};

// The trigger on the guide's target. Its `arrowEndPosition` child stands where arrow 2 hangs (its local
// height over the trigger is arrow 2's height over any target).
class GuidingSystemTarget : public engine::Component {
    ENGINE_COMPONENT(GuidingSystemTarget)

  public:
    // ---- Fields, in declaration order ----
    engine::Ref<engine::GameObject> arrowEndPosition;
    float transitionSpeed = 2;                 // fraction of the glide per second
    engine::Ref<GuidingSystem> guidingSystem;  // empty: the scene's guiding system

    void VisitFields(engine::FieldVisitor& v) override;

    // The walking player's collider only: weapon triggers and other bodies are ignored.
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    // Arrow 2's height over a target: arrowEndPosition's local y (0 without one).
    float ArrowHeight() const;

  private:
    GuidingSystem* System() const;
};

// Registers the guiding system, its station progress (GuidingProgress) and the small camera components
// (LookAtCamera, CameraController, CamFollower).
void RegisterGuidingComponents();

}  // namespace tavrin
