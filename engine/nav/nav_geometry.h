// World-space triangles and blocking footprints gathered from navmesh sources, ready for Recast.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class NavShapeSource;

// The ground outline of a blocking shape (convex, x/y/z per corner) and the heights it spans.
struct NavBlocker {
    std::vector<float> outline;
    float minY = 0;
    float maxY = 0;
};

struct NavGeometry {
    // Recast's area ids: 0 is "not walkable", 63 its walkable ground.
    static constexpr unsigned char kBlockedArea = 0;
    static constexpr unsigned char kWalkableArea = 63;

    std::vector<float> vertices;       // x, y, z per vertex
    std::vector<int> triangles;        // three vertex indices per triangle
    std::vector<unsigned char> areas;  // per triangle: kWalkableArea, or kBlockedArea for obstacles
    std::vector<NavBlocker> blockers;

    size_t TriangleCount() const { return areas.size(); }
};

// Appends the source's triangles in world space; obstacles (walkable false) also add their footprint.
void AppendSourceGeometry(const NavShapeSource& source, bool walkable, NavGeometry& geometry);

}  // namespace engine
