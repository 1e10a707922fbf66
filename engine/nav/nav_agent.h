// A character that walks the navmesh: an agent of the engine's crowd that moves its object's transform.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/nav/nav_mesh_system.h"

namespace engine {

// How hard agents steer around each other; None only separates them. The cost of a frame's avoidance
// grows with the velocities each agent samples: 11 for Low, 22 for Medium, 45 for Good, 66 for High.
enum class NavAvoidance : int32_t { None, Low, Medium, Good, High };

// The transform's position is the agent's feet on the navmesh (plus baseOffset). The crowd moves the
// agent once per frame after Update, by the scaled delta; moving the transform by hand warps the agent.
class NavAgent final : public Component {
    ENGINE_COMPONENT(NavAgent)
  public:
    float speed = 3.5f;           // metres per second at full stride
    float acceleration = 8.0f;    // metres per second squared, speeding up and braking
    float angularSpeed = 120.0f;  // degrees per second the transform turns towards its velocity
    float stoppingDistance = 0;   // brakes once the remaining path is this short
    float radius = 0.5f;          // for avoiding other agents; walls keep the build's agentRadius
    float height = 2.0f;
    float baseOffset = 0;    // height of the transform above the agent's feet
    bool isStopped = false;  // brakes and holds still, keeping the path for when it is cleared
    bool updatePosition = true;
    bool updateRotation = true;
    // Medium costs a third of High; characters that must flow well through crowds ask for more.
    NavAvoidance avoidance = NavAvoidance::Medium;

    void VisitFields(FieldVisitor& v) override;

    // Plans a path to the navmesh point nearest `target` at once (pathPending never stays true).
    // False, keeping no path, when the agent is off the navmesh or nothing walkable is near the target.
    bool SetDestination(Vector3 target);
    // The end of the current path (the reachable point nearest the request), or the last request.
    Vector3 destination() const { return destination_; }
    // Along the path from the agent to its end; 0 without a path.
    float remainingDistance() const;
    bool hasPath() const { return hasPath_; }
    bool pathPending() const { return false; }
    NavPathStatus pathStatus() const;
    bool isOnNavMesh() const;
    // Moves the agent to the navmesh point nearest `position` (the transform follows) and plans again to
    // its destination. False when no navmesh is near: the agent is then off the navmesh.
    bool Warp(Vector3 position);
    void ResetPath();

    Vector3 velocity() const;
    Vector3 desiredVelocity() const;
    // Where the simulation has the agent's feet (differs from the transform when updatePosition is off).
    Vector3 nextPosition() const;

    // OnEnable: joins the crowd at the transform's position (planning waits for a navmesh).
    void OnEnable() override;
    // OnDisable: leaves the crowd and forgets the path.
    void OnDisable() override;

  private:
    friend class NavMeshSystem;

    NavMeshSystem* system() const;

    int crowdIndex_ = -1;
    bool hasPath_ = false;
    bool partial_ = false;
    Vector3 destination_{};
    Vector3 written_{};  // the transform position last set by the agent
    // The facing last worked out and the velocity it was worked out for (LookRotation of the same
    // vector gives the same quaternion).
    Vector3 lookVelocity_{};
    Quaternion look_{};
};

}  // namespace engine
