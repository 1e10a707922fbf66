// GLSL sources of the renderer's programs, without their #version line (see ShaderPrefix).
#pragma once

namespace engine::shaders {

// Meshes: lit looks, shadow depth and inverted-hull outlines share the vertex stage.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kDepthFragment;
extern const char* const kOutlineVertex;
extern const char* const kFlatFragment;
// Full-screen sky gradient.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// Ground decals and blob shadows: alpha textures on flat quads.
extern const char* const kDecalVertex;
extern const char* const kDecalFragment;
// Particle quads built on the CPU.
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
// User interface quads in window pixels.
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace engine::shaders
