// Procedural clips and controllers for the creature rigs of creature_rigs.h. Every kind has the same six
// motions and one controller layout, so game code drives an animal, a spirit, a column or a stalk alike.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"

namespace engine {
class AnimationLibrary;
}

namespace engine::clips {

// The motions of one kind. Clip names are the kind's name followed by the motion ("QuadrupedWalk").
// - idle, walk, run: looping; walk and run of the legged kinds ("Quadruped", "Stalk") fire "Footstep"
//   twice per cycle.
// - attack: a wind-up, then the blow at normalised time 0.25 (the "Strike" event), then recovery.
// - hit: a short flinch, made to be added over whatever else plays.
// - death: the body goes down and stays; "Land" when it comes to rest.
struct CreatureClipSet {
    ClipPtr idle, walk, run, attack, hit, death;

    std::vector<ClipPtr> All() const { return {idle, walk, run, attack, hit, death}; }
};

// Four legs in a diagonal walk and a galloping run; the attack lunges and snaps the jaw.
const CreatureClipSet& QuadrupedClips();
// Bobbing in the air, leaning into its drift; the attack raises both arms and swoops down.
const CreatureClipSet& FloatingClips();
// A wave running up the segments; the attack rears back and slaps forwards and down.
const CreatureClipSet& SegmentedClips();
// Swaying and hopping on its stalk; the attack rears the head back, jaws open, and snaps forwards.
const CreatureClipSet& StalkClips();

// Parameters "Speed" (float), "Dead" (bool), "Attack", "Hit" (triggers).
// Layer "Base": "Locomotion" (Speed mixes idle at 0, walk at 0.5, run at 1; default), "Attack" (from any
//   state by its trigger while not Dead, 0.1 s fade; back to Locomotion when it ends) and "Death" (from
//   any state when Dead, 0.1 s fade).
// Layer "Action" (additive over the base, starts without a state): "Hit", from any state by its trigger;
//   when it ends the layer stops.
ControllerPtr CreatureController(const CreatureClipSet& clips);

// The controllers of the four kinds, made once.
ControllerPtr QuadrupedController();
ControllerPtr FloatingController();
ControllerPtr SegmentedController();
ControllerPtr StalkController();

// Names the library gives the four controllers.
inline constexpr std::array<const char*, 4> kCreatureControllerNames = {"Quadruped", "Floating", "Segmented",
                                                                        "Stalk"};

// Adds every creature clip and the four controllers under kCreatureControllerNames.
void AddCreatureAnimations(AnimationLibrary& library);

}  // namespace engine::clips
