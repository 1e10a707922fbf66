// The crowd's navmesh table answers every search exactly as Detour's own does, bit for bit: corners,
// surface moves, rays, heights and local walls, over many seeded positions on real navmeshes (one with
// obstacles and a ramp, one with a second level over the ground).
#include <gtest/gtest.h>

#include <DetourLocalBoundary.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_mesh_builder.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_portals.h"
#include "engine/nav/nav_walkable.h"
#include "tests/engine/nav/nav_world.h"

namespace {

using engine::NavPortals;
using engine::Vector3;

bool SameBits(const float* a, const float* b, int n) {
    return std::memcmp(a, b, sizeof(float) * static_cast<size_t>(n)) == 0;
}

// A navmesh built from shapes on a headless engine, with a query and a table of it.
struct World {
    std::unique_ptr<engine::Engine> engine;
    engine::NavMeshHandle mesh;
    engine::NavMeshQueryHandle query;
    dtQueryFilter filter;
    NavPortals portals;

    explicit World(bool secondLevel) {
        engine::EngineConfig config;
        config.headless = true;
        engine = std::make_unique<engine::Engine>(config);
        engine::Engine& e = *engine;
        navtest::AddGround(e);
        navtest::AddWall(e);
        navtest::AddShape(e, "Block", engine::NavShape::Box, {-10, 1, 8}, {4, 2, 3}, false);
        navtest::AddShape(e, "Pillar", engine::NavShape::Cylinder, {9, 1, -9}, {1.5f, 2, 0}, false);
        // A ramp: a tilted walkable box, so detail heights are not all the same.
        engine::GameObject* ramp =
            navtest::AddShape(e, "Ramp", engine::NavShape::Box, {10, 0, 10}, {6, 1, 8}, true);
        ramp->transform().SetRotation(engine::Quaternion::Euler(12, 0, 0));
        // A grove of posts: many small polygons, more within a search than Detour's small node pool holds.
        for (int i = 0; i < 7; ++i)
            for (int k = 0; k < 7; ++k)
                navtest::AddShape(e, "Post", engine::NavShape::Cylinder,
                                  {-18.0f + 2.2f * i, 1, 2.0f + 2.2f * k}, {0.3f, 2, 0}, false);
        if (secondLevel) navtest::AddShape(e, "Deck", engine::NavShape::Box, {-8, 3, -8}, {8, 0.5f, 8}, true);

        engine::NavGeometry geometry;
        for (const engine::NavWalkable* source : e.FindObjectsOfType<engine::NavWalkable>())
            engine::AppendSourceGeometry(*source, true, geometry);
        for (const engine::NavObstacle* source : e.FindObjectsOfType<engine::NavObstacle>())
            engine::AppendSourceGeometry(*source, false, geometry);
        engine::NavMeshBuildStats stats;
        mesh = engine::BuildNavMesh(geometry, engine::NavMeshBuildSettings{}, stats);
        filter.setIncludeFlags(engine::kNavWalkableFlag);
        if (!mesh) return;
        query.reset(dtAllocNavMeshQuery());
        if (dtStatusFailed(query->init(mesh.get(), 2048))) query.reset();
        if (query) portals.Build(*mesh, *query, filter);
    }

    // A navmesh point near (x, z), or 0.
    dtPolyRef Nearest(float x, float z, float* at) const {
        const float p[3] = {x, 1, z};
        const float extents[3] = {2, 4, 2};
        dtPolyRef ref = 0;
        query->findNearestPoly(p, extents, &filter, &ref, at);
        return ref;
    }
};

class NavPortalsTest : public ::testing::TestWithParam<bool> {};

// Corridors planned between seeded points, then the searches the crowd makes on them, each compared
// with Detour's answer for the same input.
TEST_P(NavPortalsTest, EverySearchMatchesDetour) {
    World w(GetParam());
    ASSERT_TRUE(w.mesh && w.query);
    EXPECT_EQ(w.portals.singleLevel(), !GetParam());

    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-19, 19);
    std::uniform_real_distribution<float> step(-1.5f, 1.5f);
    dtPathCorridor corridor;
    ASSERT_TRUE(corridor.init(256));
    int corners = 0, moves = 0, rays = 0, heights = 0, walls = 0, multiPoly = 0;
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        float start[3], end[3];
        const dtPolyRef startRef = w.Nearest(coord(rng), coord(rng), start);
        const dtPolyRef endRef = w.Nearest(coord(rng), coord(rng), end);
        if (!startRef || !endRef) continue;
        dtPolyRef path[256];
        int count = 0;
        w.query->findPath(startRef, endRef, start, end, &w.filter, path, &count, 255);
        if (count <= 0) continue;
        corridor.reset(startRef, start);
        corridor.setCorridor(end, path, count);
        if (count > 1) ++multiPoly;

