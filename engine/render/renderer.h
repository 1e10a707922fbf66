// Draws scenes through a camera with OpenGL: lit low-poly meshes with shadows and outlines, decals,
// transparent meshes back to front, particles, a sky gradient, and the user interface on top.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Camera;
class Engine;
class Scene;
namespace ui {
struct UiDrawList;
struct UiAtlasImage;
}  // namespace ui

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int particles = 0;
    int shadowCasters = 0;
};

class Renderer {
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs the GL context current; builds the programs (GLSL ES when the context is GLES).
    // False with the reason in `error`.
    bool Init(std::string& error);

    // Draws the scenes as `camera` sees them into the bound framebuffer, `width` x `height` pixels.
    // Sets the camera's target size first, so that its screen conversions match the picture.
    void RenderScenes(const std::vector<Scene*>& scenes, Camera& camera, int width, int height);
    // The active and persistent scenes through the main camera; a plain dark clear without one.
    void RenderEngine(Engine& engine, int width, int height);
    // Window-pixel quads on top of what is drawn (no depth test, alpha blended).
    void RenderUi(const ui::UiDrawList& list, const ui::UiAtlasImage* atlas, int width, int height);

    const RenderStats& stats() const { return stats_; }
    // Meshes uploaded so far (one per distinct shape description or code-built mesh).
    size_t cachedMeshCount() const;
    // Shadow map edge in texels (default 2048); takes effect on the next frame.
    void SetShadowMapSize(int texels);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    RenderStats stats_;
};

}  // namespace engine
