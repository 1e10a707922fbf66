// Tap detection, the ground point under the tap, and the agents' places around it.
#include "engine/demo/click_to_move_agents.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/graphics/camera.h"
#include "engine/input/input_system.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"

namespace engine {

void ClickToMoveAgents::VisitFields(FieldVisitor& v) {
    v("agents", agents);
    v("viewCamera", viewCamera);
    v("maxTapSeconds", maxTapSeconds);
    v("maxTapTravel", maxTapTravel);
    v("groundTag", groundTag);
    v("groundHeight", groundHeight);
    v("spacing", spacing);
    v("marker", marker);
}

// The callback captures this, so the handle is kept in listener_ for OnDisable to remove it by.
void ClickToMoveAgents::OnEnable() {
    input::InputSystem& input = input::InputSystem::Install(engine());
    listener_ = input.onFingerUp.Add([this](const input::Finger& f) { OnFingerUp(f); });
}

void ClickToMoveAgents::OnDisable() {
    // Find, unlike the Install in OnEnable, may give null; then there is nothing to unsubscribe
    // from.
    if (input::InputSystem* input = input::InputSystem::Find(engine())) input->onFingerUp.Remove(listener_);
    listener_ = 0;
}

void ClickToMoveAgents::OnFingerUp(const input::Finger& finger) {
    if (finger.isVirtual || finger.startedOverGui) return;
    // The age is measured in unscaled time, so slow motion or a time scale of 0 does not change
    // what counts as a tap.
    if (finger.age(engine().time().unscaledTime) > maxTapSeconds) return;
    if (Vector2::Distance(finger.screenPosition, finger.startScreenPosition) > maxTapTravel) return;
    const std::optional<Vector3> point = GroundPointAt(finger.screenPosition);
    if (!point) return;
    // Counts taps that found a ground point, even if no agent then accepts its destination.
    ++taps_;
    SendAgentsTo(*point);
}

std::optional<Vector3> ClickToMoveAgents::GroundPointAt(Vector2 screenPoint) const {
    const Camera* cam = viewCamera ? viewCamera.Get() : Camera::Main(engine());
    if (!cam) return std::nullopt;
    const Ray ray = cam->ScreenPointToRay(screenPoint);
    if (!groundTag.empty()) {
        // Walks all the hits instead of taking one, so an untagged collider in front of the
        // ground, such as an agent, does not swallow the tap. The first tagged hit in the order
        // RaycastAll returns them wins.
        for (const RaycastHit& hit : PhysicsWorld::Of(engine()).RaycastAll(
                 ray.origin, ray.direction, cam->farClipPlane, Layers::kAll, false)) {
            if (hit.collider && hit.collider->gameObject().CompareTag(groundTag)) return hit.point;
        }
    }
    // A ray almost level with the plane would make the division below blow up.
    if (std::fabs(ray.direction.y) < 1e-6f) return std::nullopt;
    // Solves origin.y + distance * direction.y = groundHeight. From height 10 with direction.y
    // -0.5 and the ground at 0, the distance is 20. A negative result means the plane lies behind
    // the ray's origin.
    const float distance = (groundHeight - ray.origin.y) / ray.direction.y;
    if (distance < 0) return std::nullopt;
    return ray.GetPoint(distance);
}

int ClickToMoveAgents::SendAgentsTo(Vector3 point) {
    lastTarget_ = point;
    if (GameObject* m = marker.Get()) {
        m->transform().SetPosition(point);
        m->SetActive(true);
    }
    // The first agent goes to the point itself, the others stand on a ring around it, so that they do not
    // shove each other about the same spot.
    std::vector<NavAgent*> live;
    // Empty references are dropped first, so that the ring is divided among the agents that exist
    // and leaves no gaps.
    for (const Ref<NavAgent>& a : agents)
        if (NavAgent* agent = a.Get()) live.push_back(agent);
    int accepted = 0;
    for (size_t i = 0; i < live.size(); ++i) {
        Vector3 place = point;
        if (i > 0) {
            // The ring is shared by everyone but the first: with four live agents, the other three
            // stand at 0, 120 and 240 degrees. Here i > 0 means at least two agents, so the
            // divisor is never 0.
            const float angle =
                2.0f * mathf::kPi * static_cast<float>(i - 1) / static_cast<float>(live.size() - 1);
            place += Vector3(std::cos(angle), 0, std::sin(angle)) * spacing;
        }
        if (live[i]->SetDestination(place)) ++accepted;
    }
    return accepted;
}

}  // namespace engine
