// Triangulates navmesh sources in world space and outlines the ground footprint of obstacles.
#include "engine/nav/nav_geometry.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_shape_source.h"

namespace engine {

namespace {

// Cylinder caps are fans of segments about this long, within these bounds.
constexpr float kCylinderSegmentLength = 0.5f;
constexpr int kMinCylinderSegments = 12;
constexpr int kMaxCylinderSegments = 48;

// Takes local points to world space: scale first, then rotation, then translation. With no
// rotation, scale (2, 1, 1) and position (10, 0, 0), local (1, 0, 0) lands on (12, 0, 0).
struct Placement {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    Vector3 Apply(Vector3 local) const { return position + rotation * Vector3::Scale(scale, local); }
    // A mirrored placement flips the winding of every triangle.
    bool Mirrored() const { return scale.x * scale.y * scale.z < 0; }
};

// Appends vertices and triangles of one source with one area id.
class Emitter {
  public:
    // base_ is the number of vertices already in the shared geometry, so shapes can number their
    // own from 0. If 24 floats are present, base_ is 8 and local vertex 0 is stored as index 8.
    // Nothing else may append vertices while this emitter is in use.
    Emitter(NavGeometry& geometry, unsigned char area)
        : geometry_(geometry), area_(area), base_(static_cast<int>(geometry.vertices.size() / 3)) {}

    // Keeps the vertex twice: flat for Recast, and in points_ for the winding tests and the
    // footprint. Returns the local index, without base_.
    int AddVertex(Vector3 v) {
        geometry_.vertices.insert(geometry_.vertices.end(), {v.x, v.y, v.z});
        points_.push_back(v);
        return static_cast<int>(points_.size()) - 1;
    }

    // Recast reads a triangle's normal as cross(b - a, c - a); the winding is chosen so that it points
    // along `outward`.
    void AddTriangle(int a, int b, int c, Vector3 outward) {
        // For a = (0, 0, 0), b = (1, 0, 0), c = (0, 0, 1) the normal is (0, -1, 0); with `outward`
        // pointing up the dot product is negative, so b and c trade places.
        const Vector3 normal = Vector3::Cross(points_[b] - points_[a], points_[c] - points_[a]);
        if (Vector3::Dot(normal, outward) < 0) std::swap(b, c);
        AddTriangleAsIs(a, b, c);
    }
    // The corners must run in order around the quad, in either direction, because each half fixes
    // its own winding.
    void AddQuad(int a, int b, int c, int d, Vector3 outward) {
        AddTriangle(a, b, c, outward);
        AddTriangle(a, c, d, outward);
    }
    // Pushes one area per triangle, which TriangleCount relies on. The caller answers for the
    // winding.
    void AddTriangleAsIs(int a, int b, int c) {
        geometry_.triangles.insert(geometry_.triangles.end(), {base_ + a, base_ + b, base_ + c});
        geometry_.areas.push_back(area_);
    }
    const std::vector<Vector3>& points() const { return points_; }

  private:
    NavGeometry& geometry_;
    unsigned char area_;
    int base_;
    std::vector<Vector3> points_;
};

void EmitBox(const Placement& at, Vector3 size, Emitter& out) {
    int corner[8];
    // Bits 0, 1 and 2 of the index choose the positive side on x, y and z: corner 5 (binary 101)
    // is at +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        const Vector3 local{(i & 1 ? 0.5f : -0.5f) * size.x, (i & 2 ? 0.5f : -0.5f) * size.y,
                            (i & 4 ? 0.5f : -0.5f) * size.z};
        corner[i] = out.AddVertex(at.Apply(local));
    }
    // Each face's corners in order around it.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    const Vector3 centre = at.Apply({});
    for (const auto& face : kFaces) {
        Vector3 faceCentre{};
        for (const int i : face) faceCentre += out.points()[corner[i]] * 0.25f;
        // The direction from the box's centre to the face's centre points outwards under any
        // rotation or mirroring, so the table above need not care about winding.
        out.AddQuad(corner[face[0]], corner[face[1]], corner[face[2]], corner[face[3]], faceCentre - centre);
    }
}

void EmitPlane(const Placement& at, Vector3 size, Emitter& out) {
    const float hx = 0.5f * size.x, hz = 0.5f * size.z;
    const int a = out.AddVertex(at.Apply({-hx, 0, -hz}));
    const int b = out.AddVertex(at.Apply({-hx, 0, hz}));
    const int c = out.AddVertex(at.Apply({hx, 0, hz}));
    const int d = out.AddVertex(at.Apply({hx, 0, -hz}));
    // A plane has no inside to point away from, so its facing comes from the rotated up axis,
    // reversed by a negative y scale. Mirroring along x or z leaves it facing the same way.
    const Vector3 up = at.rotation * Vector3::Up() * (at.scale.y < 0 ? -1.0f : 1.0f);
    out.AddQuad(a, b, c, d, up);
}

