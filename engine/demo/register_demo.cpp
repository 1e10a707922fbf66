// Registers the demo components with the component registry.
#include "engine/demo/register_demo.h"

#include "engine/core/component_registry.h"
#include "engine/demo/agent_animator.h"
#include "engine/demo/click_to_move_agents.h"
#include "engine/demo/follow_camera.h"
#include "engine/demo/frame_rate_label.h"
#include "engine/demo/humanoid_rig.h"
#include "engine/demo/joystick_mover.h"
#include "engine/demo/panel_toggle.h"
#include "engine/demo/trigger_tint.h"

namespace engine {

// Makes the demo component types known to the global registry, one template call for each type. A
// new demo component needs its header included above and its own line here. There is no guard
// against a second call, so a repeat goes straight to the registry.
void RegisterDemoComponents() {
    ComponentRegistry& registry = ComponentRegistry::Global();
    registry.Register<JoystickMover>();
    registry.Register<FollowCamera>();
    registry.Register<ClickToMoveAgents>();
    registry.Register<TriggerTint>();
    registry.Register<PanelToggle>();
    registry.Register<FrameRateLabel>();
    registry.Register<HumanoidRig>();
    registry.Register<AgentAnimator>();
}

}  // namespace engine
