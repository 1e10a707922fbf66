// What the walking and the sailing player controllers share: input state, speeds, references to the
// player's other components, and the auto-attack target list.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/input/finger.h"
#include "engine/input/signal.h"
#include "engine/math/vector.h"

namespace engine {
class Animator;
class Collider;
class GameObject;
class Rigidbody;
namespace ui {
class CanvasGroup;
}
namespace input {
class FloatingJoystick;
class InputSystem;
}  // namespace input
}  // namespace engine

namespace tavrin {

class PlayerCarryMultiple;
class PlayerControllerBase;

enum class PlayerControllerType : std::int32_t {
    Human = 0,
    Boat = 1,
};

// Calls from the controllers into the subsystems around the player that plug themselves in (health,
// weapons and front triggers, canvas manager, missions, upgrades, the ad-creative tool). Any
// of them may be empty; the step then does nothing, as it would without that manager in the scene.
struct PlayerControllerHooks {
    // PlayerHealth: whether the controller's health is dead, and marking it dead. Without them the
    // controller keeps the mark itself (MarkDead / IsDead).
    std::function<bool(const PlayerControllerBase&)> isHealthDead;
    std::function<void(PlayerControllerBase&)> markHealthDead;
    // The canvas manager's joystick knob graphic (circleKnobCanvasGroup), or null.
    std::function<engine::ui::CanvasGroup*()> knobCanvasGroup;
    // The canvas manager's joystick (joyStick); empty: the input system's floating joystick.
    std::function<engine::input::FloatingJoystick*()> joyStick;
    // The ad-creative tool is present, enabled, and its data asks for a fixed joystick.
    std::function<bool()> fixedJoystick;
    // The mission manager exists: AddToQuestProgress(Travel or ShipTravel, amount).
    std::function<void(PlayerControllerType, int32_t amount)> addTravelQuestProgress;
    // The upgrade database re-applies the bought upgrades to a new controller (RefreshFromUpgrades).
    std::function<void(PlayerControllerBase&)> refreshFromUpgrades;
    // The canvas manager's weapon buttons: the first initialises itself, all become clickable.
    std::function<void(PlayerControllerBase&)> setUpWeaponButtons;
    // The NPC objects in the active weapon's front trigger (vanished ones may be left out or empty).
    std::function<std::vector<engine::Ref<engine::GameObject>>(PlayerControllerBase&)> npcsInFrontTrigger;
    // The point an NPC is aimed at: its active mesh's parent; null when it has none.
    std::function<engine::GameObject*(engine::GameObject& npc)> npcMeshParent;
    // The active weapon's Attack with the targets, nearest first.
    std::function<void(PlayerControllerBase&, const std::vector<engine::GameObject*>&)> weaponAttack;
};

class PlayerControllerBase : public engine::Component {
  public:
    // The joystick dead zone on each axis.
    static constexpr float kDeadZone = 0.05f;
    // Travel counter units per second of movement (the travel quest).
    static constexpr float kTravelPerSecond = 5.0f;
    static constexpr float kRefreshUpgradesDelay = 0.25f;  // real time, after start
    static constexpr float kWeaponButtonsDelay = 0.15f;    // real time, after the upgrade refresh
    // Tween id of the camera field-of-view change (shared with the ship, killed by the game manager).
    static constexpr int kCameraFovTweenId = 777;

    static PlayerControllerHooks& Hooks();

    // ---- Fields, in declaration order ----
    PlayerControllerType pcType = PlayerControllerType::Human;
    // The animator playing the locomotion mixer; its float parameter "Speed" blends idle and run.
    engine::Ref<engine::Animator> _Controller;
    bool canInteractWithNPCs = true;
    bool isControllable = true;
    float baseMovementSpeed = 6.0f;
    float currentMovementSpeed = 0.0f;
    float movementMultiplier = 1.0f;
    float distanceTravelled = 0.0f;
    // The player's other components (overhead canvas, skins, damage, health, visual upgrades); their
    // types belong to the Parts that build them.
    engine::Ref<engine::Component> playerCanvas;
    engine::Ref<engine::Collider> shootAtThisCollider;
    engine::Ref<engine::Component> playerSkins;
    engine::Ref<engine::Component> playerDamage;
    engine::Ref<engine::Component> playerHealth;
    engine::Ref<engine::Component> playerItems;
    engine::Ref<engine::Rigidbody> rb;
    float steer1 = 0.0f;
    float steer2 = 0.0f;
    bool isFingerUp = false;
    engine::Vector3 oldLookDir;
    // The current auto-attack targets (NPC objects), nearest first.
    std::vector<engine::Ref<engine::GameObject>> npcFight;
    bool ais = false;
    engine::Ref<PlayerCarryMultiple> playerCarryMultiple;
    engine::Ref<engine::Component> frontTrigger;
    engine::Ref<engine::GameObject> powerModeFx;

    void VisitFields(engine::FieldVisitor& v) override;

    // ---- Virtual operations, in slot order ----
    // Start: 0.25 s later (real time) re-applies the bought upgrades, and 0.15 s after that sets up the
    // weapon buttons; both re-check that this controller still exists.
    void Start() override;
    void Update() override {}
    // The auto-attack step, called by the active weapon's front trigger when it is time to attack.
    virtual void ThereIsNPCInPlayerRange() {}
    void FixedUpdate() override {}
    // OnEnable / OnDisable: subscribe to and unsubscribe from the input system's global finger events.
    void OnEnable() override;
    void OnDisable() override;
    virtual void OnFingerDown(const engine::input::Finger&) {}
    virtual void OnFingerUp(const engine::input::Finger&) {}

    // The locomotion mixer's parameter (0 = idle).
    float Speed() const;
    void SetSpeed(float value);

    // The player's health is dead: the controller's own mark, or PlayerHealth's isDead when plugged in.
    bool IsDead() const;
    void MarkDead();

    // The joystick deflection the controller reads (x right, y up); zero without a joystick.
    engine::Vector2 JoystickValue() const;
    // Shows (alpha 1) or hides (alpha 0) the joystick knob graphic, when the scene has one.
    void SetKnobAlpha(float alpha) const;
    // Tweens the main camera's field of view over `duration` s (real time) under id 777, first killing a
    // running one so quick taps do not leave two tweens fighting.
    void TweenCameraFov(float fieldOfView, float duration) const;

    // The finger whose events this controller follows: the first one down; others are ignored.
    std::optional<int32_t> trackedFinger() const { return trackedFinger_; }

  protected:
    // Finger filtering for the handlers: the first finger down is tracked until it goes up.
    bool AcceptFingerDown(const engine::input::Finger& finger);
    bool AcceptFingerUp(const engine::input::Finger& finger);

  private:
    void Subscribe();
    void Unsubscribe();

    engine::input::InputSystem* subscribedTo_ = nullptr;
    engine::input::Signal<const engine::input::Finger&>::Handle downHandle_ = 0;
    engine::input::Signal<const engine::input::Finger&>::Handle upHandle_ = 0;
    std::optional<int32_t> trackedFinger_;
    float speedParameter_ = 0.0f;  // the mixer parameter when no animator is set
    bool deadMark_ = false;
};

}  // namespace tavrin
