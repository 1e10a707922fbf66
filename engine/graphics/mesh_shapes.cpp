// The low-poly primitive generators.
#include "engine/graphics/mesh_shapes.h"

#include <algorithm>
#include <bit>
#include <cmath>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>
#pragma GCC diagnostic pop

namespace engine {
namespace {

// Builds low-poly triangle meshes around the origin, with Y up. BuildShape turns a ShapeParams
// into a call to one of the Make functions, and each of those feeds a local MeshBuilder. The round
// bodies and the terrain leave winding to FacingTriangle, while the box and the plane rely on the
// order of their corners. Sphere and capsule share RoundedBody, and water is a recoloured terrain
// moved down. Canonical and ShapeParamsHash serve callers that look meshes up by their parameters.
constexpr float kTau = 2.0f * mathf::kPi;

// Adds a triangle wound so that its face normal points along `outward`.
void FacingTriangle(MeshBuilder& b, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 outward, Color c0, Color c1,
                    Color c2) {
    // A negative dot product means the normal of p0, p1, p2 points inward, so p1 and p2 change
    // places, and their colours with them, to keep each colour on its corner. A zero-area triangle
    // gives 0 and is passed on in the given order.
    if (Vector3::Dot(Vector3::Cross(p1 - p0, p2 - p0), outward) < 0) {
        b.Triangle(p0, p2, p1, c0, c2, c1);
    } else {
        b.Triangle(p0, p1, p2, c0, c1, c2);
    }
}

void FacingTriangle(MeshBuilder& b, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 outward, Color c) {
    FacingTriangle(b, p0, p1, p2, outward, c, c, c);
}

// The corners must run round the outline, because the quad is cut along p0-p2. Each half is
// oriented on its own, so a quad with two equal corners, as at the pole of a sphere, still gives
// one proper triangle.
void FacingQuad(MeshBuilder& b, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 outward, Color c) {
    FacingTriangle(b, p0, p1, p2, outward, c);
    FacingTriangle(b, p0, p2, p3, outward, c);
}

Vector3 RingPoint(float radius, float angle, float y) {
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

// Rows of latitude from the top pole to the bottom pole; the upper half is lifted by `halfBody` and the
// lower half lowered by it, which turns a sphere into a capsule.
Mesh RoundedBody(float radius, float halfBody, int segments, Color color) {
    Mesh mesh;
    MeshBuilder b(mesh);
    segments = std::max(segments, 3);
    // Rings per hemisphere: 12 segments give 3, so rows lie 30 degrees apart, the same step as
    // around the axis. Fewer than 8 segments still give one ring.
    const int halfRings = std::max(segments / 4, 1);
    struct Row {
        float y, r;
    };
    std::vector<Row> rows;
    for (int i = 0; i <= halfRings; ++i) {
        const float theta = 0.5f * mathf::kPi * static_cast<float>(i) / static_cast<float>(halfRings);
        rows.push_back({radius * std::cos(theta) + halfBody, radius * std::sin(theta)});
    }
    // With a body the equator is needed twice, at +halfBody and -halfBody, and the band between
    // the two rows is the straight wall. A sphere starts at 1, since a second equator at the same
    // height would add a band of zero area. For 12 segments that makes 8 rows for a capsule and 7
    // for a sphere.
    for (int i = halfBody > 0 ? 0 : 1; i <= halfRings; ++i) {
        const float theta =
            0.5f * mathf::kPi * (1.0f + static_cast<float>(i) / static_cast<float>(halfRings));
        rows.push_back({radius * std::cos(theta) - halfBody, radius * std::sin(theta)});
    }
    for (size_t row = 0; row + 1 < rows.size(); ++row) {
        for (int s = 0; s < segments; ++s) {
            const float a0 = kTau * static_cast<float>(s) / static_cast<float>(segments);
            const float a1 = kTau * static_cast<float>(s + 1) / static_cast<float>(segments);
            const Vector3 p0 = RingPoint(rows[row].r, a0, rows[row].y);
            const Vector3 p1 = RingPoint(rows[row].r, a1, rows[row].y);
            const Vector3 p2 = RingPoint(rows[row + 1].r, a1, rows[row + 1].y);
            const Vector3 p3 = RingPoint(rows[row + 1].r, a0, rows[row + 1].y);
            const Vector3 mid = (p0 + p1 + p2 + p3) * 0.25f;
            // The nearest point on the core line of the capsule, so mid - axis points away from
            // the body: sideways on the wall, radially on the caps. For a sphere it is the centre.
            // std::clamp needs halfBody to be 0 or more, which both callers ensure.
            const Vector3 axis{0, std::clamp(mid.y, -halfBody, halfBody), 0};
            FacingQuad(b, p0, p1, p2, p3, mid - axis, color);
        }
    }
    return mesh;
}

// Sums four layers of Perlin noise, each at half the strength and twice the frequency of the one
// before. The weights 0.5 + 0.25 + 0.125 + 0.0625 add up to 0.9375, which bounds the result. The y
// offset of 0.37 per octave takes each layer from a different slice of the noise.
float NoiseOctaves(float x, float z, int seed) {
    float sum = 0, amp = 0.5f, freq = 1;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amp *
               stb_perlin_noise3_seed(x * freq, 0.37f * static_cast<float>(octave), z * freq, 0, 0, 0, seed);
        amp *= 0.5f;
        freq *= 2.0f;
    }
    return sum;  // within about [-0.94, 0.94]
}

void HashCombine(size_t& h, uint64_t v) {
    // The shifted copies of h make the result depend on order, so two fields with the same value
    // do not cancel out as they would under a plain xor.
    h ^= std::hash<uint64_t>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

}  // namespace

ShapeParams ShapeParams::Canonical() const {
    // Starts from the defaults and copies the fields listed for the shape. Two spheres of equal
    // radius and segments but heights 3 and 5 both come back with the default height 2 and compare
    // equal.
    ShapeParams c;
    c.shape = shape;
    switch (shape) {
        case MeshShape::Box:
            c.size = size;
            break;
        case MeshShape::Sphere:
            c.radius = radius;
            c.segments = segments;
            break;
        case MeshShape::Capsule:
        case MeshShape::Cylinder:
        case MeshShape::Cone:
            c.radius = radius;
            c.height = height;
            c.segments = segments;
            break;
        case MeshShape::Plane:
            c.size = size;
            c.cells = cells;
            break;
        case MeshShape::Terrain:
        case MeshShape::Water:
            c.size = size;
            c.cells = cells;
            c.amplitude = amplitude;
            c.frequency = frequency;
            c.seed = seed;
            break;
        case MeshShape::None:
            break;
    }
    return c;
}

size_t ShapeParamsHash::operator()(const ShapeParams& p) const {
    size_t h = 0;
    HashCombine(h, static_cast<uint64_t>(p.shape));
    // Floats go in by bit pattern, because converting them to integers would drop the fraction:
    // 0.2 and 0.3 would both become 0.
    for (float f : {p.size.x, p.size.y, p.size.z, p.radius, p.height, p.amplitude, p.frequency})
        HashCombine(h, std::bit_cast<uint32_t>(f));
    HashCombine(h, static_cast<uint64_t>(p.segments));
    HashCombine(h, static_cast<uint64_t>(p.cells));
    HashCombine(h, static_cast<uint64_t>(p.seed));
    return h;
}

Mesh MakeBox(Vector3 size, Color color) {
    Mesh mesh;
    MeshBuilder b(mesh);
    const Vector3 h = size * 0.5f;
    struct Face {
        Vector3 n, u, v;  // Cross(u, v) == n
    };
    const Face faces[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const auto& f : faces) {
        // Scales the unit axes to half extents. For size (2, 4, 6) the +x face gets c = (1, 0, 0),
        // u = (0, 2, 0) and v = (0, 0, 3), so its corners run from (1, -2, -3) to (1, 2, 3). There
        // is no winding test here: the faces point outward because Cross(u, v) equals n in each
        // table row.
        const Vector3 c = Vector3::Scale(f.n, h), u = Vector3::Scale(f.u, h), v = Vector3::Scale(f.v, h);
        b.Quad(c - u - v, c + u - v, c + u + v, c - u + v, color);
    }
    return mesh;
}

Mesh MakeSphere(float radius, int segments, Color color) {
    return RoundedBody(radius, 0, segments, color);
}

Mesh MakeCapsule(float radius, float height, int segments, Color color) {
    // The height includes the caps: radius 0.5 and height 2 leave a half body of 0.5, a wall 1
    // long. A height below twice the radius gives 0, so the result is a full sphere, taller than
    // the height asked for.
    return RoundedBody(radius, std::max(height * 0.5f - radius, 0.0f), segments, color);
}

Mesh MakeCylinder(float radius, float height, int segments, Color color) {
    Mesh mesh;
    MeshBuilder b(mesh);
    segments = std::max(segments, 3);
    const float hy = height * 0.5f;
    for (int s = 0; s < segments; ++s) {
        const float a0 = kTau * static_cast<float>(s) / static_cast<float>(segments);
        const float a1 = kTau * static_cast<float>(s + 1) / static_cast<float>(segments);
        const Vector3 b0 = RingPoint(radius, a0, -hy), b1 = RingPoint(radius, a1, -hy);
        const Vector3 t0 = RingPoint(radius, a0, hy), t1 = RingPoint(radius, a1, hy);
        // The middle of the bottom edge minus the bottom centre is a horizontal vector pointing
        // away from the axis, the outward direction of this wall panel.
        FacingQuad(b, b0, b1, t1, t0, (b0 + b1) * 0.5f - Vector3{0, -hy, 0}, color);
        // Both caps are fans around their centre and list their rim points by rising angle, which
        // by itself faces down. The outward argument makes the top one swap.
        FacingTriangle(b, {0, hy, 0}, t0, t1, Vector3::Up(), color);
        FacingTriangle(b, {0, -hy, 0}, b0, b1, Vector3::Down(), color);
    }
    return mesh;
}

Mesh MakeCone(float radius, float height, int segments, Color color) {
    Mesh mesh;
    MeshBuilder b(mesh);
    segments = std::max(segments, 3);
    const float hy = height * 0.5f;
    const Vector3 apex{0, hy, 0};
    for (int s = 0; s < segments; ++s) {
        const float a0 = kTau * static_cast<float>(s) / static_cast<float>(segments);
        const float a1 = kTau * static_cast<float>(s + 1) / static_cast<float>(segments);
        const Vector3 b0 = RingPoint(radius, a0, -hy), b1 = RingPoint(radius, a1, -hy);
        const Vector3 mid = (b0 + b1) * 0.5f;
        // The slope of the side leans its normal upward by radius / height. As mid is about radius
        // long, the upward part is radius * radius / height: radius 0.5 and height 2 give 0.125
        // against roughly 0.5.
        FacingTriangle(b, b0, b1, apex, Vector3{mid.x, 0, mid.z} + Vector3::Up() * (radius * radius / height),
                       color);
        FacingTriangle(b, {0, -hy, 0}, b0, b1, Vector3::Down(), color);
    }
    return mesh;
}

Mesh MakePlane(float width, float depth, int cells, Color color) {
    return MakeFadedPlane(width, depth, cells, color, color);
}

Mesh MakeFadedPlane(float width, float depth, int cells, Color centre, Color edge) {
    Mesh mesh;
    MeshBuilder b(mesh);
    cells = std::max(cells, 1);
    const float dx = width / static_cast<float>(cells), dz = depth / static_cast<float>(cells);
    auto point = [&](int i, int j) {
        return Vector3{-width * 0.5f + dx * static_cast<float>(i), 0,
                       -depth * 0.5f + dz * static_cast<float>(j)};
    };
    auto colorAt = [&](Vector3 p) {
        // The larger of the two axis distances, so t is 0 in the middle and 1 along the whole
        // border, and the fade follows a rectangle rather than a circle. With one cell all four
        // vertices lie on the border and only `edge` shows; an even cell count puts a vertex
        // exactly on the centre.
        const float t = std::max(std::abs(p.x) / (width * 0.5f), std::abs(p.z) / (depth * 0.5f));
        return Color::Lerp(centre, edge, t);
    };
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            const Vector3 p0 = point(i, j), p1 = point(i, j + 1), p2 = point(i + 1, j + 1),
                          p3 = point(i + 1, j);
            // From p0 the order goes along +z and then +x, which faces up for positive width and
            // depth, so no winding test is needed.
            b.Triangle(p0, p1, p2, colorAt(p0), colorAt(p1), colorAt(p2));
            b.Triangle(p0, p2, p3, colorAt(p0), colorAt(p2), colorAt(p3));
        }
    }
    return mesh;
}

