// Registers what the animation folder provides.
#include "engine/anim/anim_components.h"

#include "engine/anim/animation_library.h"
#include "engine/anim/animator.h"
#include "engine/anim/builtin_clips.h"
#include "engine/anim/creature_clips.h"
#include "engine/anim/rig.h"
#include "engine/core/component_registry.h"

namespace engine {

// Fills two global tables: component types, so scene data can name them, and the animation
// library, where clips, controllers and masks are stored. Call it before loading scenes that use
// either.
void RegisterAnimComponents() {
    ComponentRegistry& registry = ComponentRegistry::Global();
    registry.Register<Animator>();
    registry.Register<RigPart>();
    AnimationLibrary& library = AnimationLibrary::Global();
    for (const auto& clip : clips::All()) library.AddClip(clip);
    library.AddController("Humanoid", clips::HumanoidController());
    clips::AddCreatureAnimations(library);
    // Controllers and masks are added under a name given here, while clips carry their own.
    library.AddMask("UpperBody", clips::UpperBody());
}

}  // namespace engine
