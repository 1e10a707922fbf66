// The navmesh: what the marked geometry makes walkable, position sampling, paths, rebuilds, scene loads.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/nav/register_nav.h"
#include "engine/scene/json_scene_loader.h"
#include "tests/engine/nav/nav_world.h"
#include "tests/support/test_support.h"

namespace {

using engine::Engine;
using engine::NavMesh;
using engine::NavMeshHit;
using engine::NavMeshPath;
using engine::NavMeshSystem;
using engine::NavPathStatus;
using engine::NavShape;
using engine::Vector3;
using navtest::AddGround;
using navtest::AddShape;
using navtest::AddWall;

TEST(NavMesh, SamplePositionFindsTheNearestWalkablePointWithinTheDistance) {
    Engine e;
    AddGround(e);
    AddWall(e);
    ASSERT_TRUE(NavMesh::Rebuild());

    struct Case {
        const char* what;
        Vector3 point;
        float maxDistance;
        bool hit;
        Vector3 position;  // expected when hit
        float distance;
    };
    // The ground ends at |x| = 20 and the wall's sides at |x| = 0.5; the mesh keeps 0.5 m from both.
    const Case cases[] = {
        {"on the mesh", {3, 0, 3}, 0.5f, true, {3, 0, 3}, 0},
        {"above the mesh", {3, 1, 3}, 2, true, {3, 0, 3}, 1},
        {"too far above", {3, 5, 3}, 2, false, {}, 0},
        {"beside the ground's edge", {21, 0, 0}, 2, true, {19.5f, 0, 0}, 1.5f},
        {"far beyond the edge", {30, 0, 0}, 2, false, {}, 0},
        {"inside the wall, short reach", {0, 0, 2}, 0.5f, false, {}, 0},
        {"inside the wall, long reach", {0.2f, 0, 2}, 1.5f, true, {1.0f, 0, 2}, 0.8f},
        {"negative distance", {3, 0, 3}, -1, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition(c.point, c.maxDistance, &hit), c.hit);
        EXPECT_EQ(hit.hit, c.hit);
        if (!c.hit) continue;
        // Recast works on a 0.25 m grid: edges land within a cell of where they are asked for.
        EXPECT_NEAR(hit.position.x, c.position.x, 0.3f);
        EXPECT_NEAR(hit.position.y, c.position.y, 0.06f);  // within half a cell height
        EXPECT_NEAR(hit.position.z, c.position.z, 0.3f);
        EXPECT_NEAR(hit.distance, Vector3::Distance(c.point, hit.position), 1e-4f);
        EXPECT_NEAR(hit.distance, c.distance, 0.3f);
        EXPECT_LE(hit.distance, c.maxDistance);
    }
}

TEST(NavMesh, NothingMarkedWalkableMeansNoMeshAndNoHits) {
    Engine e;
    AddWall(e);  // an obstacle alone walks nowhere
    EXPECT_FALSE(NavMesh::Rebuild());
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 100, &hit));
    NavMeshPath path;
    EXPECT_FALSE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, &path));
    EXPECT_EQ(path.status, NavPathStatus::Invalid);
    EXPECT_TRUE(path.corners.empty());
}