std::function<float(float, float)> NoiseHills(int64_t seed, float amplitude, float frequency) {
    // Only the low 8 bits select the noise, so seeds 1 and 257 give the same hills.
    const int s = static_cast<int>(seed & 0xff);
    return [s, amplitude, frequency](float x, float z) {
        const float n = NoiseOctaves(x * frequency, z * frequency, s);
        // Noise 0 lies at half the amplitude. With amplitude 2, n = 0.5 gives 2 * 0.775 = 1.55.
        // The factor 0.55 takes the extremes slightly past 0 and 1, where the clamp flattens them.
        return amplitude * std::clamp(0.5f + 0.55f * n, 0.0f, 1.0f);
    };
}

Mesh MakeTerrain(const TerrainDesc& desc) {
    static const std::vector<HeightColor> kDefaultBands = {
        {0.18f, {0.93f, 0.84f, 0.58f}},
        {0.5f, {0.47f, 0.74f, 0.31f}},
        {0.78f, {0.29f, 0.56f, 0.25f}},
        {2.0f, {0.56f, 0.52f, 0.47f}},
    };
    const auto& bands = desc.bands.empty() ? kDefaultBands : desc.bands;
    Mesh mesh;
    MeshBuilder b(mesh);
    const int cx = std::max(desc.cellsX, 1), cz = std::max(desc.cellsZ, 1);
    const float dx = desc.width / static_cast<float>(cx), dz = desc.depth / static_cast<float>(cz);
    auto point = [&](int i, int j) {
        const float x = -desc.width * 0.5f + dx * static_cast<float>(i);
        const float z = -desc.depth * 0.5f + dz * static_cast<float>(j);
        // Neighbouring cells compute their shared corners anew, so the height function must return
        // the same value for the same x and z, or the surface would crack.
        return Vector3{x, desc.height ? desc.height(x, z) : 0.0f, z};
    };
    auto band = [&](Vector3 a, Vector3 bb, Vector3 c) {
        // Mean height as a fraction of maxHeight: corners at 0.2, 0.4 and 0.6 with maxHeight 2
        // give 0.2, the second default band. The floor avoids division by zero. The first match
        // wins, so bands must be listed by rising upTo.
        const float t = (a.y + bb.y + c.y) / (3.0f * std::max(desc.maxHeight, 1e-4f));
        for (const auto& hc : bands)
            if (t < hc.upTo) return hc.color;
        // Reached when t is not below the last upTo. back() is valid because an empty list was
        // replaced by the default bands.
        return bands.back().color;
    };
    for (int i = 0; i < cx; ++i) {
        for (int j = 0; j < cz; ++j) {
            const Vector3 p0 = point(i, j), p1 = point(i, j + 1), p2 = point(i + 1, j + 1),
                          p3 = point(i + 1, j);
            // Alternate the diagonal so that the facets do not line up in stripes.
            if ((i + j) % 2 == 0) {
                FacingTriangle(b, p0, p1, p2, Vector3::Up(), band(p0, p1, p2));
                FacingTriangle(b, p0, p2, p3, Vector3::Up(), band(p0, p2, p3));
            } else {
                FacingTriangle(b, p0, p1, p3, Vector3::Up(), band(p0, p1, p3));
                FacingTriangle(b, p1, p2, p3, Vector3::Up(), band(p1, p2, p3));
            }
        }
    }
    return mesh;
}

