// Triangle meshes for static colliders, with plane and height-field helpers.
#include "engine/physics/mesh_collider.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "engine/physics/physics_detail.h"

namespace engine {

namespace {

// The triangle data a Bullet mesh shape reads from; kept alive with the shape.
struct MeshData {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    btTriangleIndexVertexArray array;
    MeshData(std::vector<btScalar> v, std::vector<int> i) : vertices(std::move(v)), indices(std::move(i)) {
        btIndexedMesh mesh;
        mesh.m_numTriangles = static_cast<int>(indices.size() / 3);
        mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        mesh.m_triangleIndexStride = 3 * static_cast<int>(sizeof(int));
        mesh.m_numVertices = static_cast<int>(vertices.size() / 3);
        mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
        mesh.m_vertexStride = 3 * static_cast<int>(sizeof(btScalar));
        mesh.m_indexType = PHY_INTEGER;
        mesh.m_vertexType = PHY_FLOAT;
        array.addIndexedMesh(mesh, PHY_INTEGER);
    }
};

class OwnedMeshShape final : private MeshData, public btBvhTriangleMeshShape {
  public:
    OwnedMeshShape(std::vector<btScalar> v, std::vector<int> i)
        : MeshData(std::move(v), std::move(i)), btBvhTriangleMeshShape(&array, true) {}
};

// The corners of the rectangle when the triangles tile exactly one axis-aligned rectangle at a single
// height (SetPlane's grids, hand-made quads): all vertices share y, every triangle winds the same way,
// every edge is either shared by two triangles running opposite ways or lies on the rectangle's border,
// and the areas add up to the rectangle's. The border chain then winds once around the rectangle and
// the tiling covers each point of it exactly once, so one flat convex polygon is the same surface
// as the triangles: one convex test per body instead of a tree walk and one test per triangle.
std::optional<std::array<btVector3, 4>> FlatRectangle(const std::vector<btScalar>& v,
                                                      const std::vector<int>& idx) {
    const size_t vertexCount = v.size() / 3;
    const size_t triangles = idx.size() / 3;
    if (vertexCount < 3 || triangles == 0) return std::nullopt;
    const btScalar y = v[1];
    btScalar minX = v[0], maxX = v[0], minZ = v[2], maxZ = v[2];
    for (size_t i = 0; i < vertexCount; ++i) {
        if (v[3 * i + 1] != y) return std::nullopt;
        minX = std::min(minX, v[3 * i]);
        maxX = std::max(maxX, v[3 * i]);
        minZ = std::min(minZ, v[3 * i + 2]);
        maxZ = std::max(maxZ, v[3 * i + 2]);
    }
    const double rectangle = (static_cast<double>(maxX) - minX) * (static_cast<double>(maxZ) - minZ);
    if (!(rectangle > 0.0) || !std::isfinite(rectangle)) return std::nullopt;
    auto x = [&](int i) { return static_cast<double>(v[3 * static_cast<size_t>(i)]); };
    auto z = [&](int i) { return static_cast<double>(v[3 * static_cast<size_t>(i) + 2]); };
    // Directed edges: (from, to) -> how many triangles run along it.
    std::unordered_map<uint64_t, int> edges;
    edges.reserve(triangles * 3);
    auto key = [](int from, int to) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32) | static_cast<uint32_t>(to);
    };
    double area = 0.0;
    int winding = 0;
    for (size_t t = 0; t < triangles; ++t) {
        const int a = idx[3 * t], b = idx[3 * t + 1], c = idx[3 * t + 2];
        const double twice = (x(b) - x(a)) * (z(c) - z(a)) - (z(b) - z(a)) * (x(c) - x(a));
        if (twice == 0.0) return std::nullopt;
        const int sign = twice > 0 ? 1 : -1;
        if (winding != 0 && sign != winding) return std::nullopt;
        winding = sign;
        area += std::fabs(twice) * 0.5;
        for (auto [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
            if (++edges[key(from, to)] > 1) return std::nullopt;
        }
    }
    auto onBorder = [&](int a, int b) {
        return (x(a) == minX && x(b) == minX) || (x(a) == maxX && x(b) == maxX) ||
               (z(a) == minZ && z(b) == minZ) || (z(a) == maxZ && z(b) == maxZ);
    };
    for (const auto& [k, count] : edges) {
        const int from = static_cast<int>(k >> 32), to = static_cast<int>(k & 0xFFFFFFFFu);
        if (edges.count(key(to, from)) == 0 && !onBorder(from, to)) return std::nullopt;
    }
    if (std::fabs(area - rectangle) > rectangle * 1e-6) return std::nullopt;
    return std::array<btVector3, 4>{btVector3(minX, y, minZ), btVector3(maxX, y, minZ),
                                    btVector3(maxX, y, maxZ), btVector3(minX, y, maxZ)};
}

}  // namespace

