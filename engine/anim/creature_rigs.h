// Primitive rigs for bodies that are not humanoid: a four-legged animal, a floating spirit, a segmented
// column rising from the ground and a stalk with a snapping head. Each names the joints its clips
// (creature_clips.h) animate; scene files may build richer models on the same joint names.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/rig.h"

namespace engine {

// Three colours every creature rig is painted with: the bulk of the body, a second colour for limbs or
// markings, and a detail colour (eyes, mouth, tips).
struct CreatureColors {
    Color main{0.55f, 0.55f, 0.58f};
    Color accent{0.4f, 0.38f, 0.36f};
    Color detail{0.95f, 0.8f, 0.2f};
};

// About 1 m tall at the back, facing +Z, paws at the root. Body (joint at 0.62 m) > Head > Jaw; Body >
// Tail, LegFL, LegFR, LegBL, LegBR (legs hang from their joints).
std::vector<RigPartSpec> QuadrupedRigParts(const CreatureColors& colors = {});

// Hovers with its body's joint 1 m above the root: Body > Head, ArmL, ArmR, Tail (the wisp hanging below
// the body). Arms hang from the shoulders.
std::vector<RigPartSpec> FloatingRigParts(const CreatureColors& colors = {});

// A column of five tapering segments on a ring at the root, about 2.2 m tall: Base > Seg1 > Seg2 > Seg3 >
// Seg4 > Seg5 > Tip. Each segment stands on its joint, so bending a joint bends everything above it.
std::vector<RigPartSpec> SegmentedRigParts(const CreatureColors& colors = {});

// A stalk about 1.7 m tall: Stem > Neck > Head > JawUpper, JawLower; Stem > LeafL, LeafR. The jaws open
// forwards (+Z) from the head's joint.
std::vector<RigPartSpec> StalkRigParts(const CreatureColors& colors = {});

GameObject* BuildQuadrupedRig(Scene& scene, GameObject* parent = nullptr, const std::string& rootName = "Rig",
                              const CreatureColors& colors = {});
GameObject* BuildFloatingRig(Scene& scene, GameObject* parent = nullptr, const std::string& rootName = "Rig",
                             const CreatureColors& colors = {});
GameObject* BuildSegmentedRig(Scene& scene, GameObject* parent = nullptr, const std::string& rootName = "Rig",
                              const CreatureColors& colors = {});
GameObject* BuildStalkRig(Scene& scene, GameObject* parent = nullptr, const std::string& rootName = "Rig",
                          const CreatureColors& colors = {});

}  // namespace engine
