// The billboard, the keyboard camera mover and the minigame camera.
#include "game/core/camera_tools.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/graphics/camera.h"
#include "engine/input/input_system.h"

namespace tavrin {

namespace {
// Applied once per frame without the frame time: 10 metres away, the next frame covers 0.85.
constexpr float kSideEase = 0.085f;  // of the remaining sideways distance per frame
}

// ---- LookAtCamera ----

void LookAtCamera::LateUpdate() {
    Face();
}

// Aims along the camera's view direction, not at the camera's position, so objects at different
// places all turn the same way and lie parallel to the screen.
void LookAtCamera::Face() {
    engine::Camera* camera = engine::Camera::Main(engine());
    if (!camera) return;
    const engine::Transform& view = camera->transform();
    transform().LookAt(transform().position() + view.forward(), view.up());
}

// ---- CameraController ----

void CameraController::VisitFields(engine::FieldVisitor& v) {
    v("movementspeed", movementspeed);
}

void CameraController::Update() {
    engine::input::InputSystem* input = engine::input::InputSystem::Find(engine());
    if (!input) return;
    float x = 0;
    float z = 0;
    // With both keys of a pair held, Left wins over Right, and below Down wins over Up.
    if (input->IsKeyDown("Left")) {
        x = -1;
    } else if (input->IsKeyDown("Right")) {
        x = 1;
    }
    if (input->IsKeyDown("Down")) {
        z = -1;
    } else if (input->IsKeyDown("Up")) {
        z = 1;
    }
    if (x == 0 && z == 0) return;
    transform().Translate(engine::Vector3{x, 0, z} * (engine().time().delta * movementspeed));
}

// ---- CamFollower ----

void CamFollower::VisitFields(engine::FieldVisitor& v) {
    v("target", target);
    v("height", height);
    v("Offsite", Offsite);
    v("hLerp", hLerp);
    v("vLerp", vLerp);
    v("ani", ani);
    v("d", d);
}

// One hook shared by all followers, created on the first call and handed out by reference so that
// it can be assigned. While it is empty, Follow treats the chase as unfinished.
std::function<bool(engine::GameObject&)>& CamFollower::IsFinishedChaseCar() {
    static std::function<bool(engine::GameObject&)> hook;
    return hook;
}

void CamFollower::Awake() {
    if (!ani) ani = engine::Ref<engine::Animator>(gameObject().GetComponent<engine::Animator>());
}

void CamFollower::Start() {
    // Replaces whatever height the field held with the one the camera was placed at. Follow then
    // keeps it, so a target going up or down does not move the camera vertically.
    height = transform().position().y;
}

void CamFollower::Update() {
    Follow();
}

void CamFollower::Follow() {
    engine::GameObject* followed = target.Get();
    if (!followed) return;
    const engine::Vector3 at = followed->transform().position();
    // Only x of this eased point is used below. With the target 2 metres to the side, x goes from
    // 0 to 0.17 and then to about 0.33.
    hLerp = hLerp + (at - hLerp) * kSideEase;
    const auto& finished = IsFinishedChaseCar();
    // Once the hook reports the target finished, vLerp keeps its last value: the camera stops
    // advancing along z but still eases sideways.
    if (!finished || !finished(*followed)) vLerp = at;
    transform().SetPosition(engine::Vector3{hLerp.x, height, vLerp.z + Offsite});
}

// The number's text is the trigger name, so 1 fires "1" and -1 fires "-1". Repeating the current
// direction fires nothing, and d is updated even when there is no animator.
void CamFollower::Slide(int32_t dir) {
    if (dir == d) return;
    if (engine::Animator* animator = ani.Get()) animator->SetTrigger(std::to_string(dir));
    d = dir;
}

void RegisterCameraToolComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<LookAtCamera>();
    registry.Register<CameraController>();
    registry.Register<CamFollower>();
}

}  // namespace tavrin