Mesh MakeWater(float width, float depth, int cells, float waveHeight, int64_t seed) {
    TerrainDesc d;
    d.width = width;
    d.depth = depth;
    d.cellsX = d.cellsZ = cells;
    d.height = NoiseHills(seed, waveHeight, 0.6f);
    d.maxHeight = std::max(waveHeight, 1e-4f);
    d.bands = {{0.45f, {0.16f, 0.52f, 0.78f, 0.82f}},
               {0.7f, {0.22f, 0.6f, 0.85f, 0.82f}},
               {2.0f, {0.36f, 0.72f, 0.92f, 0.85f}}};
    Mesh mesh = MakeTerrain(d);
    // The hills lie between 0 and waveHeight, so half of it centres the ripples on y = 0. This has
    // to follow MakeTerrain, which picks the band colours from the unshifted heights.
    for (auto& v : mesh.vertices) v.position.y -= waveHeight * 0.5f;
    return mesh;
}

Mesh BuildShape(const ShapeParams& p) {
    switch (p.shape) {
        case MeshShape::Box:
            return MakeBox(p.size);
        case MeshShape::Sphere:
            return MakeSphere(p.radius, p.segments);
        case MeshShape::Capsule:
            return MakeCapsule(p.radius, p.height, p.segments);
        case MeshShape::Cylinder:
            return MakeCylinder(p.radius, p.height, p.segments);
        case MeshShape::Cone:
            return MakeCone(p.radius, p.height, p.segments);
        case MeshShape::Plane:
            return MakePlane(p.size.x, p.size.z, p.cells);
        case MeshShape::Terrain: {
            TerrainDesc d;
            d.width = p.size.x;
            d.depth = p.size.z;
            d.cellsX = d.cellsZ = p.cells;
            d.height = NoiseHills(p.seed, p.amplitude, p.frequency);
            d.maxHeight = p.amplitude;
            return MakeTerrain(d);
        }
        case MeshShape::Water:
            return MakeWater(p.size.x, p.size.z, p.cells, p.amplitude, p.seed);
        case MeshShape::None:
            break;
    }
    // None ends here, and so does a number outside the enum, which a cast from stored data could
    // produce.
    return {};
}

}  // namespace engine
