// Triangle meshes for static colliders, with plane and height-field helpers.
#include "engine/physics/mesh_collider.h"

#include <algorithm>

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
    return std::make_unique<OwnedMeshShape>(std::move(v), std::move(idx));
}

}  // namespace engine
