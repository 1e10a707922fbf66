// Registration of the graphics components (renderers, camera, light, decals, particles) by type name.
#pragma once

namespace engine {

// Registers MeshRenderer, Camera, Light, Projector and ParticleSystem with the component registry.
void RegisterGraphicsComponents();

}  // namespace engine