void MeshCollider::SetPlane(float sizeX, float sizeZ, int32_t cellsX, int32_t cellsZ) {
    cellsX = std::max(cellsX, 1);
    cellsZ = std::max(cellsZ, 1);
    std::vector<float> heights(static_cast<size_t>((cellsX + 1) * (cellsZ + 1)), 0.0f);
    FillGrid(cellsX, cellsZ, 1.0f, heights);
    // Stretch the unit grid to the requested size, centred on the origin.
    for (Vector3& v : vertices) {
        v.x = (v.x / static_cast<float>(cellsX) - 0.5f) * sizeX;
        v.z = (v.z / static_cast<float>(cellsZ) - 0.5f) * sizeZ;
    }
    MarkMeshChanged();
}

void MeshCollider::SetHeightField(int32_t columns, int32_t rows, float spacing,
                                  const std::vector<float>& heights) {
    FillGrid(columns, rows, spacing, heights);
    MarkMeshChanged();
}

void MeshCollider::FillGrid(int32_t columns, int32_t rows, float spacing, const std::vector<float>& heights) {
    vertices.clear();
    indices.clear();
    if (columns < 1 || rows < 1) return;
    const int32_t stride = columns + 1;
    for (int32_t r = 0; r <= rows; ++r)
        for (int32_t c = 0; c <= columns; ++c) {
            const size_t i = static_cast<size_t>(r * stride + c);
            const float h = i < heights.size() ? heights[i] : 0.0f;
            vertices.push_back({static_cast<float>(c) * spacing, h, static_cast<float>(r) * spacing});
        }
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t a = r * stride + c, b = a + 1, d = a + stride, e = d + 1;
            // Wound so that the faces point up in our left-handed world.
            indices.insert(indices.end(), {a, d, b, b, d, e});
        }
}

void MeshCollider::MarkMeshChanged() {
    ++revision_;
    RebuildShape();
}

Collider::ShapeKey MeshCollider::Key() const {
    return {static_cast<float>(revision_), static_cast<float>(vertices.size()),
            static_cast<float>(indices.size()), 0};
}

std::unique_ptr<btCollisionShape> MeshCollider::CreateShape(Vector3 scale) const {
    const size_t triangles = indices.size() / 3;
    if (triangles == 0 || vertices.empty()) return nullptr;
    std::vector<btScalar> v;
    v.reserve(vertices.size() * 3);
    for (const Vector3& p : vertices) {
        v.push_back(p.x * scale.x);
        v.push_back(p.y * scale.y);
        v.push_back(p.z * scale.z);
    }
    std::vector<int> idx;
    idx.reserve(triangles * 3);
    const auto count = static_cast<int32_t>(vertices.size());
    for (size_t t = 0; t < triangles * 3; ++t) idx.push_back(std::clamp(indices[t], 0, count - 1));
    if (const auto corners = FlatRectangle(v, idx)) {
        // Triangles have no collision margin in Bullet; neither has the polygon standing in for them.
        auto shape =
            std::make_unique<btConvexHullShape>(&(*corners)[0][0], 4, static_cast<int>(sizeof(btVector3)));
        shape->setMargin(0);
        shape->setUserIndex(physics_detail::kFlatPolygonShape);
        return shape;
    }
    return std::make_unique<OwnedMeshShape>(std::move(v), std::move(idx));
}

}  // namespace engine
