// Proportions of the creature rigs.
#include "engine/anim/creature_rigs.h"

namespace engine {

namespace {
using S = PrimitiveShape;
}  // namespace

// A part gives its name, its parent, its joint relative to the parent's joint, then the shape with
// its size and its centre relative to the joint. The names must match the tracks in
// creature_clips.cpp. A leg's joint is at 0.62 - 0.12 = 0.5 and its centre at 0.26, so a 0.55 long
// leg just reaches the ground. The Death clip relies on the body's height and width, so change
// them together.
std::vector<RigPartSpec> QuadrupedRigParts(const CreatureColors& c) {
    return {
        {"Body", "", {0, 0.62f, 0}, {}, S::Box, {0.42f, 0.4f, 1.0f}, {}, c.main},
        {"Head", "Body", {0, 0.18f, 0.5f}, {}, S::Box, {0.32f, 0.3f, 0.36f}, {0, 0.05f, 0.12f}, c.main},
        {"Jaw", "Head", {0, -0.08f, 0.22f}, {}, S::Box, {0.14f, 0.05f, 0.24f}, {0, 0, 0.1f}, c.detail},
        {"Tail", "Body", {0, 0.12f, -0.5f}, {}, S::Box, {0.1f, 0.1f, 0.5f}, {0, 0.05f, -0.25f}, c.accent},
        {"LegFL",
         "Body",
         {-0.14f, -0.12f, 0.38f},
         {},
         S::Capsule,
         {0.14f, 0.55f, 0.14f},
         {0, -0.24f, 0},
         c.accent},
        {"LegFR",
         "Body",
         {0.14f, -0.12f, 0.38f},
         {},
         S::Capsule,
         {0.14f, 0.55f, 0.14f},
         {0, -0.24f, 0},
         c.accent},
        {"LegBL",
         "Body",
         {-0.14f, -0.12f, -0.36f},
         {},
         S::Capsule,
         {0.14f, 0.55f, 0.14f},
         {0, -0.24f, 0},
         c.accent},
        {"LegBR",
         "Body",
         {0.14f, -0.12f, -0.36f},
         {},
         S::Capsule,
         {0.14f, 0.55f, 0.14f},
         {0, -0.24f, 0},
         c.accent},
    };
}

std::vector<RigPartSpec> FloatingRigParts(const CreatureColors& c) {
    return {
        {"Body", "", {0, 1.0f, 0}, {}, S::Sphere, {0.7f, 0.8f, 0.6f}, {0, 0.1f, 0}, c.main},
        {"Head", "Body", {0, 0.45f, 0}, {}, S::Sphere, {0.42f, 0.42f, 0.42f}, {0, 0.15f, 0}, c.main},
        {"ArmL", "Body", {-0.36f, 0.25f, 0}, {}, S::Capsule, {0.14f, 0.5f, 0.14f}, {0, -0.22f, 0}, c.accent},
        {"ArmR", "Body", {0.36f, 0.25f, 0}, {}, S::Capsule, {0.14f, 0.5f, 0.14f}, {0, -0.22f, 0}, c.accent},
        {"Tail", "Body", {0, -0.25f, 0}, {}, S::Capsule, {0.3f, 0.6f, 0.3f}, {0, -0.3f, 0}, c.main},
    };
}

// Joint heights add up to 0.05, 0.55, 1.0, 1.4 and 1.76, with the tip at 2.1. Each capsule is
// longer than the step to the next joint, 0.6 against 0.5 for Seg1, so neighbours overlap and no
// gap opens when the column bends.
std::vector<RigPartSpec> SegmentedRigParts(const CreatureColors& c) {
    return {
        {"Base", "", {}, {}, S::Cylinder, {1.0f, 0.12f, 1.0f}, {0, 0.06f, 0}, c.accent},
        {"Seg1", "Base", {0, 0.05f, 0}, {}, S::Capsule, {0.44f, 0.6f, 0.44f}, {0, 0.28f, 0}, c.main},
        {"Seg2", "Seg1", {0, 0.5f, 0}, {}, S::Capsule, {0.38f, 0.55f, 0.38f}, {0, 0.25f, 0}, c.main},
        {"Seg3", "Seg2", {0, 0.45f, 0}, {}, S::Capsule, {0.32f, 0.5f, 0.32f}, {0, 0.22f, 0}, c.main},
        {"Seg4", "Seg3", {0, 0.4f, 0}, {}, S::Capsule, {0.26f, 0.45f, 0.26f}, {0, 0.2f, 0}, c.main},
        {"Seg5", "Seg4", {0, 0.36f, 0}, {}, S::Capsule, {0.2f, 0.4f, 0.2f}, {0, 0.18f, 0}, c.main},
        {"Tip", "Seg5", {0, 0.34f, 0}, {}, S::Sphere, {0.14f, 0.14f, 0.14f}, {0, 0.04f, 0}, c.detail},
    };
}

// Both jaws hinge at the same depth in the head, with their boxes set forwards of the joint, so
// turning them opens the mouth at the front. The leaves are shifted by half their 0.5 length,
// which puts the hinge at the inner edge beside the stem. The stem's top, at 0.42 + 0.45 = 0.87,
// covers the neck's joint at 0.85.
std::vector<RigPartSpec> StalkRigParts(const CreatureColors& c) {
    return {
        {"Stem", "", {}, {}, S::Capsule, {0.14f, 0.9f, 0.14f}, {0, 0.42f, 0}, c.main},
        {"Neck", "Stem", {0, 0.85f, 0}, {}, S::Capsule, {0.11f, 0.55f, 0.11f}, {0, 0.25f, 0}, c.main},
        {"Head", "Neck", {0, 0.52f, 0}, {}, S::Sphere, {0.44f, 0.4f, 0.44f}, {0, 0.12f, -0.05f}, c.accent},
        {"JawUpper",
         "Head",
         {0, 0.12f, 0.08f},
         {},
         S::Box,
         {0.42f, 0.16f, 0.36f},
         {0, 0.06f, 0.16f},
         c.accent},
        {"JawLower",
         "Head",
         {0, 0.08f, 0.08f},
         {},
         S::Box,
         {0.38f, 0.12f, 0.32f},
         {0, -0.05f, 0.14f},
         c.detail},
        {"LeafL", "Stem", {-0.06f, 0.35f, 0}, {}, S::Box, {0.5f, 0.03f, 0.2f}, {-0.25f, 0, 0}, c.main},
        {"LeafR", "Stem", {0.06f, 0.35f, 0}, {}, S::Box, {0.5f, 0.03f, 0.2f}, {0.25f, 0, 0}, c.main},
    };
}

// Builds the part list afresh on each call, so every rig can have its own colours, and returns
// what BuildRig gives. Pair the rig with the controller of the same kind, whose clips address
// these part names.
GameObject* BuildQuadrupedRig(Scene& scene, GameObject* parent, const std::string& rootName,
                              const CreatureColors& colors) {
    return BuildRig(scene, parent, rootName, QuadrupedRigParts(colors));
}

GameObject* BuildFloatingRig(Scene& scene, GameObject* parent, const std::string& rootName,
                             const CreatureColors& colors) {
    return BuildRig(scene, parent, rootName, FloatingRigParts(colors));
}

GameObject* BuildSegmentedRig(Scene& scene, GameObject* parent, const std::string& rootName,
                              const CreatureColors& colors) {
    return BuildRig(scene, parent, rootName, SegmentedRigParts(colors));
}

GameObject* BuildStalkRig(Scene& scene, GameObject* parent, const std::string& rootName,
                          const CreatureColors& colors) {
    return BuildRig(scene, parent, rootName, StalkRigParts(colors));
}

}  // namespace engine
