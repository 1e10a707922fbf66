// Procedural clips for the primitive rigs (parts "Hips", "Body", "Head", "ArmL", "ArmR", "LegL",
// "LegR", "Weapon"), and a ready controller that uses them.
#pragma once

#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"

namespace engine::clips {

// Looping, 2 s: the body breathes (slight vertical scale) and the arms sway a little.
ClipPtr Idle();
// Looping, 1 s: hip bob twice per cycle, legs and arms swing in opposition; "Footstep" at 0.25, 0.75.
ClipPtr Walk();
// Looping, 0.6 s: as Walk, wider swings, a forward lean and "Footstep" at 0.25 and 0.75.
ClipPtr Run();
// 0.8 s: the right arm winds up overhead and strikes down; "Hit" at 0.4, with a short lunge.
ClipPtr SwordSwing();
// 0.6 s: the right arm raises to point forward and recoils; "Shoot" at 0.25.
ClipPtr Shoot();
// 0.4 s: the torso and head flinch backwards and recover.
ClipPtr Hit();
// 1.2 s: falls over backwards and stays down; "Land" at 0.6.
ClipPtr Death();

std::vector<ClipPtr> All();

// Parts above the hips: a mask for upper-body actions layered over locomotion.
AnimationMask UpperBody();

// Parameters "Speed" (float), "Dead" (bool), "Attack", "Shoot", "Hit" (triggers).
// Layer "Base": "Locomotion" (Speed mixes Idle at 0, Run at 1; default) and "Death" (any state when
//   Dead, 0.1 s fade).
// Layer "Action" (upper body, starts without a state): "SwordSwing", "Shoot", "Hit", entered from any
//   state by their triggers with a 0.1 s fade; when one ends the layer stops with a 0.1 s fade, giving
//   the upper body back to the base layer.
ControllerPtr HumanoidController();

}  // namespace engine::clips