        // Corners, a few and many.
        for (const int maxCorners : {1, 4, 64}) {
            float va[64 * 3], vb[64 * 3];
            unsigned char fa[64], fb[64];
            dtPolyRef pa[64], pb[64];
            NavPortals::EndCache cache;
            const int na = w.portals.FindCorners(corridor, va, fa, pa, maxCorners, &cache);
            const int nb = corridor.findCorners(vb, fb, pb, maxCorners, w.query.get(), &w.filter);
            ASSERT_EQ(na, nb) << maxCorners;
            EXPECT_TRUE(SameBits(va, vb, 3 * na));
            EXPECT_EQ(std::memcmp(fa, fb, static_cast<size_t>(na)), 0);
            EXPECT_EQ(std::memcmp(pa, pb, sizeof(dtPolyRef) * static_cast<size_t>(na)), 0);
            // The remembered end point gives the same corners again.
            EXPECT_EQ(w.portals.FindCorners(corridor, va, fa, pa, maxCorners, &cache), nb);
            EXPECT_TRUE(SameBits(va, vb, 3 * nb));
            ++corners;
        }

        // A step across the surface, sometimes into a wall or off the mesh, now and then one long enough
        // to fill the search's node pool.
        const float reach = trial % 11 == 0 ? 15.0f : trial % 7 == 0 ? 6.0f : 1.0f;
        const float to[3] = {start[0] + step(rng) * reach, start[1], start[2] + step(rng) * reach};
        {
            float ra[3], rb[3];
            dtPolyRef visA[16], visB[16];
            int nA = 0, nB = 0;
            ASSERT_TRUE(w.portals.MoveAlongSurface(startRef, start, to, ra, visA, &nA, 16));
            w.query->moveAlongSurface(startRef, start, to, &w.filter, rb, visB, &nB, 16);
            ASSERT_EQ(nA, nB);
            EXPECT_TRUE(SameBits(ra, rb, 3));
            EXPECT_EQ(std::memcmp(visA, visB, sizeof(dtPolyRef) * static_cast<size_t>(nA)), 0);
            ++moves;

            // The height where the move ended, over its polygon.
            float ha = -100, hb = -100;
            const int found = nB > 0 ? w.portals.PolyHeight(visB[nB - 1], rb, &ha) : -1;
            if (found >= 0) {
                const bool over = dtStatusSucceed(w.query->getPolyHeight(visB[nB - 1], rb, &hb));
                EXPECT_EQ(found == 1, over);
                EXPECT_TRUE(SameBits(&ha, &hb, 1));
                ++heights;
            }
        }

        // A ray towards the far end, as the visibility shortcut casts it.
        {
            float ta = 0, tb = 0, normal[3];
            dtPolyRef resA[32], resB[32];
            int nA = 0, nB = 0;
            ASSERT_TRUE(w.portals.Raycast(startRef, start, end, &ta, resA, &nA, 32));
            w.query->raycast(startRef, start, end, &w.filter, &tb, normal, resB, &nB, 32);
            ASSERT_EQ(nA, nB);
            EXPECT_TRUE(SameBits(&ta, &tb, 1));
            EXPECT_EQ(std::memcmp(resA, resB, sizeof(dtPolyRef) * static_cast<size_t>(nA)), 0);
            ++rays;
        }

        // The walls within an agent's query range (the widest one meets more polygons than the search's
        // node pool holds).
        for (const float range : {1.0f, 6.0f, 12.0f, 30.0f}) {
            NavPortals::LocalWalls mine;
            dtLocalBoundary theirs;
            w.portals.UpdateWalls(startRef, start, range, *w.query, w.filter, mine);
            theirs.update(startRef, start, range, w.query.get(), &w.filter);
            ASSERT_EQ(mine.count, theirs.getSegmentCount()) << range;
            EXPECT_TRUE(SameBits(mine.center, theirs.getCenter(), 3));
            for (int k = 0; k < mine.count; ++k)
                EXPECT_TRUE(SameBits(mine.segments[k].s, theirs.getSegment(k), 6));
            ++walls;
        }
    }
    // The seeds reach every search many times, over corridors of many polygons.
    EXPECT_GT(multiPoly, 150);
    EXPECT_GT(corners, 600);
    EXPECT_GT(moves, 200);
    EXPECT_GT(heights, 150);
    EXPECT_GT(rays, 200);
    EXPECT_GT(walls, 800);
}

INSTANTIATE_TEST_SUITE_P(Levels, NavPortalsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "TwoLevels" : "OneLevel");
                         });

// Polygons the table does not hold are left to Detour, never answered wrongly.
TEST(NavPortalsStandalone, UnknownPolygonsAreLeftToDetour) {
    World w(false);
    ASSERT_TRUE(w.mesh && w.query);
    float at[3];
    const dtPolyRef ref = w.Nearest(0, 10, at);
    ASSERT_NE(ref, 0u);
    unsigned int salt = 0, it = 0, ip = 0;
    w.mesh->decodePolyId(ref, salt, it, ip);
    const dtPolyRef bogus = w.mesh->encodePolyId(salt ^ 1u, it, ip);  // a stale reference
    dtPathCorridor corridor;
    ASSERT_TRUE(corridor.init(8));
    corridor.reset(bogus, at);
    float verts[12];
    unsigned char flags[4];
    dtPolyRef polys[4];
    EXPECT_EQ(w.portals.FindCorners(corridor, verts, flags, polys, 4), -1);
    float result[3], t = 0, h = 0;
    dtPolyRef visited[4];
    int n = 0;
    EXPECT_FALSE(w.portals.MoveAlongSurface(bogus, at, at, result, visited, &n, 4));
    EXPECT_FALSE(w.portals.Raycast(bogus, at, at, &t, visited, &n, 4));
    EXPECT_EQ(w.portals.PolyHeight(bogus, at, &h), -1);
}

}  // namespace
