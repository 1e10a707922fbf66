// The chase workload, headless: on the 100 x 100 m test island with its navmesh, the hero runs a circle of
// radius 30 m around the centre; N enemies placed at random (seed 7) plan a path to him every 0.33 s and
// walk it at 4.5 m/s, stopping 1 m short, each carrying a front trigger sphere of radius 3 m; 200 pickup
// trigger spheres of radius 0.6 m lie at random. Physics steps at 50 Hz; fixed 1/60 s frames run as fast
// as they can for 60 simulated seconds. The figure is simulated seconds per wall second. The hero jogs at
// 4 m/s, so the enemies catch him up and crowd around him. BM_ChaseWorkloadFrontLayers runs the same with
// the layer matrix keeping enemy fronts from reporting other enemies, for comparison, and
// BM_ChaseWorkloadCrowdOnly the enemies' navigation alone (no bodies, triggers or pickups).
#include <benchmark/benchmark.h>

#include <spdlog/spdlog.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/bench_support.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/text/random.h"

namespace {

using engine::Vector3;

constexpr float kCircleRadius = 30.0f;
constexpr float kHeroSpeed = 4.0f;  // a jog a little slower than the enemies' run: they catch him up
constexpr float kReplanEvery = 0.33f;
constexpr float kEnemySpeed = 4.5f;
constexpr float kStopAt = 1.0f;
constexpr float kFrontRadius = 3.0f;
constexpr int kPickups = 200;
constexpr float kPickupRadius = 0.6f;
constexpr double kSimulatedSeconds = 60.0;
constexpr double kQuickSimulatedSeconds = 10.0;  // ./bench --quick
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kEnemyLayer = 8;
constexpr int kFrontLayer = 9;

// Trigger events heard by the object it sits on (shared tallies for the whole workload).
struct Tally {
    int64_t enters = 0;
    int64_t stays = 0;
    int64_t exits = 0;
};

class TriggerTally : public engine::Component {
    ENGINE_COMPONENT(TriggerTally)
  public:
    Tally* tally = nullptr;
    void OnTriggerEnter(engine::Collider&) override { ++tally->enters; }
    void OnTriggerStay(engine::Collider&) override { ++tally->stays; }
    void OnTriggerExit(engine::Collider&) override { ++tally->exits; }
};

// Runs its object around the circle at the hero's speed, facing the way it goes.
class CircleRunner : public engine::Component {
    ENGINE_COMPONENT(CircleRunner)
  public:
    float angle = 0;
    void Update() override {
        angle += kHeroSpeed / kCircleRadius * engine().time().delta;
        transform().SetPosition({kCircleRadius * std::cos(angle), 0, kCircleRadius * std::sin(angle)});
        transform().SetRotation(engine::Quaternion::LookRotation({-std::sin(angle), 0, std::cos(angle)}));
    }
};

// Plans its agent's path to the target every kReplanEvery seconds of game time.
class Chaser : public engine::Component {
    ENGINE_COMPONENT(Chaser)
  public:
    engine::NavAgent* agent = nullptr;
    engine::Transform* target = nullptr;
    float untilReplan = 0;  // the first plan comes at once; set apart per enemy so plans spread over frames
    int64_t* plans = nullptr;
    void Update() override {
        untilReplan -= engine().time().delta;
        if (untilReplan > 0) return;
        untilReplan += kReplanEvery;
        if (agent->SetDestination(target->position())) ++*plans;
    }
};

enum class ChaseMode {
    Everything,         // every trigger reports every body, as the game's scenes have it (no layers set)
    FrontsSeeOnlyHero,  // enemies and their fronts get layers of their own, and the layer matrix keeps
                        // fronts from reporting enemy bodies and other fronts; they still report the hero
                        // and the pickups
    CrowdOnly,          // no physics at all: the hero runs, the enemies chase
};

struct ChaseWorld {
    std::unique_ptr<engine::Engine> engine;
    engine::GameObject* hero = nullptr;
    std::vector<engine::NavAgent*> enemies;
    Tally fronts, pickups;
    int64_t plans = 0;

