// The walking controller: start, the movement step, finger handling, auto-attack and ragdoll.
#include "game/player/player_controller.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/anim/animator.h"
#include "engine/anim/builtin_clips.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/instantiate.h"
#include "game/core/tavrin_game_manager.h"
#include "game/fx/fx_manager.h"

namespace tavrin {

void PlayerController::VisitFields(engine::FieldVisitor& v) {
    PlayerControllerBase::VisitFields(v);
    v("localConstantPositionForMeshParent", localConstantPositionForMeshParent);
    v("cameraFovOnMove", cameraFovOnMove);
    v("cameraFovOnIdle", cameraFovOnIdle);
    v("meshParent", meshParent);
    v("ragdollRigidbodies", ragdollRigidbodies);
    v("animationPlayer", animationPlayer);
    v("idleAC", idleAC);
    v("runAC", runAC);
    v("interactAC", interactAC);
    v("_ActionMask", _ActionMask);
    v("BaseLayer", BaseLayer);
    v("ActionLayer", ActionLayer);
    v("iconImage", iconImage);
    v("onWalkDustInstance", onWalkDustInstance);
}

void PlayerController::Start() {
    PlayerControllerBase::Start();
    if (engine::Animator* animator = animationPlayer.Get()) {
        animator->Play(kLocomotionState, BaseLayer);
        engine::AnimationMask mask;
        mask.parts = _ActionMask;
        if (mask.empty()) mask = engine::clips::UpperBody();
        if (ActionLayer >= 0 && ActionLayer < animator->layerCount())
            animator->SetLayerMask(ActionLayer, mask);
    }
    // The walking-dust trail, when the effects manager has one.
    if (const FXManager* fx = FXManager::Instance(); fx && !fx->walkingDust.empty()) {
        onWalkDustInstance = engine::Instantiate(scene(), fx->walkingDust, transform().position(),
                                                 transform().rotation(), &gameObject());
    }
}

void PlayerController::HoldIdle() {
    SetKnobAlpha(0.0f);
    SetSpeed(0.0f);
}

void PlayerController::FixedUpdate() {
    if (IsDead()) return;
    if (!isControllable) {
        HoldIdle();
        return;
    }
    const engine::Vector2 stick = JoystickValue();
    steer1 = stick.x;
    steer2 = stick.y;
    if (engine::GameObject* mesh = meshParent.Get())
        mesh->transform().SetLocalPosition(localConstantPositionForMeshParent);

    const float step = engine().time().fixedDelta;
    if (isFingerUp) {
        SetSpeed(engine::mathf::MoveTowards(Speed(), 0.0f, kSpeedDecayPerSecond * step));
        if (engine::Rigidbody* body = rb.Get()) body->Sleep();
        return;
    }
    SetSpeed(std::fabs(steer1) + std::fabs(steer2));
    if (TavrinGameManager::FastApproximately(steer1, 0.0f, kDeadZone) &&
        TavrinGameManager::FastApproximately(steer2, 0.0f, kDeadZone))
        return;

    currentMovementSpeed = baseMovementSpeed * movementMultiplier;
    distanceTravelled += kTravelPerSecond * step;

    const float speed = currentMovementSpeed;
    const engine::Vector3 steering{steer1 * speed * step, 0.0f, steer2 * speed * step};
    const engine::Vector3 look =
        engine::Vector3::Slerp(transform().forward(), steering, std::min(speed * kTurnRate * step, 1.0f));
    engine::Rigidbody* body = rb.Get();
    if (look.SqrMagnitude() >= 1e-10f) {
        const engine::Quaternion facing = engine::Quaternion::LookRotation(look);
        if (body && body->isActiveAndEnabled()) {
            body->MoveRotation(facing);
        } else {
            transform().SetRotation(facing);
        }
    }
    oldLookDir = look;

    const engine::Vector3 next =
        KeepOnGround(transform().position(),
                     transform().position() + engine::Vector3{steer1, 0.0f, steer2} * (step * speed));
    if (body && body->isActiveAndEnabled()) {
        body->MovePosition(next);
    } else {
        transform().SetPosition(next);
    }
}

engine::Vector3 PlayerController::KeepOnGround(engine::Vector3 from, engine::Vector3 next) const {
    engine::NavMeshSystem* nav = engine().GetSystem<engine::NavMeshSystem>();
    if (!nav || !nav->HasMesh()) return next;
    const float stepLength = (next - from).Magnitude();
    // The nearest walkable point of a position past the edge is its projection on the edge, so a push
    // into the shore keeps only the part of the step along it: he stops there, or slides along it.
    // On open ground the point itself is the nearest, and the step stays as it was.
    engine::NavMeshHit hit;
    if (!nav->SamplePosition(next, std::max(kGroundSearchDistance, 2.0f * stepLength), &hit)) return next;
    if (std::fabs(hit.position.x - next.x) + std::fabs(hit.position.z - next.z) < 1e-5f) return next;
    // Off the mesh, but walkable ground lies just ahead: a hole the mesh leaves around a tree or a rock,
    // not the shore. He walks through as before (the bots and timed walks go straight).
    if (stepLength > 1e-6f) {
        const engine::Vector3 ahead = next + (next - from) * (kObstacleProbeDistance / stepLength);
        engine::NavMeshHit beyond;
        if (nav->SamplePosition(ahead, kGroundSearchDistance, &beyond) &&
            std::fabs(beyond.position.x - ahead.x) + std::fabs(beyond.position.z - ahead.z) < 1e-3f)
            return next;
    }
    // Only the ground plan is kept: the height stays the body's own (the mesh lies a little off the ground).
    return {hit.position.x, next.y, hit.position.z};
}

void PlayerController::OnFingerDown(const engine::input::Finger& finger) {
    if (!AcceptFingerDown(finger)) return;
    if (!isControllable) {
        HoldIdle();
        return;
    }
    isFingerUp = false;
    ais = false;
    // Steering wins over a turn toward an enemy that is still running.
    engine().tweens().Kill(TurnTweenId());
    if (finger.startedOverGui) return;
    TweenCameraFov(cameraFovOnMove, kFovTweenDuration);
    if (Hooks().fixedJoystick && Hooks().fixedJoystick()) return;
    // The knob graphic follows the joystick's own points (where this finger went down).
    SetKnobAlpha(1.0f);
}

void PlayerController::OnFingerUp(const engine::input::Finger& finger) {
    if (!AcceptFingerUp(finger)) return;
    if (!isControllable) {
        HoldIdle();
        return;
    }
    if (!(Hooks().fixedJoystick && Hooks().fixedJoystick())) SetKnobAlpha(0.0f);
    ais = true;
    if (Hooks().addTravelQuestProgress) {
        Hooks().addTravelQuestProgress(PlayerControllerType::Human, static_cast<int32_t>(distanceTravelled));
    }
    distanceTravelled = 0.0f;
    isFingerUp = true;
    TweenCameraFov(cameraFovOnIdle, kFovTweenDuration);
}

void PlayerController::ThereIsNPCInPlayerRange() {
    if (!ais) return;
    npcFight.clear();
    if (!Hooks().npcsInFrontTrigger) return;
    const engine::Vector3 from = transform().position();
    // The point each NPC is aimed at: its active mesh's parent, else the NPC itself.
    auto aimPoint = [](engine::GameObject& npc) {
        engine::GameObject* mesh = PlayerControllerBase::Hooks().npcMeshParent
                                       ? PlayerControllerBase::Hooks().npcMeshParent(npc)
                                       : nullptr;
        return (mesh ? mesh : &npc)->transform().position();
    };
    struct Target {
        engine::GameObject* npc;
        float sqrDistance;
    };
    std::vector<Target> targets;
    for (const engine::Ref<engine::GameObject>& ref : Hooks().npcsInFrontTrigger(*this))
        if (engine::GameObject* npc = ref.Get())
            if (!npc->IsDestroying()) targets.push_back({npc, (aimPoint(*npc) - from).SqrMagnitude()});
    if (targets.empty()) return;
    std::stable_sort(targets.begin(), targets.end(),
                     [](const Target& a, const Target& b) { return a.sqrDistance < b.sqrDistance; });
    std::vector<engine::GameObject*> objects;
    objects.reserve(targets.size());
    for (const Target& t : targets) {
        npcFight.emplace_back(t.npc);
        objects.push_back(t.npc);
    }

    // A full 3-D turn, so the player tilts toward a higher or lower target; none when the target sits at
    // the player's own position.
    const engine::Vector3 toNearest = aimPoint(*targets.front().npc) - from;
    if (toNearest.SqrMagnitude() >= 1e-10f) {
        engine().tweens().Kill(TurnTweenId());
        engine()
            .tweens()
            .Rotate(transform(), engine::Quaternion::LookRotation(toNearest), kTurnToTargetDuration)
            .SetId(TurnTweenId());
    }
    if (Hooks().weaponAttack) Hooks().weaponAttack(*this, objects);
}

void PlayerController::RagdollPlayer() {
    if (engine::Animator* animator = animationPlayer.Get()) animator->SetEnabled(false);
    const int layer = engine::Layers::NameToLayer(kRagdollLayer);
    if (layer < 0)
        spdlog::warn("PlayerController: no layer is named \"{}\"; the bones keep theirs", kRagdollLayer);
    for (const engine::Ref<engine::Rigidbody>& ref : ragdollRigidbodies) {
        engine::Rigidbody* bone = ref.Get();
        if (!bone) continue;
        bone->isKinematic = false;
        bone->useGravity = true;
        if (layer >= 0) bone->gameObject().SetLayer(layer);
        bone->mass = kRagdollMass;
    }
}

std::string PlayerController::TurnTweenId() const {
    return "PlayerTurn_" + std::to_string(gameObject().Slot());
}

void RegisterPlayerComponents() {
    engine::ComponentRegistry::Global().Register<PlayerController>();
}

}  // namespace tavrin
