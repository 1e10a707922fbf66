// Mesh bounds and the flat-shading triangle builder.
#include "engine/graphics/mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

Bounds Mesh::ComputeBounds() const {
    if (vertices.empty()) return {};
    Bounds b{vertices.front().position, vertices.front().position};
    for (const auto& v : vertices) {
        b.min = {std::min(b.min.x, v.position.x), std::min(b.min.y, v.position.y),
                 std::min(b.min.z, v.position.z)};
        b.max = {std::max(b.max.x, v.position.x), std::max(b.max.y, v.position.y),
                 std::max(b.max.z, v.position.z)};
    }
    return b;
}

bool Mesh::HasTranslucentVertices() const {
    return std::any_of(vertices.begin(), vertices.end(),
                       [](const MeshVertex& v) { return v.color.a < 1.0f; });
}

void MeshBuilder::Triangle(Vector3 a, Vector3 b, Vector3 c, Color color) {
    Triangle(a, b, c, color, color, color);
}

void MeshBuilder::Triangle(Vector3 a, Vector3 b, Vector3 c, Color ca, Color cb, Color cc) {
    const Vector3 cross = Vector3::Cross(b - a, c - a);
    if (cross.SqrMagnitude() < 1e-14f) return;
    const Vector3 n = cross / cross.Magnitude();
    const auto base = static_cast<uint32_t>(mesh_.vertices.size());
    // Projected along the main axis of the normal, turned per face so that a face seen from outside shows
    // u to the right and v up (the top and bottom faces with v along +Z and -Z).
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    const auto uv = [&](Vector3 p) -> Vector2 {
        if (ax >= ay && ax >= az) return {n.x > 0 ? p.z : -p.z, p.y};
        if (ay >= az) return {p.x, n.y > 0 ? p.z : -p.z};
        return {n.z > 0 ? -p.x : p.x, p.y};
    };
    mesh_.vertices.push_back({a, n, ca, uv(a)});
    mesh_.vertices.push_back({b, n, cb, uv(b)});
    mesh_.vertices.push_back({c, n, cc, uv(c)});
    mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2});
}

void MeshBuilder::Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color color) {
    Triangle(a, b, c, color);
    Triangle(a, c, d, color);
}

}  // namespace engine
