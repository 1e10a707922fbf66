// Geometry a scene hands to the navmesh build: a shape placed by its object's world transform.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector.h"

namespace engine {

enum class NavShape : int32_t {
    Box,       // centred on the object; size = edge lengths
    Plane,     // centred on the object, facing local +Y; size.x by size.z
    Cylinder,  // centred on the object, axis along local Y; radius size.x, height size.y
    Mesh,      // local-space vertices and triangle indices (terrain, ramps)
};

// Shared by walkable surfaces and obstacles. Only active, enabled sources count, and only when the
// navmesh is built: moving or changing a source afterwards takes effect at the next NavMesh::Rebuild().
class NavShapeSource : public Component {
  public:
    NavShape shape = NavShape::Box;
    Vector3 size{1, 1, 1};
    // Mesh shape only. Front faces are clockwise seen from the front (the engine's left-handed winding).
    std::vector<Vector3> vertices;
    std::vector<int32_t> indices;

    void VisitFields(FieldVisitor& v) override;
    // OnEnable / OnDisable: tell a navmesh that has nothing walkable yet to build at its next use.
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
