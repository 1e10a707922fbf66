// Writing quads into a UiDrawList: element space to screen, colours to bytes, batching of draw commands.
#pragma once

#include <array>
#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/rect.h"

namespace engine::ui {

// Maps an element's local canvas units to screen points (bottom-left origin, y up).
struct ElementSpace {
    Matrix4x4 localToWorld;
    // World canvases are seen through the camera; screen canvases' world space is the screen itself.
    bool throughCamera = false;
    const Matrix4x4* view = nullptr;
    const Matrix4x4* projection = nullptr;
    Vector2 screenSize;

    // False when the point lies behind the camera.
    bool ToScreen(Vector2 local, Vector2& screen) const;
    // Screen pixels per local unit along x, measured across `rect` (1 when it cannot be measured).
    float PixelsPerUnit(const Rect& rect) const;
};

class UiMeshWriter {
  public:
    UiMeshWriter(UiDrawList& list, FontAtlas& atlas, float screenHeight)
        : list_(list), atlas_(atlas), screenHeight_(screenHeight) {}

    FontAtlas& atlas() { return atlas_; }

    // A quad given by its local corners (bottom-left, top-left, top-right, bottom-right) and their
    // texture coordinates; skipped when a corner lies behind the camera.
    void Quad(const ElementSpace& space, const std::array<Vector2, 4>& corners,
              const std::array<Vector2, 4>& uvs, Color color, UiTexture texture = UiTexture::FontAtlas);
    // A triangle, written as a quad whose last two corners coincide.
    void Triangle(const ElementSpace& space, Vector2 a, Vector2 b, Vector2 c, Vector2 uvA, Vector2 uvB,
                  Vector2 uvC, Color color, UiTexture texture = UiTexture::FontAtlas);
    // An axis-aligned local rect with an atlas region mapped onto it.
    void RectQuad(const ElementSpace& space, const Rect& rect, const AtlasRegion& region, Color color);
    // A quad given directly in screen points.
    void ScreenQuad(const std::array<Vector2, 4>& corners, const std::array<Vector2, 4>& uvs, Color color,
                    UiTexture texture = UiTexture::FontAtlas);

    // Later quads are cut to this screen rect (bottom-left origin); null: no clip.
    void SetClip(const Rect* clip);

    size_t quadCount() const { return quads_; }

  private:
    void Emit(const std::array<Vector2, 4>& screen, const std::array<Vector2, 4>& uvs, Color color,
              UiTexture texture);

    UiDrawList& list_;
    FontAtlas& atlas_;
    float screenHeight_;
    size_t quads_ = 0;
    int32_t clipX_ = 0, clipY_ = 0, clipW_ = 0, clipH_ = 0;  // window pixels; clipW_ <= 0: none
};

}  // namespace engine::ui
