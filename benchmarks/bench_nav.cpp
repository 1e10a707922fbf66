// Navigation costs: building the navmesh of a 100 x 100 m island with obstacles, and one crowd step of
// 100 walking agents.
#include <benchmark/benchmark.h>

#include <spdlog/spdlog.h>

#include <string>
#include <vector>

#include "benchmarks/bench_support.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/text/random.h"

namespace {

using engine::Vector3;

// Argument: the partition (0 watershed, the default; 1 monotone).
void BM_NavMeshBuildIsland(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    engine::Engine e;
    bench::BuildIsland(e);
    e.activeScene().CreateObject("Settings")->AddComponent<engine::NavMeshSurface>()->settings.partition =
        static_cast<engine::NavPartition>(state.range(0));
    auto& system = engine::NavMeshSystem::Of(e);
    for (auto _ : state) benchmark::DoNotOptimize(system.Rebuild());
    state.counters["polygons"] = system.lastBuild().polygons;
    state.counters["grid_cells"] =
        static_cast<double>(system.lastBuild().gridWidth) * system.lastBuild().gridHeight;
    state.SetLabel(std::string(state.range(0) == 0 ? "watershed" : "monotone") +
                   ", 100 x 100 m, 60 obstacles");
}
BENCHMARK(BM_NavMeshBuildIsland)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One crowd step (parameters in, the DetourCrowd update, transforms out) of agents walking to seeded
// destinations across the island; arrived agents get new ones between timed steps.
void BM_NavCrowdStep(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    const auto count = static_cast<int>(state.range(0));
    engine::Engine e;
    bench::BuildIsland(e);
    auto& system = engine::NavMeshSystem::Of(e);
    system.Rebuild();
    engine::Random random(11);
    const auto randomPoint = [&] { return bench::RandomNavPoint(system, random); };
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
        system.AfterUpdate(e);
        if (++steps % 60 == 0) {
            state.PauseTiming();
            for (engine::NavAgent* agent : agents)
                if (agent->velocity().SqrMagnitude() < 0.01f) agent->SetDestination(randomPoint());
            state.ResumeTiming();
        }
    }
    state.counters["agents"] = count;
    state.SetLabel(std::to_string(count) + " agents walking the test island");
}
BENCHMARK(BM_NavCrowdStep)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