TEST(NavMesh, ObstacleFootprintsAreClearedUnlessAgentsFitUnderneath) {
    struct Case {
        const char* what;
        NavShape shape;
        Vector3 position, size;
        bool blocksCentre;
    };
    const Case cases[] = {
        {"tall box", NavShape::Box, {5, 1, 5}, {2, 2, 2}, true},
        {"plate flush with the ground", NavShape::Box, {5, 0.05f, 5}, {2, 0.1f, 2}, true},
        {"flat no-walk zone", NavShape::Plane, {5, 0.01f, 5}, {2, 1, 2}, true},
        {"cylinder", NavShape::Cylinder, {5, 1, 5}, {1, 2, 1}, true},
        {"box high above head height", NavShape::Box, {5, 3.5f, 5}, {2, 1, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        AddGround(e);
        AddShape(e, "Obstacle", c.shape, c.position, c.size, false);
        ASSERT_TRUE(NavMesh::Rebuild());
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition({5, 0, 5}, 0.3f, &hit), !c.blocksCentre);
        // Beside the obstacle the ground stays walkable.
        EXPECT_TRUE(NavMesh::SamplePosition({5, 0, 9}, 0.3f, &hit));
    }
}

TEST(NavMesh, WalkableShapesFollowTheirTransformAndSlope) {
    // Explicit triangles: a 6 x 6 m ramp rising along +z at the given angle, front faces clockwise from
    // above. Reversed triangles face down and walk nowhere.
    struct Case {
        const char* what;
        float degrees;
        bool reversed;
        bool walkable;
    };
    const Case cases[] = {
        {"gentle ramp", 20, false, true},
        {"steep ramp", 60, false, false},
        {"gentle ramp facing down", 20, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        engine::GameObject* ramp = AddShape(e, "Ramp", NavShape::Mesh, {10, 0, 0}, {}, true);
        auto* source = ramp->GetComponent<engine::NavWalkable>();
        const float rise = 6 * std::tan(c.degrees * engine::mathf::kDeg2Rad);
        source->vertices = {{-3, 0, -3}, {-3, rise, 3}, {3, rise, 3}, {3, 0, -3}};
        source->indices =
            c.reversed ? std::vector<int32_t>{0, 2, 1, 0, 3, 2} : std::vector<int32_t>{0, 1, 2, 0, 2, 3};
        EXPECT_EQ(NavMesh::Rebuild(), c.walkable);
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition({10, rise / 2, 0}, 0.5f, &hit), c.walkable);
    }

    // A plane turned 90 degrees about Y and scaled: 4 x 20 m becomes 40 x 4 m along x.
    Engine e;
    engine::GameObject* plane = AddShape(e, "Bridge", NavShape::Plane, {0, 2, 0}, {4, 1, 20}, true);
    plane->transform().SetEulerAngles({0, 90, 0});
    plane->transform().SetLocalScale({1, 1, 2});
    ASSERT_TRUE(NavMesh::Rebuild());
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({18, 2, 0}, 0.3f, &hit));
    EXPECT_NEAR(hit.position.y, 2, 0.06f);
    EXPECT_FALSE(NavMesh::SamplePosition({0, 2, 5}, 0.3f, &hit));
}

TEST(NavMesh, CalculatePathGoesAroundObstaclesAndReportsPartialPaths) {
    Engine e;
    AddGround(e);
    AddWall(e);
    // An enclosed yard: walkable ground inside a ring of walls nobody can cross.
    AddShape(e, "Yard", NavShape::Box, {0, -0.5f, 40}, {10, 1, 10}, true);

    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, &path));
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    ASSERT_GE(path.corners.size(), 3u);  // start, at least one turn around the wall's end, goal
    EXPECT_NEAR(path.corners.front().x, -5, 0.1f);
    EXPECT_NEAR(path.corners.back().x, 5, 0.1f);
    // Straight is 10 m; around an end of the wall (6 m away, plus the agent radius) is more than 2 x 8.5 m.
    EXPECT_GT(path.Length(), 16.0f);
    EXPECT_LT(path.Length(), 20.0f);
    for (const Vector3& corner : path.corners) EXPECT_FALSE(navtest::Wall{}.Contains(corner));

    // The yard is not connected to the ground: the path ends at the ground's nearest reachable point.
    ASSERT_TRUE(NavMesh::CalculatePath({0, 0, 10}, {0, 0, 37}, &path));
    EXPECT_EQ(path.status, NavPathStatus::Partial);
    EXPECT_LT(path.corners.back().z, navtest::kGroundHalf);

    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 100}, {5, 0, 0}, &path));
    EXPECT_EQ(path.status, NavPathStatus::Invalid);
}

TEST(NavMesh, ChangesAfterABuildWaitForRebuild) {
    Engine e;
    AddGround(e);
    ASSERT_TRUE(NavMesh::Rebuild());
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({0, 0, 0}, 0.3f, &hit));

    engine::GameObject* wall = AddWall(e);
    e.RunFrames(2);
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, 0.3f, &hit))
        << "an existing mesh is never rebuilt by itself";
    ASSERT_TRUE(NavMesh::Rebuild());
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 0.3f, &hit));

    wall->SetActive(false);
    ASSERT_TRUE(NavMesh::Rebuild());
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, 0.3f, &hit)) << "inactive sources take no part";
}

