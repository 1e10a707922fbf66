// The shared controller start, the finger subscriptions, the mixer parameter and the camera and knob
// helpers of both controllers.
#include "game/player/player_controller_base.h"

#include <spdlog/spdlog.h>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/tween.h"
#include "engine/graphics/camera.h"
#include "engine/input/input_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/canvas_group.h"
#include "game/carry/player_carry_multiple.h"

namespace tavrin {

namespace {
// Carries the plumbing that both controllers share. While enabled, a controller listens to the
// input system and forwards finger events to virtual handlers, which use the Accept methods to
// follow one finger at a time. Work belonging to other subsystems goes through one shared set of
// hooks, and an empty hook means a fallback or no action. Start schedules two delayed steps, the
// second from inside the first.
constexpr std::string_view kSpeedParameter = "Speed";
}

PlayerControllerHooks& PlayerControllerBase::Hooks() {
    // A function-local static is built on the first call, so hooks can be plugged in at any point
    // of startup. Every controller shares this one set, and a change affects all of them.
    static PlayerControllerHooks hooks;
    return hooks;
}

void PlayerControllerBase::VisitFields(engine::FieldVisitor& v) {
    v("pcType", pcType);
    v("_Controller", _Controller);
    v("canInteractWithNPCs", canInteractWithNPCs);
    v("isControllable", isControllable);
    v("baseMovementSpeed", baseMovementSpeed);
    v("currentMovementSpeed", currentMovementSpeed);
    v("movementMultiplier", movementMultiplier);
    v("distanceTravelled", distanceTravelled);
    v("playerCanvas", playerCanvas);
    v("shootAtThisCollider", shootAtThisCollider);
    v("playerSkins", playerSkins);
    v("playerDamage", playerDamage);
    v("playerHealth", playerHealth);
    v("playerItems", playerItems);
    v("rb", rb);
    v("steer1", steer1);
    v("steer2", steer2);
    v("isFingerUp", isFingerUp);
    v("oldLookDir", oldLookDir);
    v("npcFight", npcFight);
    v("ais", ais);
    v("playerCarryMultiple", playerCarryMultiple);
    v("frontTrigger", frontTrigger);
    v("powerModeFx", powerModeFx);
}

void PlayerControllerBase::Start() {
    // The delayed calls run after Start has returned, so they capture a checked reference rather
    // than a bare this.
    const engine::Ref<PlayerControllerBase> self(this);
    engine()
        .tweens()
        .DelayedCall(kRefreshUpgradesDelay,
                     [self] {
                         PlayerControllerBase* pc = self.Get();
                         if (!pc) return;
                         if (Hooks().refreshFromUpgrades) {
                             Hooks().refreshFromUpgrades(*pc);
                         } else {
                             spdlog::debug("PlayerController: no upgrade database; no upgrades re-applied");
                         }
                         // Scheduling from inside the first callback keeps the buttons behind the
                         // upgrade refresh: 0.25 s plus 0.15 s puts them 0.4 s after start.
                         pc->engine()
                             .tweens()
                             .DelayedCall(
                                 kWeaponButtonsDelay,
                                 [self] {
                                     PlayerControllerBase* later = self.Get();
                                     if (!later) return;
                                     if (Hooks().setUpWeaponButtons) {
                                         Hooks().setUpWeaponButtons(*later);
                                     } else {
                                         spdlog::debug("PlayerController: no weapon buttons to set up");
                                     }
                                 })
                             .SetTarget(engine::Ref<engine::Object>(&pc->gameObject()));
                     })
        .SetTarget(engine::Ref<engine::Object>(&gameObject()));
}

void PlayerControllerBase::OnEnable() {
    Subscribe();
}

void PlayerControllerBase::OnDisable() {
    Unsubscribe();
    // Once unsubscribed, the controller no longer hears the held finger lift. A leftover id would
    // make AcceptFingerDown refuse every other finger after the next enable.
    trackedFinger_.reset();
}

void PlayerControllerBase::Subscribe() {
    // A second subscription would deliver each touch twice and overwrite the handles needed to
    // remove the first.
    if (subscribedTo_) return;
    engine::input::InputSystem* input = engine::input::InputSystem::Find(engine());
    if (!input) {
        spdlog::warn("PlayerController: the engine has no input system; the controller gets no touches");
        return;
    }
    subscribedTo_ = input;
    // The callbacks capture a bare this, so they must be removed before the controller goes away;
    // OnDisable does that. The calls are virtual and reach the derived class's handlers.
    downHandle_ = input->onFingerDown.Add([this](const engine::input::Finger& f) { OnFingerDown(f); });
    upHandle_ = input->onFingerUp.Add([this](const engine::input::Finger& f) { OnFingerUp(f); });
}

void PlayerControllerBase::Unsubscribe() {
    if (!subscribedTo_) return;
    // The input system belongs to the engine, which tears its scenes down before its systems.
    subscribedTo_->onFingerDown.Remove(downHandle_);
    subscribedTo_->onFingerUp.Remove(upHandle_);
    subscribedTo_ = nullptr;
    downHandle_ = upHandle_ = 0;
}

bool PlayerControllerBase::AcceptFingerDown(const engine::input::Finger& finger) {
    // With finger 3 tracked, finger 5 is refused both down and up; once 3 lifts, the next finger
    // down is taken.
    if (trackedFinger_ && *trackedFinger_ != finger.id) return false;
    trackedFinger_ = finger.id;
    return true;
}

bool PlayerControllerBase::AcceptFingerUp(const engine::input::Finger& finger) {
    if (!trackedFinger_ || *trackedFinger_ != finger.id) return false;
    trackedFinger_.reset();
    return true;
}

float PlayerControllerBase::Speed() const {
    if (const engine::Animator* animator = _Controller.Get()) return animator->GetFloat(kSpeedParameter);
    return speedParameter_;
}

void PlayerControllerBase::SetSpeed(float value) {
    // The value is stored even when an animator takes it, so Speed still returns the last one set
    // if the animator disappears.
    speedParameter_ = value;
    if (engine::Animator* animator = _Controller.Get()) animator->SetFloat(kSpeedParameter, value);
}

bool PlayerControllerBase::IsDead() const {
    // The controller's own mark is tested first, so after MarkDead the answer stays true whatever
    // the hook reports.
    return deadMark_ || (Hooks().isHealthDead && Hooks().isHealthDead(*this));
}

void PlayerControllerBase::MarkDead() {
    deadMark_ = true;
    if (Hooks().markHealthDead) Hooks().markHealthDead(*this);
}

engine::Vector2 PlayerControllerBase::JoystickValue() const {
    if (Hooks().joyStick) {
        const engine::input::FloatingJoystick* stick = Hooks().joyStick();
        // A plugged-in joystick hook has the final say: when it returns null the stick reads zero,
        // and the input system's joystick is not consulted.
        return stick ? stick->value() : engine::Vector2{};
    }
    if (const engine::input::InputSystem* input = engine::input::InputSystem::Find(engine()))
        return input->joystick().value();
    return {};
}

void PlayerControllerBase::SetKnobAlpha(float alpha) const {
    if (!Hooks().knobCanvasGroup) return;
    if (engine::ui::CanvasGroup* knob = Hooks().knobCanvasGroup()) knob->alpha = alpha;
}

void PlayerControllerBase::TweenCameraFov(float fieldOfView, float duration) const {
    engine::Camera* camera = engine::Camera::Main(engine());
    if (!camera) return;
    engine::TweenScheduler& tweens = engine().tweens();
    tweens.Kill(kCameraFovTweenId);
    const engine::Ref<engine::Camera> cam(camera);
    tweens
        .To([cam] { return cam ? cam->fieldOfView : 0.0f; },
            [cam](float value) {
                if (engine::Camera* c = cam.Get()) c->fieldOfView = value;
            },
            fieldOfView, duration)
        .SetId(kCameraFovTweenId)
        .SetTarget(engine::Ref<engine::Object>(&camera->gameObject()));
}

}  // namespace tavrin