    ChaseWorld(int enemyCount, ChaseMode mode) {
        const bool frontsSeeOnlyHero = mode == ChaseMode::FrontsSeeOnlyHero;
        const bool physics = mode != ChaseMode::CrowdOnly;
        spdlog::set_level(spdlog::level::warn);
        engine::EngineConfig config;
        config.headless = true;
        config.headlessFrameDelta = kFrame;
        engine = std::make_unique<engine::Engine>(config);
        if (frontsSeeOnlyHero) {
            auto& world = engine::PhysicsWorld::Of(*engine);
            world.IgnoreLayerCollision(kEnemyLayer, kFrontLayer);
            world.IgnoreLayerCollision(kFrontLayer, kFrontLayer);
        }
        auto& nav = engine::NavMeshSystem::Of(*engine);
        auto& scene = engine->activeScene();
        scene.BeginBuild();
        bench::BuildIsland(*engine);
        scene.EndBuild();
        nav.Rebuild();

        // Pickups first, then enemies, from one stream: the pickups lie where they lie for every N, and
        // enemy k stands at the same place in every run that has it.
        engine::Random random(7);
        scene.BeginBuild();
        for (int i = 0; i < (physics ? kPickups : 0); ++i) {
            engine::GameObject* pickup = scene.CreateObject("Pickup" + std::to_string(i));
            pickup->transform().SetPosition(bench::RandomNavPoint(nav, random) +
                                            Vector3{0, kPickupRadius, 0});
            auto* sphere = pickup->AddComponent<engine::SphereCollider>();
            sphere->isTrigger = true;
            sphere->radius = kPickupRadius;
            pickup->AddComponent<TriggerTally>()->tally = &pickups;
        }

        hero = scene.CreateObject("Hero");
        hero->transform().SetPosition({kCircleRadius, 0, 0});
        if (physics) {
            auto* heroBody = hero->AddComponent<engine::Rigidbody>();
            heroBody->isKinematic = true;
            heroBody->useGravity = false;
            hero->AddComponent<engine::CapsuleCollider>()->center = {0, 1, 0};
        }
        hero->AddComponent<CircleRunner>();
        scene.EndBuild();

        for (int i = 0; i < enemyCount; ++i) {
            scene.BeginBuild();
            engine::GameObject* enemy = scene.CreateObject("Enemy" + std::to_string(i));
            if (frontsSeeOnlyHero) enemy->SetLayer(kEnemyLayer);
            enemy->transform().SetPosition(bench::RandomNavPoint(nav, random));
            auto* agent = enemy->AddComponent<engine::NavAgent>();
            agent->speed = kEnemySpeed;
            agent->stoppingDistance = kStopAt;
            auto* chaser = enemy->AddComponent<Chaser>();
            chaser->agent = agent;
            chaser->target = &hero->transform();
            chaser->plans = &plans;
            chaser->untilReplan = kReplanEvery * static_cast<float>(i % 20) / 20.0f;
            scene.EndBuild();
            enemies.push_back(agent);
            if (!physics) continue;
            scene.BeginBuild();
            auto* body = enemy->AddComponent<engine::Rigidbody>();
            body->isKinematic = true;
            body->useGravity = false;
            enemy->AddComponent<engine::CapsuleCollider>()->center = {0, 1, 0};
            engine::GameObject* front = scene.CreateObject("Front", enemy);
            if (frontsSeeOnlyHero) front->SetLayer(kFrontLayer);
            front->transform().SetLocalPosition({0, 1, 1.5f});
            auto* sphere = front->AddComponent<engine::SphereCollider>();
            sphere->isTrigger = true;
            sphere->radius = kFrontRadius;
            front->AddComponent<TriggerTally>()->tally = &fronts;
            scene.EndBuild();
        }
    }
};

// Argument: the number of enemies.
void RunChase(benchmark::State& state, ChaseMode mode) {
    const auto enemyCount = static_cast<int>(state.range(0));
    const double seconds = bench::QuickRun() ? kQuickSimulatedSeconds : kSimulatedSeconds;
    const auto frames = static_cast<int64_t>(std::lround(seconds / kFrame));
    double wall = 0, simulated = 0;
    std::unique_ptr<ChaseWorld> world;
    for (auto _ : state) {
        state.PauseTiming();
        world = std::make_unique<ChaseWorld>(enemyCount, mode);
        const double before = world->engine->time().time;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        world->engine->RunFrames(frames);
        const auto end = std::chrono::steady_clock::now();
        wall += std::chrono::duration<double>(end - start).count();
        simulated += world->engine->time().time - before;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["sim_s_per_wall_s"] = wall > 0 ? simulated / wall : 0;
    state.counters["frame_us"] =
        wall * 1e6 / (static_cast<double>(frames) * static_cast<double>(state.iterations()));
    // Evidence that the work happened: plans made, trigger events, and how close the crowd got.
    state.counters["plans"] = static_cast<double>(world->plans);
    state.counters["front_enters"] = static_cast<double>(world->fronts.enters);
    state.counters["pickup_enters"] = static_cast<double>(world->pickups.enters);
    state.counters["front_stays"] = static_cast<double>(world->fronts.stays);
    state.counters["pickup_stays"] = static_cast<double>(world->pickups.stays);
    state.counters["overlaps"] = static_cast<double>(engine::PhysicsWorld::Of(*world->engine).overlapCount());
    double distance = 0;
    int within5 = 0;
    const Vector3 heroAt = world->hero->transform().position();
    for (engine::NavAgent* agent : world->enemies) {
        const float d = Vector3::Distance(agent->transform().position(), heroAt);
        distance += static_cast<double>(d);
        if (d <= 5.0f) ++within5;
    }
    state.counters["mean_distance_m"] = enemyCount > 0 ? distance / enemyCount : 0;
    state.counters["within_5m"] = within5;
    const std::string pickups = mode == ChaseMode::CrowdOnly ? "" : std::to_string(kPickups) + " pickups, ";
    state.SetLabel(std::to_string(enemyCount) + " enemies, " + pickups +
                   std::to_string(std::lround(seconds)) + " s" +
                   (mode == ChaseMode::FrontsSeeOnlyHero ? ", fronts see the hero only"
                    : mode == ChaseMode::CrowdOnly       ? ", navigation only (no physics)"
                                                         : ""));
}

void BM_ChaseWorkload(benchmark::State& state) {
    RunChase(state, ChaseMode::Everything);
}
BENCHMARK(BM_ChaseWorkload)
    ->Arg(0)
    ->Arg(15)
    ->Arg(60)
    ->Arg(240)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same with the layer matrix keeping enemy fronts from reporting enemies: what a game that sets up its
// layers pays.
void BM_ChaseWorkloadFrontLayers(benchmark::State& state) {
    RunChase(state, ChaseMode::FrontsSeeOnlyHero);
}
BENCHMARK(BM_ChaseWorkloadFrontLayers)
    ->Arg(15)
    ->Arg(60)
    ->Arg(240)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The enemies' navigation alone: their parameters going in, one crowd step, the transforms coming out.
void BM_ChaseWorkloadCrowdOnly(benchmark::State& state) {
    RunChase(state, ChaseMode::CrowdOnly);
}
BENCHMARK(BM_ChaseWorkloadCrowdOnly)
    ->Arg(15)
    ->Arg(60)
    ->Arg(240)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
