// The small companions every character carries: the bar above its head, the front trigger that paces
// its attacks, and the two projectile components (mover and contact damage).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"

namespace engine {
class Collider;
class GameObject;
class Transform;
namespace ui {
class CanvasGroup;
class Slider;
class Text;
}  // namespace ui
}  // namespace engine

namespace tavrin {

class NPCBase;

// The world-space bar above a character.
class NPCCanvas : public engine::Component {
    ENGINE_COMPONENT(NPCCanvas)
  public:
    engine::Ref<engine::ui::CanvasGroup> canvasGroup;
    engine::Ref<engine::ui::Slider> healthSlider;
    engine::Ref<engine::GameObject> bossImage;
    engine::Ref<engine::GameObject> levelImage;
    engine::Ref<engine::GameObject> healthCanvas;
    engine::Ref<engine::ui::Text> levelText;
    engine::Ref<engine::ui::CanvasGroup> exlamationMarkCanvasGroup;

    void VisitFields(engine::FieldVisitor& v) override;
};

// The trigger volume in front of a character: lists what is inside and calls the owner's Attack every
// eachX seconds while the player is inside.
class InfrontOfNPCTrigger : public engine::Component {
    ENGINE_COMPONENT(InfrontOfNPCTrigger)
  public:
    static constexpr float kRangedRedInterval = 3.0f;
    // eachX at or below 0 is a set-up error; it is raised to this instead of attacking every frame.
    static constexpr float kMinInterval = 0.1f;

    engine::Ref<NPCBase> npcBase;
    float eachX = 1.0f;
    float elapsed = 0.0f;
    std::vector<engine::Ref<engine::GameObject>> objectsInsideTrigger;

    void VisitFields(engine::FieldVisitor& v) override;

    // Start: finds the owner among the parents; a ranged Red owner attacks every 3 s.
    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    void RemoveNulls();
    // The listed object carrying the player's controller, or null.
    engine::GameObject* ListedPlayer() const;
    bool Contains(const engine::GameObject* object) const;
    void Remove(const engine::GameObject* object);

  private:
    bool warnedInterval_ = false;
};

// Moves a projectile every frame: along its forward axis, toward a fixed point, or toward a transform.
class MoveToTransform : public engine::Component {
    ENGINE_COMPONENT(MoveToTransform)
  public:
    bool useTransform = true;
    bool continueAddingToZ = false;
    engine::Ref<engine::GameObject> targetToMoveTo;
    engine::Vector3 offset;
    float speed = 85.0f;
    engine::Vector3 targetVector;

    void VisitFields(engine::FieldVisitor& v) override;
    void Update() override;
};

// Hurts the player once when the player's collider enters (projectiles and impact zones).
class DamagePlayerOnContact : public engine::Component {
    ENGINE_COMPONENT(DamagePlayerOnContact)
  public:
    static constexpr float kHitFxLifetime = 3.0f;

    bool didDamage = false;
    float dmg = 20.0f;

    void VisitFields(engine::FieldVisitor& v) override;
    void OnTriggerEnter(engine::Collider& other) override;
};

// The player's controller carried by a collider's object or its rigid body's object, or null.
class PlayerControllerBase;
PlayerControllerBase* PlayerControllerOf(engine::Collider& collider);
// The player's controller on the object or one of its parents, or null.
PlayerControllerBase* PlayerControllerOnObject(const engine::GameObject* object);

}  // namespace tavrin
