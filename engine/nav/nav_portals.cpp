// The crowd's view of its navmesh. Everything here is read from Detour once (portals through
// getPortalPoints, walls through getPolyWallSegments), so the searches that run on it see the same
// numbers Detour's would; they repeat Detour's steps in Detour's order and precision, which is what
// keeps the crowd's moves bit for bit what they were with Detour's own searches.
#include "engine/nav/nav_portals.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <numeric>

#include <DetourCommon.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

namespace engine {

namespace {

// As dtLocalBoundary and getPolyWallSegments size them.
constexpr int kMaxSegmentsPerPoly = DT_VERTS_PER_POLYGON * 3;
// Size of the local arrays in UpdateWalls. Both the table's own search and Detour's fallback write
// into them, so neither may return more polygons than this.
constexpr int kMaxLocalPolys = 16;
// As findLocalNeighbourhood sizes its search: a queue of 48, and the query's small node pool of 64
// (a polygon met once the pool is full is passed over, as there).
constexpr int kMaxStack = 48;
constexpr int kTinyNodes = 64;
// moveAlongSurface's list of neighbours across one edge.
constexpr uint32_t kMaxEdgeNeighbours = 8;

}  // namespace

// Flattens the mesh into contiguous arrays in which each polygon names its links, edges, walls and
// detail triangles by a first index and usually a count. The filter's answers are stored along
// with the geometry, so polygon flags or filter flags changed afterwards are not seen by the
// table. Returns false when the mesh has no polygons.
bool NavPortals::Build(const dtNavMesh& mesh, const dtNavMeshQuery& query, const dtQueryFilter& filter) {
    mesh_ = &mesh;
    tiles_.clear();
    polys_.clear();
    links_.clear();
    verts_.clear();
    walls_.clear();
    singleLevel_ = false;

    const int maxTiles = mesh.getMaxTiles();
    // One entry per tile index, empty tiles included, so a tile number can index the array
    // directly.
    tiles_.resize(static_cast<size_t>(maxTiles));
    for (int t = 0; t < maxTiles; ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        if (!tile || !tile->header) continue;
        Tile& entry = tiles_[static_cast<size_t>(t)];
        // Detour changes a tile's salt when the tile is removed, so this value ties the stored
        // polygons to the tile they were read from.
        entry.salt = tile->salt;
        entry.firstPoly = static_cast<uint32_t>(polys_.size());
        entry.polyCount = static_cast<uint32_t>(tile->header->polyCount);
        const dtPolyRef base = mesh.getPolyRefBase(tile);
        for (int ip = 0; ip < tile->header->polyCount; ++ip) {
            const dtPoly& p = tile->polys[ip];
            Poly entryPoly{};
            // The polygon index occupies the low bits of a Detour reference, so it can be or-ed
            // into the tile's base.
            entryPoly.ref = base | static_cast<dtPolyRef>(ip);
            entryPoly.firstVert = static_cast<uint32_t>(verts_.size() / 3);
            entryPoly.vertCount = p.vertCount;
            // The box starts inside out so that the first vertex sets both ends. Index 0 is x and
            // index 1 is z; height is left out because the box only serves the overlap sweep in
            // x-z.
            entryPoly.bmin[0] = entryPoly.bmin[1] = FLT_MAX;
            entryPoly.bmax[0] = entryPoly.bmax[1] = -FLT_MAX;
            for (int k = 0; k < p.vertCount; ++k) {
                const float* v = &tile->verts[p.verts[k] * 3];
                verts_.insert(verts_.end(), v, v + 3);
                entryPoly.bmin[0] = std::min(entryPoly.bmin[0], v[0]);
                entryPoly.bmin[1] = std::min(entryPoly.bmin[1], v[2]);
                entryPoly.bmax[0] = std::max(entryPoly.bmax[0], v[0]);
                entryPoly.bmax[1] = std::max(entryPoly.bmax[1], v[2]);
            }
            entryPoly.firstLink = static_cast<uint32_t>(links_.size());
            for (unsigned int k = p.firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
                Link link{};
                link.to = tile->links[k].ref;
                // The neighbour may lie in a tile this loop has not reached yet, so its slot is
                // looked up after all polygons are stored.
                link.toPoly = -1;
                if (link.to) {
                    const dtMeshTile* toTile = nullptr;
                    const dtPoly* toPoly = nullptr;
                    // The checked lookup is used here: a reference that no longer resolves makes
                    // the link invalid, and the short-circuit below then keeps toPoly from being
                    // read.
                    link.valid = dtStatusSucceed(mesh.getTileAndPolyByRef(link.to, &toTile, &toPoly));
                    // Off-mesh connections are never walked into by the local searches, and their portals
                    // are points: the table leaves them to Detour.
                    link.valid = link.valid && toPoly->getType() == DT_POLYTYPE_GROUND &&
                                 p.getType() == DT_POLYTYPE_GROUND;
                    if (link.valid) {
                        // Detour's getPortalPoints: the first link to the neighbour names the shared edge,
                        // clamped to the link's extent at a tile border.
                        const dtLink* first = nullptr;
                        // This search cannot come back empty, because link k itself matches. If
                        // several links lead to the same neighbour, all of them get the portal of
                        // the first one.
                        for (unsigned int f = p.firstLink; f != DT_NULL_LINK; f = tile->links[f].next) {
                            if (tile->links[f].ref == link.to) {
                                first = &tile->links[f];
                                break;
                            }
                        }
                        const float* v0 = &tile->verts[p.verts[first->edge] * 3];
                        // The modulo closes the polygon: with 5 vertices, edge 4 runs from vertex
                        // 4 back to vertex 0.
                        const float* v1 =
                            &tile->verts[p.verts[(first->edge + 1) % static_cast<int>(p.vertCount)] * 3];
                        dtVcopy(link.left, v0);
                        dtVcopy(link.right, v1);
                        // Side 0xff marks a link inside the tile, which spans its whole edge. At a
                        // border, bmin and bmax are positions along the edge in steps of 1/255: 51
                        // and 204 put the portal between 0.2 and 0.8 of the way from v0 to v1.
                        if (first->side != 0xff && (first->bmin != 0 || first->bmax != 255)) {
                            const float s = 1.0f / 255.0f;
                            dtVlerp(link.left, v0, v1, first->bmin * s);
                            dtVlerp(link.right, v0, v1, first->bmax * s);
                        }
                        // dtQueryFilter::passFilter (inline in Detour, so not linkable).
                        link.passes = (toPoly->flags & filter.getIncludeFlags()) != 0 &&
                                      (toPoly->flags & filter.getExcludeFlags()) == 0;
                    }
                }
                // Unusable links are stored too. LocalNeighbourhood spends a pool node on them
                // before it rejects them, so dropping them here would change which polygons still
                // fit in the pool.
                links_.push_back(link);
            }
            entryPoly.linkCount = static_cast<uint32_t>(links_.size()) - entryPoly.firstLink;

            // moveAlongSurface's neighbours per edge: a tile border edge has links of its own (at most
            // eight counted), an inner edge names its neighbour.
            entryPoly.firstEdge = static_cast<uint32_t>(edges_.size());
            // With 4 vertices the pairs (j, i) are (3,0), (0,1), (1,2), (2,3), so entry i
            // describes the edge that ends at vertex i, while j is the edge number Detour uses in
            // neis and in its links. edges_ and rayEdges_ both receive one entry per vertex, which
            // lets firstEdge serve as the start in either array.
            for (int i = 0, j = p.vertCount - 1; i < p.vertCount; j = i++) {
                (void)i;
                Edge edge{static_cast<uint32_t>(edgeNeighbours_.size()), 0};
                // The lookup is unchecked, so the reference must come from the mesh itself. Both
                // uses below pass either a non-zero link or an inner neighbour of the same tile.
                const auto passes = [&](dtPolyRef ref) {
                    const dtMeshTile* neiTile = nullptr;
                    const dtPoly* neiPoly = nullptr;
                    mesh.getTileAndPolyByRefUnsafe(ref, &neiTile, &neiPoly);
                    return (neiPoly->flags & filter.getIncludeFlags()) != 0 &&
                           (neiPoly->flags & filter.getExcludeFlags()) == 0;
                };
                if (p.neis[j] & DT_EXT_LINK) {
                    for (unsigned int k = p.firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
                        const dtLink& link = tile->links[k];
                        // The limit is tested after the filter, so an excluded link does not take
                        // one of the places.
                        if (link.edge == j && link.ref != 0 && passes(link.ref) &&
                            edge.count < kMaxEdgeNeighbours) {
                            edgeNeighbours_.push_back({link.ref, -1});
                            ++edge.count;
                        }
                    }
                } else if (p.neis[j]) {
                    // neis holds the neighbour's index plus one, since 0 means a solid edge: a
                    // value of 3 is polygon 2 of this tile.
                    const dtPolyRef ref = base | static_cast<dtPolyRef>(p.neis[j] - 1);
                    if (passes(ref)) {
                        edgeNeighbours_.push_back({ref, -1});
                        ++edge.count;
                    }
                }
                // Edges are stored in the order the search walks them: (last, first), (first, second), ...
                edges_.push_back(edge);
            }

            // raycast: the first link on each edge that leads on (links at a tile border that cover only
            // part of the edge are left to Detour, which checks where the ray crosses).
            for (int e = 0; e < p.vertCount; ++e) {
                // An edge starts out as a wall, with no next polygon, and stays one if no link on
                // it can be passed. Here entry e is the edge that starts at vertex e, unlike the
                // edges_ entries above; that is the numbering dtIntersectSegmentPoly2D reports to
                // Raycast.
                RayEdge ray{0, -1, false};
                for (unsigned int k = p.firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
                    const dtLink& link = tile->links[k];
                    if (static_cast<int>(link.edge) != e) continue;
                    const dtMeshTile* nextTile = nullptr;
                    const dtPoly* nextPoly = nullptr;
                    mesh.getTileAndPolyByRefUnsafe(link.ref, &nextTile, &nextPoly);
                    if (nextPoly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
                    if ((nextPoly->flags & filter.getIncludeFlags()) == 0 ||
                        (nextPoly->flags & filter.getExcludeFlags()) != 0)
                        continue;
                    if (link.side == 0xff || (link.bmin == 0 && link.bmax == 255)) {
                        ray.next = link.ref;
                    } else {
                        ray.partial = true;
                    }
                    break;
                }
                rayEdges_.push_back(ray);
            }

            entryPoly.ground = p.getType() == DT_POLYTYPE_GROUND;
            // Counted in triangles: each one takes nine floats, three corners of x, y and z.
            entryPoly.firstTri = static_cast<uint32_t>(detailTris_.size() / 9);
            if (entryPoly.ground && tile->detailMeshes) {
                const dtPolyDetail& pd = tile->detailMeshes[ip];
                for (int j = 0; j < pd.triCount; ++j) {
                    // Each detail triangle is four bytes, three vertex indices and a flag byte,
                    // hence the stride of 4.
                    const unsigned char* tri =
                        &tile->detailTris[(pd.triBase + static_cast<unsigned int>(j)) * 4];
                    for (int k = 0; k < 3; ++k) {
                        // An index below vertCount names one of the polygon's own corners, a
                        // higher one an extra detail vertex. With 5 corners, index 7 is the detail
                        // vertex at vertBase + 2.
                        const float* v = tri[k] < p.vertCount
                                             ? &tile->verts[p.verts[tri[k]] * 3]
                                             : &tile->detailVerts[(pd.vertBase + (tri[k] - p.vertCount)) * 3];
                        detailTris_.insert(detailTris_.end(), v, v + 3);
                    }
                }
                entryPoly.triCount = pd.triCount;
            }

            // Counted in wall segments of six floats, the two end points.
            entryPoly.firstWall = static_cast<uint32_t>(walls_.size() / 6);
            float segs[kMaxSegmentsPerPoly * 6];
            int nsegs = 0;
            // With no array for segment references, Detour returns only the solid parts of the
            // edges, leaving out those that lead to a passable neighbour.
            query.getPolyWallSegments(entryPoly.ref, &filter, segs, nullptr, &nsegs, kMaxSegmentsPerPoly);
            walls_.insert(walls_.end(), segs, segs + nsegs * 6);
            entryPoly.wallCount = static_cast<uint32_t>(nsegs);
            // No polygon of a tile is skipped, so polygon ip ends up at firstPoly + ip.
            polys_.push_back(entryPoly);
        }
    }
    if (polys_.empty()) return false;
    // Every polygon now has its place, so the references collected above can be turned into slots.
    // A neighbour that has none keeps a negative slot, which the searches check.
    for (EdgeNeighbour& nei : edgeNeighbours_) nei.slot = SlotOf(nei.ref);
    for (RayEdge& ray : rayEdges_) {
        if (ray.next) ray.slot = SlotOf(ray.next);
        // An edge whose neighbour is not in the table is treated like a partly covered one:
        // Raycast gives up there instead of reporting a wall.
        ray.partial = ray.partial || (ray.next && ray.slot < 0);
    }
    for (Link& link : links_) {
        if (link.to) link.toPoly = SlotOf(link.to);
        // After this a valid link has a usable slot, which LocalNeighbourhood and FindCorners rely
        // on when they step through toPoly.
        link.valid = link.valid && link.toPoly >= 0;
    }

    // One level: no two polygons overlap in x-z (Detour's own overlap test, the one its local
    // neighbourhood search makes). Pairs are swept along x.
    std::vector<uint32_t> order(polys_.size());
    std::iota(order.begin(), order.end(), 0u);
    // Ordering by the low x end is what allows the inner loop to stop early.
    std::sort(order.begin(), order.end(),
              [this](uint32_t a, uint32_t b) { return polys_[a].bmin[0] < polys_[b].bmin[0]; });
    singleLevel_ = true;
    for (size_t a = 0; a < order.size() && singleLevel_; ++a) {
        const Poly& pa = polys_[order[a]];
        for (size_t b = a + 1; b < order.size(); ++b) {
            const Poly& pb = polys_[order[b]];
            // Later polygons start at least as far along x, so none of them can reach pa either.
            // If pa spans x 2 to 5 and pb starts at 6, the scan for pa is over.
            if (pb.bmin[0] > pa.bmax[0]) break;
            // The order says nothing about z, so a miss here rules out this pair only.
            if (pb.bmin[1] > pa.bmax[1] || pb.bmax[1] < pa.bmin[1]) continue;
            // Neighbours that merely share an edge do not count as overlapping, because Detour's
            // test allows a small tolerance.
            if (dtOverlapPolyPoly2D(verts(pa), static_cast<int>(pa.vertCount), verts(pb),
                                    static_cast<int>(pb.vertCount))) {
                // One overlapping pair is enough: UpdateWalls then uses Detour's neighbourhood
                // search for the whole mesh, as LocalNeighbourhood does not test polygons against
                // each other.
                singleLevel_ = false;
                break;
            }
        }
    }
    return true;
}

// A position inside the polygon in x-z is returned as it is, with its own height. Otherwise the
// result is the nearest point on the outline, with the height interpolated along that edge; of
// equally near edges the first wins.
void NavPortals::ClosestPointOnBoundary(const Poly& p, const float* pos, float* closest) const {
    float edged[DT_VERTS_PER_POLYGON];
    float edget[DT_VERTS_PER_POLYGON];
    const float* v = verts(p);
    const int nv = static_cast<int>(p.vertCount);
    if (dtDistancePtPolyEdgesSqr(pos, v, nv, edged, edget)) {
        dtVcopy(closest, pos);
        return;
    }
    float dmin = edged[0];
    int imin = 0;
    for (int i = 1; i < nv; ++i) {
        if (edged[i] < dmin) {
            dmin = edged[i];
            imin = i;
        }
    }
    dtVlerp(closest, &v[imin * 3], &v[((imin + 1) % nv) * 3], edget[imin]);
}

// Detour's findStraightPath without area crossings, then findCorners' pruning. Every test and every
// copy is Detour's; only where a portal comes from differs.
int NavPortals::FindCorners(const dtPathCorridor& corridor, float* cornerVerts, unsigned char* cornerFlags,
                            dtPolyRef* cornerPolys, int maxCorners, EndCache* end) const {
    // Returns the number of corners, or -1 when the table cannot answer because a polygon has no
    // slot or a portal is missing. The output arrays may already be partly written by then, so
    // their contents mean nothing after -1.
    const dtPolyRef* path = corridor.getPath();
    const int pathSize = corridor.getPathCount();
    const float* startPos = corridor.getPos();
    const float* endPos = corridor.getTarget();
    if (pathSize <= 0 || maxCorners <= 0 || !path[0]) return -1;
    const int firstSlot = SlotOf(path[0]);
    const int lastSlot = SlotOf(path[pathSize - 1]);
    if (firstSlot < 0 || lastSlot < 0) return -1;

    float closestStartPos[3], closestEndPos[3];
    ClosestPointOnBoundary(poly(firstSlot), startPos, closestStartPos);
    // The end point depends only on the last polygon and the target, so it is reused while both
    // stay the same. The target is compared byte by byte; a mismatch costs no more than computing
    // the point again.
    if (end && end->last == path[pathSize - 1] &&
        std::memcmp(end->target, endPos, sizeof(end->target)) == 0) {
        dtVcopy(closestEndPos, end->closest);
    } else {
        ClosestPointOnBoundary(poly(lastSlot), endPos, closestEndPos);
        if (end) {
            end->last = path[pathSize - 1];
            std::memcpy(end->target, endPos, sizeof(end->target));
            dtVcopy(end->closest, closestEndPos);
        }
    }

    int count = 0;
    // Detour's appendVertex: false once the path is full or has reached its end.
    const auto append = [&](const float* pos, unsigned char flags, dtPolyRef ref) {
        // A corner on top of the previous one replaces its flags and polygon instead of adding a
        // point. If the goal coincides with the start, the single corner thus changes from a start
        // to an end.
        if (count > 0 && dtVequal(&cornerVerts[(count - 1) * 3], pos)) {
            cornerFlags[count - 1] = flags;
            cornerPolys[count - 1] = ref;
            return true;
        }
        dtVcopy(&cornerVerts[count * 3], pos);
        cornerFlags[count] = flags;
        cornerPolys[count] = ref;
        ++count;
        return count < maxCorners && flags != DT_STRAIGHTPATH_END;
    };

    bool more = append(closestStartPos, DT_STRAIGHTPATH_START, path[0]);
    if (more && pathSize > 1) {
        float portalApex[3], portalLeft[3], portalRight[3];
        dtVcopy(portalApex, closestStartPos);
        dtVcopy(portalLeft, portalApex);
        dtVcopy(portalRight, portalApex);
        // These indices remember at which portal the apex and each side of the funnel were set, so
        // that the walk can go back there after a turn.
        int apexIndex = 0, leftIndex = 0, rightIndex = 0;
        dtPolyRef leftPolyRef = path[0], rightPolyRef = path[0];
        // Every portal the table gives is between ground polygons, so no vertex is an off-mesh one.
        int slot = firstSlot;
        // The funnel walk: step i takes the portal from path[i] to path[i + 1], and the last step
        // takes the goal as a portal of zero width. For a path of 3 polygons, steps 0 and 1 use
        // portals and step 2 the goal.
        for (int i = 0; i < pathSize && more; ++i) {
            const float* left;
            const float* right;
            const Link* portal = nullptr;
            if (i + 1 < pathSize) {
                portal = Portal(poly(slot), path[i + 1]);
                if (!portal) return -1;
                left = portal->left;
                right = portal->right;
                // If starting really close the portal, advance.
                if (i == 0) {
                    float t;
                    if (dtDistancePtSegSqr2D(portalApex, left, right, t) < dtSqr(0.001f)) {
                        // The continue skips the advance at the end of the loop, so the slot has
                        // to move on here.
                        slot = portal->toPoly;
                        continue;
                    }
                }
            } else {
                left = closestEndPos;
                right = closestEndPos;
            }

            // Right vertex.
            if (dtTriArea2D(portalApex, portalRight, right) <= 0.0f) {
                // The new right point does not widen the funnel. It is accepted if the right side
                // still sits on the apex or if the point has not crossed the left side; otherwise
                // the path has to bend around the left point.
                if (dtVequal(portalApex, portalRight) || dtTriArea2D(portalApex, portalLeft, right) > 0.0f) {
                    dtVcopy(portalRight, right);
                    // The polygon entered through this portal. At the goal it is 0, which later
                    // makes the append of that point carry the end flag.
                    rightPolyRef = (i + 1 < pathSize) ? path[i + 1] : 0;
                    rightIndex = i;
                } else {
                    dtVcopy(portalApex, portalLeft);
                    apexIndex = leftIndex;
                    // The left point becomes a corner and the new apex, and both sides collapse
                    // onto it so that the funnel opens afresh.
                    more = append(portalApex, leftPolyRef ? 0 : DT_STRAIGHTPATH_END, leftPolyRef);
                    dtVcopy(portalLeft, portalApex);
                    dtVcopy(portalRight, portalApex);
                    leftIndex = apexIndex;
                    rightIndex = apexIndex;
                    // Restart from the apex: the next portal is the one after it.
                    i = apexIndex;
                    // The slot must be that of the polygon before the next portal. With apexIndex
                    // 2 the loop resumes at i = 3 and asks for the portal from path[3] to path[4],
                    // so the slot is that of path[3].
                    if (i + 1 < pathSize && (slot = SlotOf(path[i + 1])) < 0) return -1;
                    continue;
                }
            }

            // Left vertex.
            if (dtTriArea2D(portalApex, portalLeft, left) >= 0.0f) {
                // The mirror image of the right side, with the signs of both area tests reversed:
                // a left point that crosses the right side makes the right point the corner.
                if (dtVequal(portalApex, portalLeft) || dtTriArea2D(portalApex, portalRight, left) < 0.0f) {
                    dtVcopy(portalLeft, left);
                    leftPolyRef = (i + 1 < pathSize) ? path[i + 1] : 0;
                    leftIndex = i;
                } else {
                    dtVcopy(portalApex, portalRight);
                    apexIndex = rightIndex;
                    more = append(portalApex, rightPolyRef ? 0 : DT_STRAIGHTPATH_END, rightPolyRef);
                    dtVcopy(portalLeft, portalApex);
                    dtVcopy(portalRight, portalApex);
                    leftIndex = apexIndex;
                    rightIndex = apexIndex;
                    i = apexIndex;
                    if (i + 1 < pathSize && (slot = SlotOf(path[i + 1])) < 0) return -1;
                    continue;
                }
            }
            if (portal) slot = portal->toPoly;
        }
    }
    // Skipped when the corner array is full or the goal has already been appended, so a truncated
    // result has no end flag.
    if (more) append(closestEndPos, DT_STRAIGHTPATH_END, 0);

    // findCorners: corners within 1 cm of the position are left out (no off-mesh ones can occur).
    static constexpr float kMinTargetDist = 0.01f;
    // The number of leading corners to drop. If all of them are that close to the position the
    // function returns 0, which is a valid answer, unlike -1.
    int skip = 0;
    while (skip < count && dtVdist2DSqr(&cornerVerts[skip * 3], startPos) <= dtSqr(kMinTargetDist)) ++skip;
    if (skip > 0) {
        count -= skip;
        // The ranges can overlap, so memmove is needed, and the three arrays must shift by the
        // same number of corners to stay matched. With 4 corners and a skip of 1, corners 1 to 3
        // move to 0 to 2.
        std::memmove(cornerFlags, cornerFlags + skip, sizeof(unsigned char) * static_cast<size_t>(count));
        std::memmove(cornerPolys, cornerPolys + skip, sizeof(dtPolyRef) * static_cast<size_t>(count));
        std::memmove(cornerVerts, cornerVerts + skip * 3, sizeof(float) * 3 * static_cast<size_t>(count));
    }
    return count;
}

// Collects the polygons around the start by walking breadth first through portals that touch the
// circle. It makes no overlap test between polygons, so it may be used only while singleLevel_
// holds. The result array needs room for kMaxLocalPolys entries; -1 means the start has no slot.
int NavPortals::LocalNeighbourhood(dtPolyRef startRef, const float* centerPos, float radius,
                                   dtPolyRef* result) const {
    dtPolyRef nodeRef[kTinyNodes];
    bool closed[kTinyNodes];
    int nodeCount = 0;
    const auto node = [&](dtPolyRef ref) {
        for (int i = 0; i < nodeCount; ++i)
            if (nodeRef[i] == ref) return i;
        if (nodeCount >= kTinyNodes) return -1;
        nodeRef[nodeCount] = ref;
        closed[nodeCount] = false;
        return nodeCount++;
    };
    int stack[kMaxStack];  // polygon slots, first in first out
    int nstack = 0;
    const int startSlot = SlotOf(startRef);
    if (startSlot < 0) return -1;
    closed[node(startRef)] = true;
    stack[nstack++] = startSlot;
    const float radiusSqr = dtSqr(radius);
    int n = 0;
    result[n++] = startRef;
    while (nstack) {
        const Poly& cur = poly(stack[0]);
        // The queue is taken from the front, so polygons fewer steps away come first and are the
        // ones kept when the result fills up.
        for (int i = 0; i < nstack - 1; ++i) stack[i] = stack[i + 1];
        --nstack;
        const Link* l = links(cur);
        for (uint32_t k = 0; k < cur.linkCount; ++k) {
            const Link& link = l[k];
            if (!link.to) continue;
            // The node is claimed before the link is checked, so rejected neighbours use up the
            // pool as well. Moving this below the checks would change the result on crowded spots.
            const int nodeIndex = node(link.to);
            if (nodeIndex < 0 || closed[nodeIndex]) continue;
            // Off-mesh connections (never valid here) are skipped, as polygons the filter excludes.
            if (!link.valid || !link.passes) continue;
            // If the circle is not touching the next polygon, skip it.
            const Link* portal = Portal(cur, link.to);
            float tseg;
            if (dtDistancePtSegSqr2D(centerPos, portal->left, portal->right, tseg) > radiusSqr) continue;
            // Closed only once the distance test has passed: a polygon rejected through one portal
            // can still be reached through another.
            closed[nodeIndex] = true;
            // The two limits are independent. A polygon beyond the result's size is still queued,
            // and one that finds the queue full is still listed but not expanded.
            if (n < kMaxLocalPolys) result[n++] = link.to;
            if (nstack < kMaxStack) stack[nstack++] = link.toPoly;
        }
    }
    return n;
}

void NavPortals::LocalWalls::Add(float dist, const float* s) {
    // dtLocalBoundary::addSegment: sorted by distance, the farthest falling off a full list.
    Segment* seg = nullptr;
    if (!count) {
        seg = &segments[0];
    } else if (dist >= segments[count - 1].d) {
        // The list is sorted, so a wall at least as far as the last one has no place in a full
        // list.
        if (count >= kMaxSegments) return;
        seg = &segments[count];
    } else {
        int i;
        for (i = 0; i < count; ++i)
            if (dist <= segments[i].d) break;
        const int tgt = i + 1;
        // Entries from i on move up by one. With three entries, room for a fourth and i = 1,
        // entries 1 and 2 move to 2 and 3. In a full list the second term is the smaller, so the
        // last entry is overwritten or dropped instead of running past the end.
        const int n = std::min(count - i, kMaxSegments - tgt);
        if (n > 0) std::memmove(&segments[tgt], &segments[i], sizeof(Segment) * static_cast<size_t>(n));
        seg = &segments[i];
    }
    seg->d = dist;
    std::memcpy(seg->s, s, sizeof(float) * 6);
    if (count < kMaxSegments) ++count;
}

void NavPortals::UpdateWalls(dtPolyRef ref, const float* pos, float range, const dtNavMeshQuery& query,
                             const dtQueryFilter& filter, LocalWalls& walls) const {
    if (!ref) {
        walls.Reset();
        return;
    }
    dtVcopy(walls.center, pos);
    dtPolyRef locals[kMaxLocalPolys];
    int nlocals = singleLevel_ ? LocalNeighbourhood(ref, pos, range, locals) : -1;
    // Reached either on a mesh with overlapping levels or when the start polygon has no slot;
    // Detour then does the search.
    if (nlocals < 0) {
        nlocals = 0;
        query.findLocalNeighbourhood(ref, pos, range, &filter, locals, nullptr, &nlocals, kMaxLocalPolys);
    }
    walls.count = 0;
    for (int j = 0; j < nlocals; ++j) {
        const int slot = SlotOf(locals[j]);
        float segs[kMaxSegmentsPerPoly * 6];
        const float* s = segs;
        int nsegs = 0;
        // Stored walls are read in place. A polygon Detour found that the table does not hold has
        // its walls queried into the local array.
        if (slot >= 0) {
            s = this->walls(poly(slot));
            nsegs = static_cast<int>(poly(slot).wallCount);
        } else {
            query.getPolyWallSegments(locals[j], &filter, segs, nullptr, &nsegs, kMaxSegmentsPerPoly);
        }
        for (int k = 0; k < nsegs; ++k) {
            const float* seg = &s[k * 6];
            float tseg;
            const float distSqr = dtDistancePtSegSqr2D(pos, seg, seg + 3, tseg);
            // Distances stay squared throughout, also in the sorted list, so they are compared
            // with the squared range: a range of 3 admits values up to 9.
            if (distSqr > dtSqr(range)) continue;
            walls.Add(distSqr, seg);
        }
    }
}

bool NavPortals::MoveAlongSurface(dtPolyRef startRef, const float* startPos, const float* endPos,
                                  float* resultPos, dtPolyRef* visited, int* visitedCount,
                                  int maxVisited) const {
    *visitedCount = 0;
    // False means the table cannot answer, here or at a neighbour without a slot further down. In
    // that case resultPos is left untouched and visitedCount is 0.
    const int startSlot = SlotOf(startRef);
    if (startSlot < 0 || maxVisited <= 0 || !dtVisfinite(startPos) || !dtVisfinite(endPos)) return false;
    // The query's small node pool: a node per polygon met, its parent, and whether it is closed.
    struct Node {
        dtPolyRef ref;
        int slot;
        int parent;
        bool closed;
    };
    Node nodes[kTinyNodes];
    int nodeCount = 0;
    const auto node = [&](dtPolyRef ref, int slot) {
        for (int i = 0; i < nodeCount; ++i)
            if (nodes[i].ref == ref) return i;
        if (nodeCount >= kTinyNodes) return -1;
        nodes[nodeCount] = {ref, slot, -1, false};
        return nodeCount++;
    };
    int stack[kMaxStack];  // node indices, first in first out
    int nstack = 0;
    const int startNode = node(startRef, startSlot);
    nodes[startNode].closed = true;
    stack[nstack++] = startNode;

    float bestPos[3];
    float bestDist = FLT_MAX;
    int bestNode = -1;
    dtVcopy(bestPos, startPos);
    // Search constraints.
    float searchPos[3];
    // Only edges touching this circle are crossed: its centre is halfway between start and end,
    // its radius half their distance plus a small margin. A move of length 2 searches within 1.001
    // of the midpoint.
    dtVlerp(searchPos, startPos, endPos, 0.5f);
    const float searchRadSqr = dtSqr(dtVdist(startPos, endPos) / 2.0f + 0.001f);

    while (nstack) {
        const int cur = stack[0];
        for (int i = 0; i < nstack - 1; ++i) stack[i] = stack[i + 1];
        --nstack;
        const Poly& p = poly(nodes[cur].slot);
        const float* verts = this->verts(p);
        const int nverts = static_cast<int>(p.vertCount);
        // If target is inside the poly, stop search.
        if (dtPointInPolygon(endPos, verts, nverts)) {
            // The end point is copied with the height it came with; it is not placed on the
            // surface here.
            bestNode = cur;
            dtVcopy(bestPos, endPos);
            break;
        }
        // Find wall edges and find nearest point inside the walls.
        for (int i = 0, j = nverts - 1; i < nverts; j = i++) {
            // Entry i belongs to the edge from vertex j to vertex i, the order in which Build
            // stored it, so this loop and Build's must keep the same walk.
            const Edge& edge = edges_[p.firstEdge + static_cast<uint32_t>(i)];
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            // No passable neighbour makes the edge a wall. The point nearest the requested end
            // over all walls met so far is where the move stops if the end is never reached.
            if (!edge.count) {
                float tseg;
                const float distSqr = dtDistancePtSegSqr2D(endPos, vj, vi, tseg);
                if (distSqr < bestDist) {
                    dtVlerp(bestPos, vj, vi, tseg);
                    bestDist = distSqr;
                    bestNode = cur;
                }
                continue;
            }
            for (uint32_t k = 0; k < edge.count; ++k) {
                const EdgeNeighbour& nei = edgeNeighbours_[edge.first + k];
                // Treating this edge as a wall would stop the move wrongly, so the whole search is
                // abandoned.
                if (nei.slot < 0) return false;
                const int n = node(nei.ref, nei.slot);
                if (n < 0 || nodes[n].closed) continue;
                // Skip the link if it is too far from search constraint.
                float tseg;
                if (dtDistancePtSegSqr2D(searchPos, vj, vi, tseg) > searchRadSqr) continue;
                // A neighbour is closed only if it is actually queued, so one turned away by a
                // full queue can be tried again from another edge.
                if (nstack < kMaxStack) {
                    nodes[n].parent = cur;
                    nodes[n].closed = true;
                    stack[nstack++] = n;
                }
            }
        }
    }

    int count = 0;
    // Without a best node the result stays at the start position and no polygons are reported, yet
    // the call still succeeds.
    if (bestNode >= 0) {
        // The polygons from the start to the best one.
        int chain[kTinyNodes];
        int length = 0;
        // Parents lead from the best node back to the start, whose parent is -1, so the list is
        // read out in reverse: a chain of nodes 7, 4, 0 is reported as 0, 4, 7. If it exceeds
        // maxVisited, the end nearest the start is kept.
        for (int n = bestNode; n >= 0; n = nodes[n].parent) chain[length++] = n;
        for (int k = length - 1; k >= 0 && count < maxVisited; --k) visited[count++] = nodes[chain[k]].ref;
    }
    dtVcopy(resultPos, bestPos);
    *visitedCount = count;
    return true;
}

// Returns 1 with the height written, 0 when the position is outside the polygon in x-z, and -1
// when the table cannot tell. The height is written only for 1.
int NavPortals::PolyHeight(dtPolyRef ref, const float* pos, float* height) const {
    const int slot = SlotOf(ref);
    if (slot < 0 || !dtVisfinite2D(pos)) return -1;
    const Poly& p = poly(slot);
    if (!p.ground || !p.triCount) return -1;
    if (!dtPointInPolygon(pos, verts(p), static_cast<int>(p.vertCount))) return 0;
    const float* tri = &detailTris_[p.firstTri * 9];
    for (uint32_t j = 0; j < p.triCount; ++j, tri += 9) {
        float h;
        if (dtClosestHeightPointTriangle(pos, tri, tri + 3, tri + 6, h)) {
            *height = h;
            return 1;
        }
    }
    // Inside the outline but matched by no detail triangle, so this is reported as undecided
    // instead of as outside.
    return -1;
}

// Follows the ray from polygon to polygon through the edge where it leaves each one. On success t
// is the fraction of the ray travelled before a wall, or FLT_MAX when the end is reached. False
// means the table cannot decide, and t and pathCount are then 0.
bool NavPortals::Raycast(dtPolyRef startRef, const float* startPos, const float* endPos, float* t,
                         dtPolyRef* path, int* pathCount, int maxPath) const {
    *t = 0;
    *pathCount = 0;
    int slot = SlotOf(startRef);
    if (slot < 0 || !dtVisfinite(startPos) || !dtVisfinite(endPos) || maxPath <= 0) return false;
    float hitT = 0;
    int n = 0;
    dtPolyRef curRef = startRef;
    bool full = false;
    while (curRef) {
        const Poly& p = poly(slot);
        float tmin, tmax;
        int segMin, segMax;
        if (!dtIntersectSegmentPoly2D(startPos, endPos, verts(p), static_cast<int>(p.vertCount), tmin, tmax,
                                      segMin, segMax))
            break;  // could not hit the polygon: the old t stands
        if (tmax > hitT) hitT = tmax;
        if (n < maxPath)
            path[n++] = curRef;
        else
            full = true;
        // Ray end is completely inside the polygon.
        if (segMax == -1) {
            hitT = FLT_MAX;
            break;
        }
        // segMax is the number of the exit edge, counted by its starting vertex as Build filled
        // rayEdges_.
        const RayEdge& ray = rayEdges_[p.firstEdge + static_cast<uint32_t>(segMax)];
        if (ray.partial) return false;
        if (!ray.next) break;  // a wall
        curRef = ray.next;
        slot = ray.slot;
        // The check comes after hitT was updated, so t may cover one polygon more than the path
        // lists: with maxPath 2, the third polygon still counts towards t but is not recorded.
        if (full) break;
    }
    *t = hitT;
    *pathCount = n;
    return true;
}

}  // namespace engine
