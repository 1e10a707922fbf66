// Low-poly primitive generators (box, sphere, capsule, cylinder, cone, plane, terrain, water), centred on
// the origin with Y up, flat-shaded, and the shape description that names a generated mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/graphics/mesh.h"

namespace engine {

// Scene files write the number.
enum class MeshShape : int32_t {
    Box = 0,
    Sphere = 1,
    Capsule = 2,
    Cylinder = 3,
    Cone = 4,
    Plane = 5,
    Terrain = 6,
    Water = 7,
    None = 8,  // the renderer draws the mesh set from code, if any
};

// Parameters of a generated shape; equal parameters give the same mesh, so they key the renderer's cache.
struct ShapeParams {
    MeshShape shape = MeshShape::Box;
    Vector3 size{1, 1, 1};    // box: edges; plane, terrain, water: x and z extent
    float radius = 0.5f;      // sphere, capsule, cylinder, cone
    float height = 2.0f;      // capsule (caps included), cylinder, cone
    int32_t segments = 12;    // around the axis (sphere rings are half of it)
    int32_t cells = 16;       // grid cells along each side of plane, terrain and water
    float amplitude = 2.0f;   // terrain: highest hill; water: wave height
    float frequency = 0.08f;  // terrain: hills per metre
    int64_t seed = 1;         // terrain and water relief

    bool operator==(const ShapeParams&) const = default;
    // The same parameters with those the shape ignores reset, so that equal meshes compare equal.
    ShapeParams Canonical() const;
};

struct ShapeParamsHash {
    size_t operator()(const ShapeParams& p) const;
};

// A height band of a terrain: triangles whose mean height lies below `upTo` (0 bottom .. 1 top of the
// relief) take `color`.
struct HeightColor {
    float upTo;
    Color color;
};

struct TerrainDesc {
    float width = 40, depth = 40;
    int32_t cellsX = 32, cellsZ = 32;
    std::function<float(float x, float z)> height;  // metres at a point of the patch; null: flat
    float maxHeight = 1;                            // height the colour bands are measured against
    std::vector<HeightColor> bands;                 // empty: sand, grass, forest, rock
};

Mesh MakeBox(Vector3 size, Color color = Color::White());
Mesh MakeSphere(float radius, int segments = 12, Color color = Color::White());
Mesh MakeCapsule(float radius, float height, int segments = 12, Color color = Color::White());
Mesh MakeCylinder(float radius, float height, int segments = 12, Color color = Color::White());
Mesh MakeCone(float radius, float height, int segments = 12, Color color = Color::White());
// Facing up at y = 0.
Mesh MakePlane(float width, float depth, int cells = 1, Color color = Color::White());
// A plane whose vertex colour goes from `centre` to `edge` with the distance from the middle (fog,
// soft vignettes): alpha varies per vertex.
Mesh MakeFadedPlane(float width, float depth, int cells, Color centre, Color edge);
Mesh MakeTerrain(const TerrainDesc& desc);
// Rolling hills of seeded noise, between 0 and `amplitude` metres.
std::function<float(float, float)> NoiseHills(int64_t seed, float amplitude, float frequency);
// A slightly rippled, translucent blue sheet at y = 0 (vertex alpha below 1).
Mesh MakeWater(float width, float depth, int cells, float waveHeight, int64_t seed);
// The mesh a shape description names (an empty mesh for MeshShape::None).
Mesh BuildShape(const ShapeParams& params);

}  // namespace engine
