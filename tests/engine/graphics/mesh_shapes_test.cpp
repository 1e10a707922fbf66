// Primitive generators: valid triangles, unit face normals that agree with the winding and point out,
// closed surfaces without cracks, bounds, terrain colour bands and per-vertex alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "engine/graphics/mesh_shapes.h"

namespace {

using engine::Bounds;
using engine::Color;
using engine::Mesh;
using engine::MeshShape;
using engine::ShapeParams;
using engine::Vector3;

// Generates the primitives and checks their geometry rather than stored vertex lists. A table of
// cases feeds the tests for winding, size and closedness, each of which builds its own mesh
// through make, so a new shape added to the table gets them all. Terrain, water and faded planes
// have their own tests for height, colour and alpha, and the last test covers ShapeParams as a
// cache key. Triangles do not share normals, so neighbouring faces can only be matched by
// position.
struct ShapeCase {
    std::string name;
    std::function<Mesh()> make;
    Vector3 expectedSize;
    bool closed;  // watertight convex solid around the origin
    // The point of the shape's axis closest to p: outward normals point away from it.
    std::function<Vector3(Vector3)> core;
};

// Enough as the core for a convex solid around the origin: every face there points away from the
// middle.
Vector3 Origin(Vector3) {
    return {};
}

// The plane is the one open shape: closed is false and core is empty, so it skips the edge test
// and the outward test but still gets the rest.
std::vector<ShapeCase> Shapes() {
    return {
        {"box",
         [] {
             return engine::MakeBox({2, 1, 3});
         },
         {2, 1, 3},
         true,
         Origin},
        {"sphere", [] { return engine::MakeSphere(0.5f, 12); }, {1, 1, 1}, true, Origin},
        {"capsule",
         [] { return engine::MakeCapsule(0.5f, 2.0f, 12); },
         {1, 2, 1},
         true,
         [](Vector3 p) {
             // The capsule is 2 high with radius 0.5, so its inner segment runs from -0.5 to 0.5.
             // A point at y = 0.9 is measured from 0.5, one at y = 0.2 from 0.2, straight out to
             // the side.
             return Vector3{0, std::clamp(p.y, -0.5f, 0.5f), 0};
         }},
        {"cylinder", [] { return engine::MakeCylinder(0.5f, 2.0f, 8); }, {1, 2, 1}, true, Origin},
        {"cone", [] { return engine::MakeCone(1.0f, 2.0f, 12); }, {2, 2, 2}, true, Origin},
        {"plane", [] { return engine::MakePlane(4, 6, 3); }, {4, 0, 6}, false, nullptr},
    };
}

void ExpectNear(Vector3 a, Vector3 b, float eps, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

TEST(MeshShapes, TrianglesAreValidWithUnitNormalsMatchingTheWinding) {
    for (const auto& c : Shapes()) {
        const Mesh mesh = c.make();
        ASSERT_FALSE(mesh.indices.empty()) << c.name;
        ASSERT_EQ(mesh.indices.size() % 3, 0u) << c.name;
        for (size_t t = 0; t < mesh.indices.size(); t += 3) {
            // The indices are checked before they are used below; ASSERT leaves the test, so a bad
            // index is never followed.
            for (int k = 0; k < 3; ++k)
                ASSERT_LT(mesh.indices[t + static_cast<size_t>(k)], mesh.vertices.size());
            const auto& a = mesh.vertices[mesh.indices[t]];
            const auto& b = mesh.vertices[mesh.indices[t + 1]];
            const auto& v = mesh.vertices[mesh.indices[t + 2]];
            EXPECT_NEAR(a.normal.Magnitude(), 1.0f, 1e-4f) << c.name;
            // The cross product takes its direction from the corner order, so a swapped pair of
            // corners turns it round and the stored normal no longer agrees.
            const Vector3 face =
                Vector3::Cross(b.position - a.position, v.position - a.position).Normalized();
            ExpectNear(a.normal, face, 1e-3f, c.name + " normal against winding");
            // Flat shading: the three corners share the face normal.
            ExpectNear(b.normal, a.normal, 1e-6f, c.name);
            ExpectNear(v.normal, a.normal, 1e-6f, c.name);
            // An empty std::function throws when called, so shapes without a core must not get
            // further.
            if (c.core) {
                const Vector3 centroid = (a.position + b.position + v.position) / 3.0f;
                EXPECT_GT(Vector3::Dot(a.normal, centroid - c.core(centroid)), 0.0f)
                    << c.name << " faces inward";
            }
        }
    }
}

TEST(MeshShapes, BoundsMatchTheRequestedSizeAroundTheOrigin) {
    for (const auto& c : Shapes()) {
        // Both size and centre are needed: a shape standing on the ground would have the right
        // size but the wrong centre.
        const Bounds b = c.make().ComputeBounds();
        ExpectNear(b.Size(), c.expectedSize, 1e-4f, c.name + " size");
        ExpectNear(b.Center(), {0, 0, 0}, 1e-4f, c.name + " centre");
    }
}

// Every edge of a closed surface is used once in each direction; a crack or a flipped triangle breaks it.
TEST(MeshShapes, SolidsAreClosedSurfaces) {
    // Flat shading gives each face its own copies of a corner, so indices differ where positions
    // agree. Rounding to 1e-4 makes tiny float differences equal: 0.50001 and 0.5 both become
    // 5000.
    auto key = [](Vector3 p) {
        auto q = [](float f) { return static_cast<long>(std::lround(f * 1e4f)); };
        return std::make_tuple(q(p.x), q(p.y), q(p.z));
    };
    for (const auto& c : Shapes()) {
        if (!c.closed) continue;
        const Mesh mesh = c.make();
        std::map<std::pair<decltype(key({})), decltype(key({}))>, int> edges;
        for (size_t t = 0; t < mesh.indices.size(); t += 3)
            for (int k = 0; k < 3; ++k) {
                const Vector3 from = mesh.vertices[mesh.indices[t + static_cast<size_t>(k)]].position;
                // The modulo closes the triangle, giving the edges 0 to 1, 1 to 2 and 2 to 0.
                const Vector3 to = mesh.vertices[mesh.indices[t + static_cast<size_t>((k + 1) % 3)]].position;
                ++edges[{key(from), key(to)}];
            }
        int unmatched = 0;
        for (const auto& [edge, count] : edges) {
            const auto reverse = edges.find({edge.second, edge.first});
            // A count above 1 means two triangles run along the edge the same way, as after a
            // flip; a missing reverse means a hole.
            if (count != 1 || reverse == edges.end() || reverse->second != 1) ++unmatched;
        }
        EXPECT_EQ(unmatched, 0) << c.name;
    }
}

TEST(MeshShapes, SegmentsSetTheTriangleCount) {
    EXPECT_EQ(engine::MakeBox({1, 1, 1}).TriangleCount(), 12u);
    // Each segment takes two triangles for the side and one for each cap: 8 * 4 = 32.
    EXPECT_EQ(engine::MakeCylinder(1, 1, 8).TriangleCount(), 8u * 4u);
    // A side and a base triangle per segment: 10 * 2.
    EXPECT_EQ(engine::MakeCone(1, 1, 10).TriangleCount(), 20u);
    // Four cells each way with two triangles per cell: 4 * 4 * 2 = 32.
    EXPECT_EQ(engine::MakePlane(1, 1, 4).TriangleCount(), 32u);
    // Only the order is fixed for spheres, so how segments turn into rings may change.
    EXPECT_LT(engine::MakeSphere(1, 8).TriangleCount(), engine::MakeSphere(1, 16).TriangleCount());
}

TEST(MeshShapes, TerrainFollowsItsHeightAndIsColouredByHeight) {
    engine::TerrainDesc d;
    d.width = d.depth = 10;
    d.cellsX = d.cellsZ = 10;
    d.height = [](float x, float) { return (x + 5.0f) * 0.4f; };  // a ramp from 0 to 4 along x
    d.maxHeight = 4;
    const Color low{1, 0, 0, 1}, high{0, 0, 1, 1};
    // Limits are fractions of maxHeight, so the first band ends at 0.5 * 4 = 2 m. The last limit
    // lies above 1 so that it catches everything higher.
    d.bands = {{0.5f, low}, {2.0f, high}};
    const Mesh mesh = engine::MakeTerrain(d);
    ASSERT_EQ(mesh.TriangleCount(), 200u);
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        const auto& a = mesh.vertices[mesh.indices[t]];
        const auto& b = mesh.vertices[mesh.indices[t + 1]];
        const auto& v = mesh.vertices[mesh.indices[t + 2]];
        EXPECT_NEAR(a.position.y, (a.position.x + 5) * 0.4f, 1e-4f);
        EXPECT_GT(a.normal.y, 0.0f) << "terrain faces up";
        const float mean = (a.position.y + b.position.y + v.position.y) / 3.0f;
        // A triangle takes one colour from its mean height. With corners at 1.6, 2.0 and 2.0 the
        // mean is about 1.87, a fraction of 0.47, so it is low although two corners touch the
        // limit.
        EXPECT_EQ(a.color, mean / 4.0f < 0.5f ? low : high) << "mean height " << mean;
    }
}

TEST(MeshShapes, NoiseTerrainIsSeededAndStaysWithinItsAmplitude) {
    ShapeParams p;
    p.shape = MeshShape::Terrain;
    p.size = {30, 0, 30};
    p.cells = 12;
    p.amplitude = 3;
    // Two builds from equal parameters, to show that the noise depends on nothing but them.
    const Mesh a = engine::BuildShape(p), b = engine::BuildShape(p);
    p.seed = 2;
    const Mesh c = engine::BuildShape(p);
    bool differs = false;
    for (size_t i = 0; i < a.vertices.size(); ++i) {
        EXPECT_EQ(a.vertices[i].position, b.vertices[i].position);
        EXPECT_GE(a.vertices[i].position.y, 0.0f);
        EXPECT_LE(a.vertices[i].position.y, 3.0f);
        // The seed changes heights but not the grid, so vertices can be compared one by one; a
        // single difference is enough.
        differs = differs || !(a.vertices[i].position == c.vertices[i].position);
    }
    EXPECT_TRUE(differs) << "another seed gives other hills";
    EXPECT_GT(a.ComputeBounds().Size().y, 0.3f) << "the relief is not flat";
}

TEST(MeshShapes, WaterAndFadedPlanesCarryVertexAlpha) {
    EXPECT_TRUE(engine::MakeWater(10, 10, 8, 0.2f, 1).HasTranslucentVertices());
    EXPECT_FALSE(engine::MakeBox({1, 1, 1}).HasTranslucentVertices());
    const Mesh fog = engine::MakeFadedPlane(10, 10, 4, {1, 1, 1, 0.9f}, {1, 1, 1, 0});
    for (const auto& v : fog.vertices) {
        // The larger of the two axis distances, as a share of the half size 5, so the fade follows
        // the square outline. At (2.5, 0) it is 0.5 and alpha is 0.45; at the rim it is 0.
        const float edge = std::max(std::abs(v.position.x), std::abs(v.position.z)) / 5.0f;
        EXPECT_NEAR(v.color.a, 0.9f * (1 - edge), 1e-4f);
    }
}

TEST(MeshShapes, ParametersAShapeIgnoresDoNotSplitTheCache) {
    ShapeParams a, b;
    a.shape = b.shape = MeshShape::Box;
    a.size = b.size = {1, 2, 3};
    b.radius = 7;
    b.segments = 5;
    // The raw values still differ; only the canonical form drops what a box does not use. Looking
    // up by raw parameters would store the same mesh twice.
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.Canonical(), b.Canonical());
    // Equal keys must hash alike, or a hashed lookup would miss the stored mesh.
    EXPECT_EQ(engine::ShapeParamsHash{}(a.Canonical()), engine::ShapeParamsHash{}(b.Canonical()));
    // Size does shape a box, so it has to survive in the canonical form.
    b.size = {1, 2, 4};
    EXPECT_FALSE(a.Canonical() == b.Canonical());
    ShapeParams s;
    s.shape = MeshShape::Sphere;
    s.radius = 2;
    EXPECT_NEAR(engine::BuildShape(s).ComputeBounds().Size().y, 4.0f, 1e-4f);
    s.shape = MeshShape::None;
    // None is valid input and gives an empty mesh.
    EXPECT_TRUE(engine::BuildShape(s).vertices.empty());
}

}  // namespace
