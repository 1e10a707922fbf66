// The area camera's follow step, its owner hand-over and its game-manager hook.
#include "game/core/camera_follow.h"

#include <algorithm>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller.h"

namespace tavrin {

// The owner and its flag are left out: they are run-time state that Awake works out from the
// parent.
void CameraFollow::VisitFields(engine::FieldVisitor& v) {
    v("target", target);
    v("smoothSpeed", smoothSpeed);
    v("offset", offset);
    v("offsetOfTarget", offsetOfTarget);
}

void CameraFollow::Awake() {
    // A camera that already stands at the scene root gets no owner, so hadOwner_ stays false and
    // LateUpdate leaves it alone.
    if (engine::GameObject* parent = gameObject().parent()) {
        owner_ = engine::Ref<engine::GameObject>(parent);
        hadOwner_ = true;
        gameObject().SetParent(nullptr, true);
    }
    if (TavrinGameManager* gm = TavrinGameManager::Instance())
        gm->cameraFollow = engine::Ref<engine::Component>(this);
}

// The target has to be picked first, since Snap does nothing without one. If no controller exists
// yet, the camera stays put and later eases over from there in Step.
void CameraFollow::Start() {
    PickTarget();
    Snap();
}

void CameraFollow::FixedUpdate() {
    Step();
}

void CameraFollow::LateUpdate() {
    // An empty owner_ alone could also mean there never was one; hadOwner_ tells the two apart.
    // The last check avoids asking for the destruction twice.
    if (hadOwner_ && !owner_ && !gameObject().IsDestroying()) scene().Destroy(&gameObject());
}

// A target that is already set wins, so the walking controller is only the fallback. A controller
// being destroyed is refused, which leaves the camera without a target until a later step finds
// another.
bool CameraFollow::PickTarget() {
    if (target) return true;
    TavrinGameManager* gm = TavrinGameManager::Instance();
    PlayerController* walking = gm ? gm->pc.Get() : nullptr;
    if (!walking || walking->gameObject().IsDestroying()) return false;
    target = engine::Ref<engine::GameObject>(&walking->gameObject());
    return true;
}

void CameraFollow::Step() {
    if (!PickTarget()) return;
    const engine::Vector3 focus = target->transform().position();
    const engine::Vector3 current = transform().position();
    // A factor above 1 would overshoot the goal and a negative one would drive the camera away
    // from it.
    const float t = std::clamp(smoothSpeed, 0.0f, 1.0f);
    // With 0.125, a gap of 8 metres shrinks to 7 and then to 6.125, so the camera slows as it
    // closes in.
    transform().SetPosition(current + (focus + offset - current) * t);
    transform().LookAt(focus + offsetOfTarget);
}

void CameraFollow::Snap() {
    if (!target) return;
    const engine::Vector3 focus = target->transform().position();
    transform().SetPosition(focus + offset);
    transform().LookAt(focus + offsetOfTarget);
}

CameraFollow* CameraFollow::Find() {
    // The manager holds a plain component reference, so the cast also covers an empty one or
    // another type; both fall through to the search.
    if (TavrinGameManager* gm = TavrinGameManager::Instance())
        if (auto* follow = dynamic_cast<CameraFollow*>(gm->cameraFollow.Get())) return follow;
    engine::Engine* e = engine::Engine::Current();
    return e ? e->FindObjectOfType<CameraFollow>() : nullptr;
}

void RegisterCameraFollowComponents() {
    engine::ComponentRegistry::Global().Register<CameraFollow>();
    // The camera is looked up on every call instead of being captured, because it can be destroyed
    // along with its hero. Only the target changes here, so the view eases over in the following
    // steps without a jump.
    TavrinGameManager::Hooks().setCameraTarget = [](engine::GameObject& newTarget) {
        if (CameraFollow* follow = CameraFollow::Find())
            follow->target = engine::Ref<engine::GameObject>(&newTarget);
    };
}

}  // namespace tavrin
