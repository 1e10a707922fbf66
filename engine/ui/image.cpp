// Image geometry: slices of the built-in sprites, clipped to linear fills or cut into radial fans.
#include "engine/ui/image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/ui/ui_mesh.h"

namespace engine::ui {

namespace {

// Turns an image into textured triangles and quads for the mesh writer. Populate chooses between
// two paths: a partial radial fill becomes a fan of triangles about the centre, and everything
// else is cut into sprite slices that are clipped to the filled part. Both sample shapes from the
// shared atlas. The texture mapping divides by width and height, so Populate returns early for
// rects without area.
struct TexturedRect {
    Rect local;
    AtlasRegion uv;  // u0,v0 at the top-left corner of `local`
};

// The sprite's quads covering `rect`: one for solid and circle, nine for rounded.
std::vector<TexturedRect> SpriteSlices(const std::string& sprite, const Rect& rect, float cornerRadius,
                                       const FontAtlas& atlas) {
    if (sprite == "circle") return {{rect, atlas.circleRegion()}};
    if (sprite == "rounded") {
        // Half the shorter side is the limit, or opposite corners would overlap: a 100 x 40 rect
        // with radius 24 gets 20. A radius of zero or less falls through to the solid block.
        const float r = std::clamp(cornerRadius, 0.0f, std::min(rect.width, rect.height) * 0.5f);
        if (r > 0) {
            const AtlasRegion c = atlas.circleRegion();
            const float um = (c.u0 + c.u1) * 0.5f, vm = (c.v0 + c.v1) * 0.5f;
            const float xs[4] = {rect.xMin(), rect.xMin() + r, rect.xMax() - r, rect.xMax()};
            const float ys[4] = {rect.yMax(), rect.yMax() - r, rect.yMin() + r,
                                 rect.yMin()};  // top to bottom
            // The repeated middle coordinate makes the centre column sample a single u, so it
            // stretches the disc's middle, while each corner slice shows a quarter of the disc.
            // The rows do the same with v.
            const float us[4] = {c.u0, um, um, c.u1};
            const float vs[4] = {c.v0, vm, vm, c.v1};
            std::vector<TexturedRect> out;
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) {
                    const Rect local{xs[col], ys[row + 1], xs[col + 1] - xs[col], ys[row] - ys[row + 1]};
                    // At the largest radius the middle row or column has no extent. Dropping it
                    // also keeps Clip from dividing by zero.
                    if (local.width <= 0 || local.height <= 0) continue;
                    out.push_back({local, {us[col], vs[row], us[col + 1], vs[row + 1]}});
                }
            return out;
        }
    }
    return {{rect, atlas.solidRegion()}};
}

// The part of a textured rect inside `clip`, with its texture coordinates cut to match.
bool Clip(const TexturedRect& in, const Rect& clip, TexturedRect& out) {
    const float x0 = std::max(in.local.xMin(), clip.xMin()), x1 = std::min(in.local.xMax(), clip.xMax());
    const float y0 = std::max(in.local.yMin(), clip.yMin()), y1 = std::min(in.local.yMax(), clip.yMax());
    if (x1 <= x0 || y1 <= y0) return false;
    auto u = [&](float x) {
        return in.uv.u0 + (in.uv.u1 - in.uv.u0) * (x - in.local.xMin()) / in.local.width;
    };
    // Texture rows run down while y runs up, so the distance is measured from the top edge.
    auto v = [&](float y) {
        return in.uv.v0 + (in.uv.v1 - in.uv.v0) * (in.local.yMax() - y) / in.local.height;
    };
    // Cutting a slice with x 0..100 and u 0..1 down to x 0..25 gives u 0..0.25, so the texture is
    // cropped and not squeezed.
    out = {{x0, y0, x1 - x0, y1 - y0}, {u(x0), v(y1), u(x1), v(y0)}};
    return true;
}

// Where a ray from the rect's centre at `degrees` (counter-clockwise from +x) leaves the rect.
Vector2 EdgePoint(const Rect& rect, float degrees) {
    const float a = degrees * mathf::kDeg2Rad;
    const Vector2 dir{std::cos(a), std::sin(a)};
    const float hx = rect.width * 0.5f, hy = rect.height * 0.5f;
    // The nearer side along the ray wins. For a 200 x 100 rect at 45 degrees the vertical sides
    // are about 141 away and the horizontal ones about 71, so the ray leaves through the top.
    // Directions almost parallel to a side skip it, which avoids dividing by nearly zero.
    float t = 1e30f;
    if (std::fabs(dir.x) > 1e-6f) t = std::min(t, hx / std::fabs(dir.x));
    if (std::fabs(dir.y) > 1e-6f) t = std::min(t, hy / std::fabs(dir.y));
    return rect.center() + dir * t;
}

float Wrap360(float degrees) {
    // fmod keeps the sign of its input, so -90 stays -90 and needs the extra turn to become 270.
    float d = std::fmod(degrees, 360.0f);
    return d < 0 ? d + 360.0f : d;
}

void RadialFill(UiMeshWriter& out, const ElementSpace& space, const Rect& rect, const AtlasRegion& uv,
                float amount, int32_t origin, bool clockwise, Color color) {
    // Indexed by fillOrigin, in degrees counter-clockwise from +x, so 270 points straight down.
    static constexpr float kStart[4] = {270.0f, 0.0f, 90.0f, 180.0f};
    const float start = kStart[std::clamp(origin, 0, 3)];
    const float sweep = amount * 360.0f;
    const float dirSign = clockwise ? -1.0f : 1.0f;
    // The boundary from the start angle along the sweep, through every corner passed on the way.
    std::vector<std::pair<float, Vector2>> points;  // (distance along the sweep, point)
    points.push_back({0.0f, EdgePoint(rect, start)});
    const Vector2 corners[4] = {{rect.xMin(), rect.yMin()},
                                {rect.xMin(), rect.yMax()},
                                {rect.xMax(), rect.yMax()},
                                {rect.xMax(), rect.yMin()}};
    const Vector2 c = rect.center();
    for (const Vector2& corner : corners) {
        const float angle = std::atan2(corner.y - c.y, corner.x - c.x) * mathf::kRad2Deg;
        // Turns the corner's angle into a distance travelled from the start. From the top (90)
        // going clockwise, the top-right corner of a square at 45 lies 45 along, and the top-left
        // at 135 lies 315 along. A quarter fill sweeps 90 and so passes only the first, giving two
        // triangles.
        const float along = Wrap360((angle - start) * dirSign);
        if (along > 0 && along < sweep) points.push_back({along, corner});
    }
    // The fan needs its points in sweep order. The end point can be appended after sorting because
    // the corners kept all lie before it.
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    points.push_back({sweep, EdgePoint(rect, start + dirSign * sweep)});
    auto uvOf = [&](Vector2 p) {
        return Vector2{uv.u0 + (uv.u1 - uv.u0) * (p.x - rect.xMin()) / rect.width,
                       uv.v0 + (uv.v1 - uv.v0) * (rect.yMax() - p.y) / rect.height};
    };
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Vector2 a = points[i].second, b = points[i + 1].second;
        out.Triangle(space, c, a, b, uvOf(c), uvOf(a), uvOf(b), color);
    }
}

}  // namespace

