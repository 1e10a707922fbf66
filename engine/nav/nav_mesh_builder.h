// Turns gathered navigation geometry into a Detour navmesh with Recast (one tile for the whole scene).
#pragma once

#include <cstdint>

#include "engine/core/fields.h"
#include "engine/nav/detour_handles.h"

namespace engine {

struct NavGeometry;

// How Recast splits the walkable area into regions before making polygons.
enum class NavPartition : int32_t {
    Watershed,  // the best polygons (fewer long thin ones); the slowest
    Monotone,   // faster builds, with long thin polygons on open ground
};

// World units unless noted; the defaults suit a human-size agent. The agent values shape the mesh
// itself: it keeps `agentRadius` away from walls and obstacles, leaves out spaces lower than
// `agentHeight`, steps up ledges up to `agentMaxClimb` and walks slopes up to `agentMaxSlope`.
struct NavMeshBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f;  // degrees
    float cellSize = 0.25f;       // horizontal voxel size; half the agent radius keeps corners tight
    float cellHeight = 0.1f;      // the mesh lies within half of this of the true ground height
    float regionMinSize = 8;      // cells per side: smaller walkable islands are dropped
    float regionMergeSize = 20;   // cells per side: smaller regions merge into neighbours
    float edgeMaxLength = 12;
    float edgeMaxError = 1.3f;       // cells
    float detailSampleDistance = 6;  // cells
    float detailSampleMaxError = 1;  // cell heights
    NavPartition partition = NavPartition::Watershed;
    // Past this many cells the cell size grows, so a huge scene still builds in bounded memory and time.
    int64_t maxGridCells = 16'000'000;

    void Fields(FieldVisitor& v);
};

struct NavMeshBuildStats {
    int polygons = 0;
    int vertices = 0;
    int triangles = 0;  // input triangles rasterised
    int gridWidth = 0;
    int gridHeight = 0;
    float cellSize = 0;  // as used, after any growth for maxGridCells
    double milliseconds = 0;
};

// Detour polygon flag of walkable polygons (queries include only these).
inline constexpr unsigned short kNavWalkableFlag = 1;

// Null (after logging why) when the geometry has nothing walkable or a build step fails.
NavMeshHandle BuildNavMesh(const NavGeometry& geometry, const NavMeshBuildSettings& settings,
                           NavMeshBuildStats& stats);

}  // namespace engine
