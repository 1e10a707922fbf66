// Primitive rigs: a hierarchy of plain objects with named parts, each carrying the shape and colour a
// renderer draws at its pivot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector.h"

namespace engine {

class GameObject;
class Scene;

// Scene files write the number; the numbers match the renderer's generated mesh shapes (MeshShape).
enum class PrimitiveShape : int32_t { Box = 0, Sphere = 1, Capsule = 2, Cylinder = 3, None = 8 };

// The drawable of one rig part. The part's transform is its joint: a renderer draws `shape` with the
// extents `size`, centred at `center` in the part's local space, so rotating the part swings the shape
// about the joint.
class RigPart : public Component {
    ENGINE_COMPONENT(RigPart)
  public:
    PrimitiveShape shape = PrimitiveShape::Box;
    Vector3 size{0.2f, 0.2f, 0.2f};  // full extents in metres (sphere: diameter; capsule: diameter, height)
    Vector3 center;                  // shape centre relative to the joint
    Color color = Color::White();

    void VisitFields(FieldVisitor& v) override {
        v("shape", shape);
        v("size", size);
        v("center", center);
        v("color", color);
    }
};

struct RigPartSpec {
    std::string name;
    std::string parent;  // name of an earlier part; empty: the rig's root
    Vector3 position;    // joint, local to the parent
    Vector3 euler;       // bind rotation, degrees
    PrimitiveShape shape = PrimitiveShape::Box;
    Vector3 size{0.2f, 0.2f, 0.2f};
    Vector3 center;
    Color color = Color::White();
};

struct HumanoidColors {
    Color skin{0.93f, 0.76f, 0.6f};
    Color shirt{0.75f, 0.15f, 0.12f};
    Color trousers{0.2f, 0.22f, 0.35f};
    Color weapon{0.75f, 0.75f, 0.8f};
};

// A root object named `rootName` (under `parent` when given) with one child object per entry. Parts
// with the shape None get no RigPart. Returns the root.
GameObject* BuildRig(Scene& scene, GameObject* parent, const std::string& rootName,
                     const std::vector<RigPartSpec>& parts);

// About 1.8 m tall, feet at the root: Hips (joint at 0.95 m) > Body > Head, ArmL, ArmR > Weapon;
// Hips > LegL, LegR. Limbs hang from their joints, the weapon points forward from the right hand.
std::vector<RigPartSpec> HumanoidRigParts(const HumanoidColors& colors = {});
GameObject* BuildHumanoidRig(Scene& scene, GameObject* parent = nullptr, const std::string& rootName = "Rig",
                             const HumanoidColors& colors = {});

}  // namespace engine