void Image::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    v("sprite", sprite);
    v("cornerRadius", cornerRadius);
    v("fillMethod", fillMethod);
    v("fillAmount", fillAmount);
    v("fillOrigin", fillOrigin);
    v("fillClockwise", fillClockwise);
}

void Image::Populate(UiMeshWriter& out, const ElementSpace& space, const Rect& rect, float alpha) {
    const float amount = mathf::Clamp01(fillAmount);
    if (amount <= 0.0f || rect.width <= 0 || rect.height <= 0) return;
    const Color drawColor = DrawColor(alpha);
    if (drawColor.a <= 0.0f) return;
    // A full radial image takes the slice path below, so a rounded box has its corners again at
    // amount 1.
    if (amount < 1.0f && fillMethod == FillMethod::Radial360) {
        // Radial fills of rounded boxes draw square: the fan has no slices.
        const AtlasRegion uv = sprite == "circle" ? out.atlas().circleRegion() : out.atlas().solidRegion();
        RadialFill(out, space, rect, uv, amount, fillOrigin, fillClockwise, drawColor);
        return;
    }
    Rect clip = rect;
    if (amount < 1.0f) {
        if (fillMethod == FillMethod::Horizontal) {
            clip.width = rect.width * amount;
            // The clip starts at the minimum edge unless moved: 200 units wide at amount 0.25
            // keeps 50, and origin 1 shifts those 50 to the right edge.
            if (fillOrigin == 1) clip.x = rect.xMax() - clip.width;
        } else {
            clip.height = rect.height * amount;
            if (fillOrigin == 1) clip.y = rect.yMax() - clip.height;
        }
    }
    // Slices are laid out for the whole rect and cut afterwards, so corners keep their shape while
    // the fill changes.
    for (const TexturedRect& slice : SpriteSlices(sprite, rect, cornerRadius, out.atlas())) {
        TexturedRect part;
        if (Clip(slice, clip, part)) out.RectQuad(space, part.local, part.uv, drawColor);
    }
}

}  // namespace engine::ui
