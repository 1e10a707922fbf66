// Navigation costs: building the navmesh of a 100 x 100 m island with obstacles, and one crowd step of
// 100 walking agents.
#include <benchmark/benchmark.h>

#include <spdlog/spdlog.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_walkable.h"
#include "engine/text/random.h"

namespace {

using engine::Vector3;

// Measures navigation on one seeded island, so that runs can be compared. BuildIsland places
// walkable and blocking shapes through AddSource, and NavMeshSystem turns them into a mesh. The
// first benchmark times that rebuild for each partition. The second builds the mesh once, untimed,
// puts agents on it and times the crowd step alone.
constexpr float kIslandHalf = 50.0f;

engine::NavShapeSource* AddSource(engine::Engine& e, bool walkable, engine::NavShape shape, Vector3 position,
                                  Vector3 size) {
    engine::GameObject* o = e.activeScene().CreateObject(walkable ? "Ground" : "Obstacle");
    o->transform().SetPosition(position);
    // The cast gives both branches of the conditional one type; the obstacle pointer then converts
    // to the shared base, through which shape and size are set.
    engine::NavShapeSource* source =
        walkable ? static_cast<engine::NavShapeSource*>(o->AddComponent<engine::NavWalkable>())
                 : o->AddComponent<engine::NavObstacle>();
    source->shape = shape;
    source->size = size;
    return source;
}

// The island: ground, a raised plateau with a ramp, and 60 seeded obstacles (boxes and cylinders).
void BuildIsland(engine::Engine& e) {
    // Centred at y -1 and 2 m high, so the walking surface lies at y 0.
    AddSource(e, true, engine::NavShape::Box, {0, -1, 0}, {2 * kIslandHalf, 2, 2 * kIslandHalf});
    // Spans 22 to 38 m on x and z, with its top at 0.3 m.
    AddSource(e, true, engine::NavShape::Box, {30, 0.15f, 30}, {16, 0.3f, 16});
    engine::Random random(7);
    for (int i = 0; i < 60; ++i) {
        // At y 1 with a height of 2, an obstacle stands on the ground. Braces evaluate left to
        // right, so x draws from the random stream before z and the layout stays the same across
        // compilers.
        const Vector3 at{random.Range(-45.0f, 45.0f), 1, random.Range(-45.0f, 45.0f)};
        if (i % 2 == 0) {
            AddSource(e, false, engine::NavShape::Box, at,
                      {random.Range(1.0f, 4.0f), 2, random.Range(1.0f, 4.0f)});
        } else {
            AddSource(e, false, engine::NavShape::Cylinder, at, {random.Range(0.5f, 1.5f), 2, 1});
        }
    }
}

// Argument: the partition (0 watershed, the default; 1 monotone).
void BM_NavMeshBuildIsland(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    engine::Engine e;
    BuildIsland(e);
    e.activeScene().CreateObject("Settings")->AddComponent<engine::NavMeshSurface>()->settings.partition =
        static_cast<engine::NavPartition>(state.range(0));
    auto& system = engine::NavMeshSystem::Of(e);
    // The sources do not change between passes, so each pass rebuilds the same mesh.
    for (auto _ : state) benchmark::DoNotOptimize(system.Rebuild());
    state.counters["polygons"] = system.lastBuild().polygons;
    state.counters["grid_cells"] =
        static_cast<double>(system.lastBuild().gridWidth) * system.lastBuild().gridHeight;
}
BENCHMARK(BM_NavMeshBuildIsland)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One crowd step (parameters in, the DetourCrowd update, transforms out) of agents walking to seeded
// destinations across the island; arrived agents get new ones between timed steps.
void BM_NavCrowdStep(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    const auto count = static_cast<int>(state.range(0));
    engine::Engine e;
    BuildIsland(e);
    auto& system = engine::NavMeshSystem::Of(e);
    // Must come before randomPoint is used: that helper retries until a sample lands on the mesh,
    // and without a mesh it would loop forever.
    system.Rebuild();
    engine::Random random(11);
    const auto randomPoint = [&] {
        engine::NavMeshHit hit;
        while (
            !system.SamplePosition({random.Range(-45.0f, 45.0f), 0, random.Range(-45.0f, 45.0f)}, 2, &hit)) {
        }
        return hit.position;
    };
    std::vector<engine::NavAgent*> agents;
    for (int i = 0; i < count; ++i) {
        engine::GameObject* o = e.activeScene().CreateObject("Agent" + std::to_string(i));
        o->transform().SetPosition(randomPoint());
        agents.push_back(o->AddComponent<engine::NavAgent>());
        agents.back()->SetDestination(randomPoint());
    }
    e.RunFrames(1);  // the frame delta the steps use
    int64_t steps = 0;
    for (auto _ : state) {
        // Called directly rather than through RunFrames, which keeps the rest of the engine's
        // frame out of the timing.
        system.AfterUpdate(e);
        if (++steps % 60 == 0) {
            state.PauseTiming();
            // Compares squared speed, so 0.01 means slower than 0.1 m/s. Such agents are taken as
            // arrived, or stuck, and sent on, which keeps the crowd moving; the path requests fall
            // in the paused part.
            for (engine::NavAgent* agent : agents)
                if (agent->velocity().SqrMagnitude() < 0.01f) agent->SetDestination(randomPoint());
            state.ResumeTiming();
        }
    }
    state.counters["agents"] = count;
}
BENCHMARK(BM_NavCrowdStep)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
