// What a crowd step reads of a navmesh that never changes, laid out for the step: every polygon's
// corners and the portals to its neighbours, worked out once when the crowd is made. The corner search
// (the funnel over a corridor's portals) and the local wall search run on it instead of looking each
// portal, polygon and link up through Detour's query again in every step.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include <DetourNavMesh.h>

class dtNavMeshQuery;
class dtPathCorridor;
class dtQueryFilter;

namespace engine {

class NavPortals {
  public:
    // False when the mesh has nothing to lay out. The mesh must outlive the table and never change.
    bool Build(const dtNavMesh& mesh, const dtNavMeshQuery& query, const dtQueryFilter& filter);

    // The corners of the corridor's straight path, at most maxCorners, exactly as
    // dtPathCorridor::findCorners finds them (Detour's string pulling, then the corners within 1 cm of
    // the position left out). -1 when the table cannot answer (a polygon it does not hold, or two that
    // do not touch): the caller then asks Detour.
    // `end` keeps the path end's point on the last polygon between calls: it only changes with the target
    // or the last polygon, and a new path changes both only now and then.
    struct EndCache {
        dtPolyRef last = 0;
        float target[3] = {};
        float closest[3] = {};
    };
    int FindCorners(const dtPathCorridor& corridor, float* cornerVerts, unsigned char* cornerFlags,
                    dtPolyRef* cornerPolys, int maxCorners, EndCache* end = nullptr) const;

    // The wall segments near an agent, nearest first: what dtLocalBoundary keeps.
    struct LocalWalls {
        static constexpr int kMaxSegments = 8;
        struct Segment {
            float s[6];  // from, to
            float d;     // squared distance from the centre
        };
        float center[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
        Segment segments[kMaxSegments] = {};
        int count = 0;
        void Reset() {
            center[0] = center[1] = center[2] = FLT_MAX;
            count = 0;
        }
        void Add(float dist, const float* s);
    };
    // dtLocalBoundary::update: the walls of the polygons around `ref` within `range` of pos, the nearest
    // eight within range. On one level the polygons around come from the table; otherwise, where
    // polygons may overlap, from Detour's search (which leaves out those under or over others).
    void UpdateWalls(dtPolyRef ref, const float* pos, float range, const dtNavMeshQuery& query,
                     const dtQueryFilter& filter, LocalWalls& walls) const;

    // Detour's moveAlongSurface (the search moveAlongSurface makes for dtPathCorridor::movePosition):
    // from startPos in startRef towards endPos, at most maxVisited polygons from the start. False when
    // the table cannot answer: the caller then asks Detour.
    bool MoveAlongSurface(dtPolyRef startRef, const float* startPos, const float* endPos, float* resultPos,
                          dtPolyRef* visited, int* visitedCount, int maxVisited) const;

    // Detour's getPolyHeight over the polygon holding `ref`: the height of the first detail triangle under
    // pos. 1 with *height set, 0 when pos is not over the polygon (height unchanged), -1 when the table
    // cannot answer (pos on a detail edge, which Detour settles by the nearest edge; or an unknown
    // polygon): the caller then asks Detour.
    int PolyHeight(dtPolyRef ref, const float* pos, float* height) const;

    // Detour's raycast (no costs, no hit normal) from startPos in startRef towards endPos: *t the
    // furthest edge crossing (FLT_MAX when endPos is reached), path the polygons crossed. False when the
    // table cannot answer (an edge shared with a neighbour only in part, or an unknown polygon): the
    // caller then asks Detour.
    bool Raycast(dtPolyRef startRef, const float* startPos, const float* endPos, float* t, dtPolyRef* path,
                 int* pathCount, int maxPath) const;

    // True when no two polygons overlap seen from above (one walkable level everywhere).
    bool singleLevel() const { return singleLevel_; }

    struct Link {
        dtPolyRef to;
        float left[3], right[3];  // the portal, as Detour's getPortalPoints gives it
        int32_t toPoly;           // the neighbour's slot
        bool passes;              // the neighbour passes the crowd's filter
        bool valid;               // Detour gives a portal for it
    };
    struct Poly {
        dtPolyRef ref;
        uint32_t firstLink, linkCount;  // links in Detour's order (the order its lookups see them)
        uint32_t firstVert, vertCount;  // corners in verts()
        uint32_t firstWall, wallCount;  // edges in walls() that have no neighbour passing the filter
        uint32_t firstEdge;             // vertCount edges in edges_: edge j runs from corner j - 1 to j
        uint32_t firstTri, triCount;    // detail triangles in detailTris_ (their corners, 9 floats each)
        bool ground;
        float bmin[2], bmax[2];  // x, z bounds
    };
    // The polygon's slot, or -1 when the table does not hold it.
    int SlotOf(dtPolyRef ref) const {
        unsigned int salt = 0, it = 0, ip = 0;
        mesh_->decodePolyId(ref, salt, it, ip);
        if (it >= tiles_.size()) return -1;
        const Tile& tile = tiles_[it];
        if (tile.salt != salt || ip >= tile.polyCount) return -1;
        return static_cast<int>(tile.firstPoly + ip);
    }
    const Poly& poly(int slot) const { return polys_[static_cast<size_t>(slot)]; }
    const Link* links(const Poly& p) const { return &links_[p.firstLink]; }
    const float* verts(const Poly& p) const { return &verts_[p.firstVert * 3]; }
    // Wall edges of a polygon: six floats each (from, to), as getPolyWallSegments gives them.
    const float* walls(const Poly& p) const { return &walls_[p.firstWall * 6]; }

  private:
    const Link* Portal(const Poly& from, dtPolyRef to) const {
        const Link* l = links(from);
        for (uint32_t i = 0; i < from.linkCount; ++i)
            if (l[i].to == to) return l[i].valid ? &l[i] : nullptr;
        return nullptr;
    }
    // Detour's findLocalNeighbourhood on a mesh of one level: its overlap test never finds an overlap
    // there (Build checked every pair), so it is not made. At most kMaxLocalPolys, as the boundary asks.
    int LocalNeighbourhood(dtPolyRef startRef, const float* centerPos, float radius, dtPolyRef* result) const;
    // Detour's closestPointOnPolyBoundary: the point itself when inside, else the nearest on an edge.
    void ClosestPointOnBoundary(const Poly& p, const float* pos, float* closest) const;

    // The neighbours across one edge that pass the filter, as moveAlongSurface lists them.
    struct Edge {
        uint32_t first, count;  // in edgeNeighbours_
    };
    struct EdgeNeighbour {
        dtPolyRef ref;
        int32_t slot;
    };

    // Where a ray leaving a polygon through edge k (from corner k to k + 1) goes on: the first link on the
    // edge into a ground polygon the filter passes.
    struct RayEdge {
        dtPolyRef next;  // 0: a wall
        int32_t slot;
        bool partial;  // a link covers only part of the edge: the table leaves the ray to Detour
    };

    struct Tile {
        unsigned int salt = 0;
        uint32_t firstPoly = 0, polyCount = 0;
    };
    const dtNavMesh* mesh_ = nullptr;
    std::vector<Tile> tiles_;
    std::vector<Poly> polys_;
    std::vector<Link> links_;
    std::vector<float> verts_;
    std::vector<float> walls_;
    std::vector<Edge> edges_;
    std::vector<float> detailTris_;
    std::vector<RayEdge> rayEdges_;  // per polygon from firstEdge, by edge
    std::vector<EdgeNeighbour> edgeNeighbours_;
    bool singleLevel_ = false;
};

}  // namespace engine