// size.x is the radius and size.y the full height.
void EmitCylinder(const Placement& at, Vector3 size, Emitter& out) {
    const float radius = size.x;
    const float half = 0.5f * size.y;
    const float worldRadius = radius * std::max(std::fabs(at.scale.x), std::fabs(at.scale.z));
    // The larger horizontal scale sets the count, so a stretched cylinder is still fine enough. A
    // world radius of 2 gives 12.57 / 0.5, rounded up to 26 segments; a radius of 0.5 would give 7
    // and is raised to 12, and one of 10 would give 126 and is cut to 48.
    const int segments =
        std::clamp(static_cast<int>(std::ceil(2 * mathf::kPi * worldRadius / kCylinderSegmentLength)),
                   kMinCylinderSegments, kMaxCylinderSegments);
    const Vector3 centre = at.Apply({});
    const int top = out.AddVertex(at.Apply({0, half, 0}));
    const int bottom = out.AddVertex(at.Apply({0, -half, 0}));
    std::vector<int> upper(segments), lower(segments);
    for (int i = 0; i < segments; ++i) {
        const float angle = 2 * mathf::kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float x = radius * std::cos(angle), z = radius * std::sin(angle);
        upper[i] = out.AddVertex(at.Apply({x, half, z}));
        lower[i] = out.AddVertex(at.Apply({x, -half, z}));
    }
    const auto& p = out.points();
    for (int i = 0; i < segments; ++i) {
        // The last segment wraps round to vertex 0 and closes the ring.
        const int j = (i + 1) % segments;
        out.AddTriangle(top, upper[i], upper[j], p[top] - centre);
        out.AddTriangle(bottom, lower[i], lower[j], p[bottom] - centre);
        const Vector3 side = (p[upper[i]] + p[upper[j]] + p[lower[i]] + p[lower[j]]) * 0.25f - centre;
        out.AddQuad(lower[i], lower[j], upper[j], upper[i], side);
    }
}

// An arbitrary mesh has no known outward direction, so the winding of its indices is kept. They
// can be passed on unchanged because the emitter is fresh and local numbering starts at 0.
void EmitMesh(const NavShapeSource& source, const Placement& at, Emitter& out) {
    for (const Vector3& v : source.vertices) out.AddVertex(at.Apply(v));
    const auto count = static_cast<int64_t>(source.vertices.size());
    size_t skipped = 0;
    // The bound stops before an incomplete triple: 7 indices give triangles at 0 and 3, and the
    // last index is counted as trailing in the warning below.
    for (size_t i = 0; i + 2 < source.indices.size(); i += 3) {
        const int32_t a = source.indices[i], b = source.indices[i + 1], c = source.indices[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) {
            ++skipped;
            continue;
        }
        if (at.Mirrored()) {
            out.AddTriangleAsIs(a, c, b);
        } else {
            out.AddTriangleAsIs(a, b, c);
        }
    }
    if (skipped > 0 || source.indices.size() % 3 != 0)
        spdlog::warn("{} on '{}': {} triangles with indices out of range and {} trailing indices ignored",
                     source.TypeName(), source.gameObject().name(), skipped, source.indices.size() % 3);
}

// Convex hull of the points seen from above (x, z), counter-clockwise; monotone chain.
std::vector<Vector2> GroundHull(const std::vector<Vector3>& points) {
    // Vector2's y holds the world z from here on.
    std::vector<Vector2> p;
    p.reserve(points.size());
    for (const Vector3& v : points) p.push_back({v.x, v.z});
    std::sort(p.begin(), p.end(),
              [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Sorting has put equal points side by side, as unique needs. An upright box's 8 corners
    // shrink to 4 here.
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3) return p;
    // Positive when o, a, b turn counter-clockwise, zero when they lie on one line.
    const auto turn = [](Vector2 o, Vector2 a, Vector2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Vector2> hull(2 * p.size());
    size_t k = 0;
    // First chain, in order of rising x. The test uses <= 0, so points in the middle of a straight
    // edge go too: of (0, 0), (1, 0), (2, 0) the middle one is dropped.
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
        hull[k++] = p[i];
    }
    // Second chain, back towards the first point. `lower` keeps the popping from eating into the
    // finished first chain.
    for (size_t i = p.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], p[i - 1]) <= 0) --k;
        hull[k++] = p[i - 1];
    }
    // The second chain ends on the starting point again, so the repeated last corner is cut off.
    hull.resize(k - 1);
    return hull;
}

void AddBlocker(const std::vector<Vector3>& points, NavGeometry& geometry) {
    const std::vector<Vector2> hull = GroundHull(points);
    // A footprint that collapses to a line or a point encloses no ground; such a shape blocks by
    // its triangles alone.
    if (hull.size() < 3) return;
    NavBlocker blocker;
    blocker.minY = blocker.maxY = points.front().y;
    for (const Vector3& v : points) {
        blocker.minY = std::min(blocker.minY, v.y);
        blocker.maxY = std::max(blocker.maxY, v.y);
    }
    // The outline is flat at minY; the height range travels separately in minY and maxY, taken
    // over all points and not just those on the hull.
    for (const Vector2& v : hull) blocker.outline.insert(blocker.outline.end(), {v.x, blocker.minY, v.y});
    geometry.blockers.push_back(std::move(blocker));
}

}  // namespace

void AppendSourceGeometry(const NavShapeSource& source, bool walkable, NavGeometry& geometry) {
    const Transform& t = source.transform();
    const Placement at{t.position(), t.rotation(), t.lossyScale()};
    // Obstacles are emitted as triangles too, so they take up volume in the heightfield under the
    // blocked area id.
    Emitter out(geometry, walkable ? NavGeometry::kWalkableArea : NavGeometry::kBlockedArea);
    switch (source.shape) {
        case NavShape::Box:
            EmitBox(at, source.size, out);
            break;
        case NavShape::Plane:
            EmitPlane(at, source.size, out);
            break;
        case NavShape::Cylinder:
            EmitCylinder(at, source.size, out);
            break;
        case NavShape::Mesh:
            EmitMesh(source, at, out);
            break;
    }
    // Rasterising alone lets a blocker that is flush with the ground merge into it as walkable; the
    // footprint is cleared explicitly. Arbitrary meshes are not convex, so they only block by volume.
    if (!walkable && source.shape != NavShape::Mesh && !out.points().empty())
        AddBlocker(out.points(), geometry);
}

}  // namespace engine
