// The Recast pipeline: rasterise, filter, clear obstacle footprints, erode, partition, polygonise, detail.
#include "engine/nav/nav_mesh_builder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <spdlog/spdlog.h>

#include "engine/nav/nav_geometry.h"

namespace engine {

// Turns triangles and blocker footprints into a single-tile Detour navmesh, using the settings
// listed here. BuildNavMesh converts world-unit settings to cells, rasterises into a heightfield,
// clears what an agent cannot stand on, then derives regions, contours, polygons and a detail
// mesh, later stages reading the results of earlier ones. RecastPtr frees the intermediates on
// whichever return is taken, and LogContext passes Recast's messages to the log. The finished tile
// data goes to Detour, which owns it once init succeeds.
void NavMeshBuildSettings::Fields(FieldVisitor& v) {
    v("agentRadius", agentRadius);
    v("agentHeight", agentHeight);
    v("agentMaxClimb", agentMaxClimb);
    v("agentMaxSlope", agentMaxSlope);
    v("cellSize", cellSize);
    v("cellHeight", cellHeight);
    v("regionMinSize", regionMinSize);
    v("regionMergeSize", regionMergeSize);
    v("edgeMaxLength", edgeMaxLength);
    v("edgeMaxError", edgeMaxError);
    v("detailSampleDistance", detailSampleDistance);
    v("detailSampleMaxError", detailSampleMaxError);
    v("partition", partition);
    v("maxGridCells", maxGridCells);
}

namespace {

// Routes Recast's own messages to the log; timers stay off.
class LogContext final : public rcContext {
  public:
    // rcContext's argument switches logging and timers on together, so the timers are turned off
    // again.
    LogContext() : rcContext(true) { enableTimer(false); }

  protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // The clamp keeps a negative length from turning into a huge size_t.
        const std::string_view text(msg, static_cast<size_t>(std::max(len, 0)));
        // Recast's warnings are mostly notes on buffers it grew.
        if (category == RC_LOG_ERROR) {
            spdlog::error("Navmesh build: {}", text);
        } else if (category == RC_LOG_WARNING) {
            spdlog::debug("Navmesh build: {}", text);
        }
    }
};

// One deleter with an overload per Recast type, since each type has its own free function.
struct RecastDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, RecastDeleter>;

// Detour's polygons have a fixed number of vertex slots, and it rejects a mesh built with more.
constexpr int kVertsPerPoly = DT_VERTS_PER_POLYGON;

}  // namespace

