// Registration of the demo components (joystick walking, follow camera, tap to move, trigger tint, panel
// toggle, frame-rate label, humanoid rig, agent animator) by type name.
#pragma once

namespace engine {

void RegisterDemoComponents();

}  // namespace engine
