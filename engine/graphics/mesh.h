// Triangle meshes as the renderer draws them: flat-shaded vertices with per-vertex colour, alpha and
// texture coordinates.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

namespace engine {

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    Color color;  // multiplied with the material colour; alpha below 1 needs a transparent material
    Vector2 uv;   // texture coordinate of the material's main texture (repeats outside 0..1)
};

struct Bounds {
    Vector3 min;
    Vector3 max;
    Vector3 Center() const { return (min + max) * 0.5f; }
    Vector3 Size() const { return max - min; }
};

// Triangles are wound so that Cross(b - a, c - a) points out of the surface: in the left-handed world
// they appear clockwise to a camera that faces them.
struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle

    size_t TriangleCount() const { return indices.size() / 3; }
    // The box around every vertex; empty meshes give a zero box at the origin.
    Bounds ComputeBounds() const;
    bool HasTranslucentVertices() const;
};

// Appends flat-shaded triangles: every triangle gets its own three vertices and its face normal, and
// texture coordinates projected along the face's main axis (one repeat a metre): the coordinates of
// the two other axes, so a box shows the texture once per metre on every face.
class MeshBuilder {
  public:
    explicit MeshBuilder(Mesh& mesh) : mesh_(mesh) {}
    // a, b, c wound as Mesh describes; degenerate triangles are skipped.
    void Triangle(Vector3 a, Vector3 b, Vector3 c, Color color = Color::White());
    // A quad a-b-c-d in winding order, split along a-c.
    void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color color = Color::White());
    // A triangle with a colour per corner.
    void Triangle(Vector3 a, Vector3 b, Vector3 c, Color ca, Color cb, Color cc);

  private:
    Mesh& mesh_;
};

}  // namespace engine