NavMeshHandle BuildNavMesh(const NavGeometry& geometry, const NavMeshBuildSettings& s,
                           NavMeshBuildStats& stats) {
    const auto started = std::chrono::steady_clock::now();
    stats = {};
    // Every return below passes through here, so the time is recorded for failed builds as well.
    const auto finish = [&](NavMeshHandle mesh) {
        stats.milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        return mesh;
    };
    const int vertexCount = static_cast<int>(geometry.vertices.size() / 3);
    const int triangleCount = static_cast<int>(geometry.TriangleCount());
    stats.triangles = triangleCount;
    // Also true for an empty list, so the bounds below are not computed without a vertex.
    if (std::none_of(geometry.areas.begin(), geometry.areas.end(),
                     [](unsigned char a) { return a != NavGeometry::kBlockedArea; })) {
        spdlog::info("Navmesh: the scene marks nothing walkable");
        return finish(nullptr);
    }
    // The cell sizes are divisors below. An agent radius of 0 is accepted and means no erosion.
    if (s.cellSize <= 0 || s.cellHeight <= 0 || s.agentHeight <= 0 || s.agentRadius < 0) {
        spdlog::error("Navmesh: cell size, cell height and agent height must be positive");
        return finish(nullptr);
    }

    LogContext ctx;
    rcConfig cfg{};
    rcCalcBounds(geometry.vertices.data(), vertexCount, cfg.bmin, cfg.bmax);
    cfg.cs = s.cellSize;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    const double cells = static_cast<double>(cfg.width) * cfg.height;
    // A limit of 0 or less switches this off. The cell count falls with the square of the cell
    // size, hence the root: 8000 x 8000 cells against a limit of 16 million is 4 times too many,
    // so a cell size of 0.25 becomes 0.5 and the grid 4000 x 4000.
    if (s.maxGridCells > 0 && cells > static_cast<double>(s.maxGridCells)) {
        cfg.cs = static_cast<float>(cfg.cs * std::sqrt(cells / static_cast<double>(s.maxGridCells)));
        rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
        spdlog::warn("Navmesh: the scene spans {:.0f} cells; cell size grows to {:.3f}", cells, cfg.cs);
    }
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so rounding errs towards a stricter agent.
    // The defaults give 20 cells of height, 4 of climb and 2 of radius. These conversions must
    // follow the growth above, because they divide by the final cell size.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = s.edgeMaxError;
    // Recast wants areas in cells, so the per-side sizes are squared: 8 becomes 64 and 20 becomes
    // 400.
    cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    cfg.maxVertsPerPoly = kVertsPerPoly;
    // A distance of 0 turns off height sampling inside polygons. The defaults sample every 1.5
    // units and allow an error of 0.1.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    stats.gridWidth = cfg.width;
    stats.gridHeight = cfg.height;
    stats.cellSize = cfg.cs;

    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return finish(nullptr);
    // Walkable sources lose their steep faces (a box's sides and bottom); obstacles stay blocked.
    std::vector<unsigned char> areas = geometry.areas;
    // Works on a copy, as the geometry is const. The test looks at the upward part of each normal,
    // so faces pointing down are cleared too, which is why the winding of the triangles matters.
    rcClearUnwalkableTriangles(&ctx, cfg.walkableSlopeAngle, geometry.vertices.data(), vertexCount,
                               geometry.triangles.data(), triangleCount, areas.data());
    if (!rcRasterizeTriangles(&ctx, geometry.vertices.data(), vertexCount, geometry.triangles.data(),
                              areas.data(), triangleCount, *solid, cfg.walkableClimb))
        return finish(nullptr);
    // This filter can make a blocked span walkable when it lies within climbing height of walkable
    // ground, so it must run before the ledge filter, which then judges the result. Low obstacles
    // that it opens up are closed again by the footprints below.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return finish(nullptr);
    // The compact heightfield replaces the solid one, whose memory is released before the later
    // stages allocate theirs.
    solid.reset();
    // Before erosion, so that agents keep their radius away from the cleared footprints too.
    for (const NavBlocker& blocker : geometry.blockers)
        rcMarkConvexPolyArea(&ctx, blocker.outline.data(), static_cast<int>(blocker.outline.size() / 3),
                             blocker.minY - cfg.ch, blocker.maxY + cfg.ch, RC_NULL_AREA, *chf);
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return finish(nullptr);
    // Watershed grows its regions from the distance field, which therefore has to be built first;
    // the monotone sweep does without it. The border size is 0 in both, as there are no
    // neighbouring tiles.
    if (s.partition == NavPartition::Watershed) {
        if (!rcBuildDistanceField(&ctx, *chf) ||
            !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
            return finish(nullptr);
    } else if (!rcBuildRegionsMonotone(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        return finish(nullptr);
    }

    RecastPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return finish(nullptr);
    RecastPtr<rcPolyMesh> poly(rcAllocPolyMesh());
    if (!poly || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly)) return finish(nullptr);
    RecastPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!detail ||
        !rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
        return finish(nullptr);
    if (poly->npolys == 0) {
        spdlog::warn("Navmesh: no walkable area is left after filtering and erosion");
        return finish(nullptr);
    }
    // Polygons store 16-bit vertex indices, with 0xffff reserved as the empty marker.
    if (poly->nverts >= 0xffff) {
        spdlog::error("Navmesh: {} vertices exceed one tile's limit; raise the cell size", poly->nverts);
        return finish(nullptr);
    }
    // Recast leaves the flags for the caller to fill. Queries include polygons by
    // kNavWalkableFlag, so without this step they would find nothing.
    for (int i = 0; i < poly->npolys; ++i)
        poly->flags[i] = poly->areas[i] != RC_NULL_AREA ? kNavWalkableFlag : 0;
    // Rasterising rounds a surface's top up to the next cell boundary (a surface on a boundary gains a
    // whole cell). Lowering the mesh by half a cell centres that error: the mesh lies within half a
    // cell height of the true surface.
    const float lowering = 0.5f * cfg.ch;
    for (int i = 0; i < detail->nverts; ++i) detail->verts[i * 3 + 1] -= lowering;

    dtNavMeshCreateParams params{};
    params.verts = poly->verts;
    params.vertCount = poly->nverts;
    params.polys = poly->polys;
    params.polyAreas = poly->areas;
    params.polyFlags = poly->flags;
    params.polyCount = poly->npolys;
    params.nvp = poly->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // Detour takes these three in world units, unlike the cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, poly->bmin);
    rcVcopy(params.bmax, poly->bmax);
    // The polygon vertices are cell counts from bmin, so lowering the origin moves them by the
    // same distance as the detail vertices, which are in world units and were shifted one by one.
    params.bmin[1] -= lowering;
    params.bmax[1] -= lowering;
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
        spdlog::error("Navmesh: Detour rejected the polygon mesh");
        return finish(nullptr);
    }
    NavMeshHandle mesh(dtAllocNavMesh());
    // DT_TILE_FREE_DATA hands the buffer to the mesh when init succeeds; on failure it still
    // belongs to this function and is freed here.
    if (!mesh || dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        spdlog::error("Navmesh: Detour could not take the tile");
        return finish(nullptr);
    }
    // Filled in only on success, so a failed build reports 0 polygons and vertices.
    stats.polygons = poly->npolys;
    stats.vertices = poly->nverts;
    return finish(std::move(mesh));
}

}  // namespace engine
