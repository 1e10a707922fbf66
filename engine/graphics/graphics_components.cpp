// Registration of the graphics components.
#include "engine/graphics/graphics_components.h"

#include "engine/core/component_registry.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/face_camera.h"
#include "engine/graphics/light.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_system.h"
#include "engine/graphics/projector.h"

namespace engine {

// Enters the graphics component types, FaceCamera among them, into the global registry in one
// call. A type added to this group needs its header included above and its own Register line here.
void RegisterGraphicsComponents() {
    auto& registry = ComponentRegistry::Global();
    registry.Register<MeshRenderer>();
    registry.Register<Camera>();
    registry.Register<Light>();
    registry.Register<FaceCamera>();
    registry.Register<Projector>();
    registry.Register<ParticleSystem>();
}

}  // namespace engine
