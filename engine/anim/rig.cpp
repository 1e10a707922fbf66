// Building primitive rigs from part lists, and the humanoid's proportions.
#include "engine/anim/rig.h"

#include <spdlog/spdlog.h>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {

// Turns a flat list of part descriptions into a tree of scene objects, and supplies the list for
// the humanoid. BuildRig makes the root, then walks the list once in order, creating each part
// under an object made earlier in the same walk. A list must therefore put parents before their
// children. BuildHumanoidRig only joins the two: it feeds the humanoid list to BuildRig.
GameObject* BuildRig(Scene& scene, GameObject* parent, const std::string& rootName,
                     const std::vector<RigPartSpec>& parts) {
    GameObject* root = scene.CreateObject(rootName, parent);
    std::vector<std::pair<std::string, GameObject*>> made;
    for (const auto& desc : parts) {
        GameObject* attach = root;
        if (!desc.parent.empty()) {
            attach = nullptr;
            // The scan does not stop at a match, so if two earlier parts share a name, the later
            // of them becomes the parent.
            for (const auto& [name, object] : made)
                if (name == desc.parent) attach = object;
            if (!attach) {
                spdlog::warn("Rig '{}': part '{}' names an unknown parent '{}'", rootName, desc.name,
                             desc.parent);
                // A part with an unresolved parent still gets built, with its position now
                // measured from the root, so one bad entry does not lose the rest of the rig.
                attach = root;
            }
        }
        GameObject* part = scene.CreateObject(desc.name, attach);
        part->transform().SetLocalPosition(desc.position);
        part->transform().SetLocalEulerAngles(desc.euler);
        // A part without a shape still exists as a joint, so other parts can hang from it and
        // rotate with it.
        if (desc.shape != PrimitiveShape::None) {
            auto* drawable = part->AddComponent<RigPart>();
            drawable->shape = desc.shape;
            drawable->size = desc.size;
            drawable->center = desc.center;
            drawable->color = desc.color;
        }
        // Recorded only after creation, so a part that names itself or a later entry as its parent
        // counts as unknown.
        made.emplace_back(desc.name, part);
    }
    return root;
}

std::vector<RigPartSpec> HumanoidRigParts(const HumanoidColors& colors) {
    using S = PrimitiveShape;
    // Positions add up along the parents. The head's joint is at 0.95 + 0.05 + 0.57 = 1.57 m; its
    // sphere is centred 0.12 higher with a radius of 0.13, so the top is at 1.82 m. Changing the
    // hip height moves everything, since all other parts descend from Hips.
    return {
        {"Hips", "", {0, 0.95f, 0}, {}, S::Box, {0.42f, 0.16f, 0.26f}, {0, 0, 0}, colors.trousers},
        {"Body", "Hips", {0, 0.05f, 0}, {}, S::Box, {0.46f, 0.55f, 0.28f}, {0, 0.275f, 0}, colors.shirt},
        {"Head", "Body", {0, 0.57f, 0}, {}, S::Sphere, {0.26f, 0.26f, 0.26f}, {0, 0.12f, 0}, colors.skin},
        {"ArmL",
         "Body",
         {-0.3f, 0.5f, 0},
         {},
         S::Capsule,
         {0.13f, 0.6f, 0.13f},
         {0, -0.27f, 0},
         colors.shirt},
        {"ArmR", "Body", {0.3f, 0.5f, 0}, {}, S::Capsule, {0.13f, 0.6f, 0.13f}, {0, -0.27f, 0}, colors.shirt},
        {"Weapon",
         "ArmR",
         {0, -0.55f, 0.04f},
         {},
         S::Box,
         {0.05f, 0.05f, 0.8f},
         {0, 0, 0.38f},
         colors.weapon},
        {"LegL",
         "Hips",
         {-0.12f, -0.02f, 0},
         {},
         S::Capsule,
         {0.17f, 0.9f, 0.17f},
         {0, -0.45f, 0},
         colors.trousers},
        {"LegR",
         "Hips",
         {0.12f, -0.02f, 0},
         {},
         S::Capsule,
         {0.17f, 0.9f, 0.17f},
         {0, -0.45f, 0},
         colors.trousers},
    };
}

GameObject* BuildHumanoidRig(Scene& scene, GameObject* parent, const std::string& rootName,
                             const HumanoidColors& colors) {
    return BuildRig(scene, parent, rootName, HumanoidRigParts(colors));
}

}  // namespace engine
