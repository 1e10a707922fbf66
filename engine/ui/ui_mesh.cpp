// Quads to vertices and batched draw commands.
#include "engine/ui/ui_mesh.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {
// Clamps before scaling, because a value outside 0..255 would wrap in the cast. Rounds to nearest:
// 0.5 gives 127.5 and so 128.
uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

bool ElementSpace::ToScreen(Vector2 local, Vector2& screen) const {
    const Vector3 world = localToWorld.MultiplyPoint3x4({local.x, local.y, 0});
    if (!throughCamera) {
        screen = {world.x, world.y};
        return true;
    }
    // SpaceFor leaves both matrices null when no camera is set, so such an element fails here like
    // one behind the camera. `screen` stays unwritten on failure; check the result before reading
    // it.
    if (!view || !projection) return false;
    const Vector3 s = WorldToScreen(*view, *projection, world, screenSize);
    if (s.z <= 0) return false;
    screen = {s.x, s.y};
    return true;
}

float ElementSpace::PixelsPerUnit(const Rect& rect) const {
    // A rect of almost no width is measured over one unit instead, which keeps the division below
    // finite.
    const float w = rect.width > 1e-3f ? rect.width : 1.0f;
    Vector2 a, b;
    if (!ToScreen({rect.x, rect.y}, a) || !ToScreen({rect.x + w, rect.y}, b)) return 1.0f;
    // The distance between the projected points also holds for a turned element: a rect 100 units
    // wide that covers 200 pixels gives 2.
    const float ppu = Vector2::Distance(a, b) / w;
    return ppu > 1e-4f ? ppu : 1.0f;
}

void UiMeshWriter::Quad(const ElementSpace& space, const std::array<Vector2, 4>& corners,
                        const std::array<Vector2, 4>& uvs, Color color, UiTexture texture) {
    std::array<Vector2, 4> screen;
    // Projects all four corners before writing, so a quad with one corner behind the camera leaves
    // no stray vertices.
    for (size_t i = 0; i < 4; ++i)
        if (!space.ToScreen(corners[i], screen[i])) return;
    Emit(screen, uvs, color, texture);
}

void UiMeshWriter::Triangle(const ElementSpace& space, Vector2 a, Vector2 b, Vector2 c, Vector2 uvA,
                            Vector2 uvB, Vector2 uvC, Color color, UiTexture texture) {
    // With c given twice, the second index triangle (a, c, c) has no area and draws nothing.
    Quad(space, {a, b, c, c}, {uvA, uvB, uvC, uvC}, color, texture);
}

void UiMeshWriter::RectQuad(const ElementSpace& space, const Rect& rect, const AtlasRegion& region,
                            Color color) {
    // The bottom corners take v1 and the top ones v0: local y grows upwards, while v0 is the
    // region's upper edge.
    Quad(space,
         {Vector2{rect.xMin(), rect.yMin()},
          {rect.xMin(), rect.yMax()},
          {rect.xMax(), rect.yMax()},
          {rect.xMax(), rect.yMin()}},
         {Vector2{region.u0, region.v1},
          {region.u0, region.v0},
          {region.u1, region.v0},
          {region.u1, region.v1}},
         color);
}

void UiMeshWriter::ScreenQuad(const std::array<Vector2, 4>& corners, const std::array<Vector2, 4>& uvs,
                              Color color, UiTexture texture) {
    Emit(corners, uvs, color, texture);
}

void UiMeshWriter::SetClip(const Rect* clip) {
    if (!clip) {
        clipX_ = clipY_ = clipW_ = clipH_ = 0;
        return;
    }
    // Whole pixels that cover the rect; at least one so that a set clip never reads as "none".
    const float x0 = std::floor(clip->xMin()), x1 = std::ceil(clip->xMax());
    // Flips to a top-left origin, so yMax gives the top edge. With a height of 600 and y from
    // 100.5 to 200.5, top is 399, bottom 500 and the clip 101 pixels high.
    const float top = std::floor(screenHeight_ - clip->yMax()),
                bottom = std::ceil(screenHeight_ - clip->yMin());
    clipX_ = static_cast<int32_t>(x0);
    clipY_ = static_cast<int32_t>(top);
    clipW_ = std::max(1, static_cast<int32_t>(x1 - x0));
    clipH_ = std::max(1, static_cast<int32_t>(bottom - top));
}

void UiMeshWriter::Emit(const std::array<Vector2, 4>& screen, const std::array<Vector2, 4>& uvs, Color color,
                        UiTexture texture) {
    if (color.a <= 0.0f) return;
    // Taken before the vertices are added, so that the indices below point at this quad's own
    // four.
    const auto base = static_cast<uint32_t>(list_.vertices.size());
    const uint8_t r = Byte(color.r), g = Byte(color.g), b = Byte(color.b), a = Byte(color.a);
    for (size_t i = 0; i < 4; ++i)
        list_.vertices.push_back({screen[i].x, screenHeight_ - screen[i].y, uvs[i].x, uvs[i].y, r, g, b, a});
    const auto first = static_cast<uint32_t>(list_.indices.size());
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) list_.indices.push_back(base + k);
    // Compares with the last command only, which keeps the draw order. Three quads in a row with
    // one texture and clip share a command with indexCount 18.
    if (list_.commands.empty() || list_.commands.back().texture != texture ||
        list_.commands.back().clipX != clipX_ || list_.commands.back().clipY != clipY_ ||
        list_.commands.back().clipW != clipW_ || list_.commands.back().clipH != clipH_)
        list_.commands.push_back({texture, first, 0, clipX_, clipY_, clipW_, clipH_});
    list_.commands.back().indexCount += 6;
    ++quads_;
}

}  // namespace engine::ui
