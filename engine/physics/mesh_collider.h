// A static collider made of triangles (ground, terrain, walls).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/collider.h"

namespace engine {

// Always static, even under a rigidbody (it then follows its transform without adding to the body).
class MeshCollider : public Collider {
    ENGINE_COMPONENT(MeshCollider)
  public:
    std::vector<Vector3> vertices;  // local positions
    std::vector<int32_t> indices;   // three per triangle

    void VisitFields(FieldVisitor& v) override {
        Collider::VisitFields(v);
        v("vertices", vertices);
        v("indices", indices);
    }

    // A flat rectangle of sizeX by sizeZ centred on the origin at local height 0, split into cells.
    void SetPlane(float sizeX, float sizeZ, int32_t cellsX = 1, int32_t cellsZ = 1);
    // A height field: (columns + 1) x (rows + 1) heights row by row along +Z, spaced `spacing` apart,
    // with the first sample at the local origin.
    void SetHeightField(int32_t columns, int32_t rows, float spacing, const std::vector<float>& heights);
    // Call after changing vertices or indices by hand: the world rebuilds the shape at once.
    void MarkMeshChanged();

    ShapeKey Key() const override;
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const override;
    bool IsStaticOnly() const override { return true; }

  private:
    void FillGrid(int32_t columns, int32_t rows, float spacing, const std::vector<float>& heights);
    uint32_t revision_ = 0;
};

}  // namespace engine