TEST(NavMesh, AHugeGridGrowsItsCellsToStayWithinTheCellBudget) {
    Engine e;
    AddGround(e);
    auto* surface = e.activeScene().CreateObject("Settings")->AddComponent<engine::NavMeshSurface>();
    surface->settings.maxGridCells = 10'000;  // the 40 m ground at 0.25 m would take 25 600
    auto& system = NavMeshSystem::Of(e);
    ASSERT_TRUE(system.Rebuild());
    EXPECT_GT(system.lastBuild().cellSize, 0.25f);
    EXPECT_LE(system.lastBuild().gridWidth * system.lastBuild().gridHeight, 10'500);
    NavMeshHit hit;
    EXPECT_TRUE(system.SamplePosition({10, 0, 10}, 0.3f, &hit));
}

TEST(NavMesh, AnEmptySceneBuildsOnceSomethingWalkableAppears) {
    Engine e;
    auto& system = NavMeshSystem::Of(e);
    e.ResetActiveScene("Empty");  // an empty scene load: nothing to build
    NavMeshHit hit;
    EXPECT_FALSE(system.SamplePosition({0, 0, 0}, 1, &hit));
    AddGround(e);
    e.RunFrames(1);
    EXPECT_TRUE(system.HasMesh());
    EXPECT_TRUE(system.SamplePosition({0, 0, 0}, 0.3f, &hit));
}

TEST(NavMesh, SceneLoadBuildsWithTheSceneSurfaceSettings) {
    engine::RegisterNavComponents();
    tavrin::test::TempDir assets;
    std::filesystem::create_directories(assets / "scenes");
    std::ofstream(assets / "scenes/build.json") << R"({ "scenes": ["Island"] })";
    std::ofstream(assets / "scenes/Island.json") << R"({
      "name": "Island",
      "objects": [
        { "name": "Settings", "components": [ { "type": "NavMeshSurface", "fields": { "agentRadius": 1.5 } } ] },
        { "name": "Ground", "position": [0, -0.5, 0],
          "components": [ { "type": "NavWalkable", "fields": { "shape": 0, "size": [40, 1, 40] } } ] },
        { "name": "Rock", "position": [0, 1, 0],
          "components": [ { "type": "NavObstacle", "fields": { "shape": 2, "size": [1, 2, 1] } } ] },
        { "name": "Walker", "position": [-10, 0, 0],
          "components": [ { "type": "NavAgent", "fields": { "speed": 5, "stoppingDistance": 0.5 } } ] }
      ]
    })";
    Engine e;
    e.SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(assets.Path()));
    // A persistent agent from before the load: nowhere to stand until the island is built.
    engine::NavAgent* keeper = navtest::AddAgent(e, {-10, 0, 5}, "Keeper");
    e.DontDestroyOnLoad(&keeper->gameObject());
    EXPECT_FALSE(keeper->isOnNavMesh());
    std::string error;
    ASSERT_TRUE(e.LoadSceneNow("Island", &error)) << error;
    EXPECT_TRUE(keeper->isOnNavMesh());

    auto* system = e.GetSystem<NavMeshSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->HasMesh());
    EXPECT_FLOAT_EQ(system->settings().agentRadius, 1.5f);
    NavMeshHit hit;
    // The rock's radius is 1 m: with 1.5 m of clearance nothing within 2.5 m of its axis is walkable.
    EXPECT_FALSE(system->SamplePosition({2.0f, 0, 0}, 0.1f, &hit));
    EXPECT_TRUE(system->SamplePosition({3.2f, 0, 0}, 0.1f, &hit));

    auto* walker = e.activeScene().Find("Walker")->GetComponent<engine::NavAgent>();
    ASSERT_NE(walker, nullptr);
    EXPECT_FLOAT_EQ(walker->speed, 5);
    EXPECT_TRUE(walker->isOnNavMesh());
    EXPECT_TRUE(walker->SetDestination({10, 0, 0}));
}

}  // namespace
