// Registration of the animation components and the built-in clips and controllers.
#pragma once

namespace engine {

// Registers Animator and RigPart with the component registry, and adds the built-in clips (Idle, Walk,
// Run, SwordSwing, Shoot, Hit, Death), the controller "Humanoid" and the creature clips and controllers
// (creature_clips.h: "Quadruped", "Floating", "Segmented", "Stalk") to the animation library.
void RegisterAnimComponents();

}  // namespace engine
