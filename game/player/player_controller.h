// The walking pirate: floating-joystick movement in fixed steps, turning toward the movement, the
// locomotion animation, automatic attacks while the finger is lifted, and the ragdoll on death.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/player/player_controller_base.h"

namespace engine {
class Animator;
class Rigidbody;
}  // namespace engine

namespace tavrin {

class PlayerController : public PlayerControllerBase {
    ENGINE_COMPONENT(PlayerController)

  public:
    static constexpr float kFovTweenDuration = 0.2f;     // real time
    static constexpr float kSpeedDecayPerSecond = 5.0f;  // the mixer back to idle after a release
    static constexpr float kTurnRate = 8.0f;             // facing fraction per unit of speed and second
    static constexpr float kTurnToTargetDuration = 0.25f;
    static constexpr float kRagdollMass = 150.0f;
    // How far from a step's end walkable ground is looked for. Farther away (he was placed off the
    // walkable area, or the area has none near), the step is taken as it is.
    static constexpr float kGroundSearchDistance = 1.0f;
    // A step off the mesh with walkable ground this far straight ahead meets an obstacle's hole (a tree,
    // a rock), not the edge of the walkable area: it is taken as it is.
    static constexpr float kObstacleProbeDistance = 3.0f;
    static constexpr std::string_view kRagdollLayer = "Ragdolled";
    // Name of the mixer state of the "Humanoid" controller that the start plays.
    static constexpr std::string_view kLocomotionState = "Locomotion";

    // ---- Fields, in declaration order (after the base's) ----
    engine::Vector3 localConstantPositionForMeshParent;
    float cameraFovOnMove = 60.0f;
    float cameraFovOnIdle = 55.0f;
    engine::Ref<engine::GameObject> meshParent;
    std::vector<engine::Ref<engine::Rigidbody>> ragdollRigidbodies;
    engine::Ref<engine::Animator> animationPlayer;
    // Clip names in the animation library.
    std::string idleAC = "Idle";
    std::string runAC = "Run";
    std::string interactAC = "SwordSwing";
    // Parts of the action layer's mask (upper body); empty: the rig's parts above the hips.
    std::vector<std::string> _ActionMask;
    int32_t BaseLayer = 0;
    int32_t ActionLayer = 1;
    engine::Ref<engine::Component> iconImage;
    engine::Ref<engine::GameObject> onWalkDustInstance;

    void VisitFields(engine::FieldVisitor& v) override;

    // Start: the base start, then plays the locomotion mixer, masks the action layer and creates the
    // walking dust.
    void Start() override;
    // FixedUpdate: one movement step (see the .cpp for the order).
    void FixedUpdate() override;
    void ThereIsNPCInPlayerRange() override;
    void OnFingerDown(const engine::input::Finger& finger) override;
    void OnFingerUp(const engine::input::Finger& finger) override;

    // Called by the game manager on death: the animator stops and the bones fall.
    void RagdollPlayer();

    // Tween id of the turn toward the nearest enemy, one per controller; killed when a finger touches.
    std::string TurnTweenId() const;

  private:
    // Hides the knob and holds the idle pose: what input does while the player is not controllable.
    void HoldIdle();
    // Where a step from `from` to `next` really ends: on the scene's walkable area when it has a navmesh
    // (the nearest walkable point, so he stops at its edge and slides along it), else `next` itself.
    engine::Vector3 KeepOnGround(engine::Vector3 from, engine::Vector3 next) const;
};

// Registers the player controllers with the component registry.
void RegisterPlayerComponents();

}  // namespace tavrin
