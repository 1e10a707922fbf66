// Cost of one physics fixed step: 300 dynamic bodies over a ground with 60 trigger zones.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

namespace {

using namespace engine;

// Times the physics step and two scene queries on one scene, Yard, which each benchmark builds for
// itself. The constructor makes the ground, the bodies and the zones, and Drop then puts the
// bodies in the air. The step benchmarks drive the world of the yard's engine directly through
// FixedStep, without running frames; the settled and query benchmarks first run 400 untimed steps.
// The world is only a reference, so the yard has to outlive it. ZoneCounter gives each zone a
// receiver for its trigger callbacks.
class ZoneCounter : public Component {
    ENGINE_COMPONENT(ZoneCounter)
  public:
    // Enter, stay and exit share one tally, so it counts callbacks and not the bodies inside.
    int64_t events = 0;
    void OnTriggerEnter(Collider&) override { ++events; }
    void OnTriggerStay(Collider&) override { ++events; }
    void OnTriggerExit(Collider&) override { ++events; }
};

// The grid size also fixes the body count, while the benchmark labels spell out 300 as text;
// change them together.
constexpr int kColumns = 20;
constexpr int kRows = 15;  // 300 bodies
constexpr float kSpacing = 2.0f;

struct Yard {
    // Owns the scene's objects. The pointers in the two lists below are borrowed and are not
    // deleted here.
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<GameObject*> bodies;
    std::vector<ZoneCounter*> zones;

    explicit Yard(bool meshGround = true) {
        Scene& scene = engine->activeScene();
        GameObject* ground = scene.CreateObject("Ground");
        if (meshGround) {
            ground->AddComponent<MeshCollider>()->SetPlane(80, 80, 8, 8);
        } else {
            // A box 1 high centred at y = -0.5 has its top face at y = 0.
            ground->transform().SetPosition({0, -0.5f, 0});
            ground->AddComponent<BoxCollider>()->size = {80, 1, 80};
        }
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                GameObject* o = scene.CreateObject("Body");
                o->transform().SetPosition(Spot(r * kColumns + c));
                // The three shapes take turns by index, so 300 bodies give 100 of each.
                const int kind = (r * kColumns + c) % 3;
                if (kind == 0) o->AddComponent<BoxCollider>();
                if (kind == 1) o->AddComponent<SphereCollider>();
                if (kind == 2) o->AddComponent<CapsuleCollider>()->radius = 0.3f;
                o->AddComponent<Rigidbody>();
                // Stored in index order, because Drop pairs bodies[i] with Spot(i).
                bodies.push_back(o);
            }
        // 60 zones of 3 x 1 x 3 on the ground, each under a few bodies.
        for (int i = 0; i < 60; ++i) {
            GameObject* z = scene.CreateObject("Zone");
            // Centres run from -20 to 16 in x and from -12 to 8 in z; 4 m apart and 3 m wide, they
            // leave gaps of 1 m. Zone 37 lands at x = (7 - 5) * 4 = 8, z = (3 - 3) * 4 = 0.
            z->transform().SetPosition({(static_cast<float>(i % 10) - 5.0f) * 4.0f, 0.5f,
                                        (static_cast<float>(i / 10) - 3.0f) * 4.0f});
            auto* box = z->AddComponent<BoxCollider>();
            box->isTrigger = true;
            box->size = {3, 1, 3};
            zones.push_back(z->AddComponent<ZoneCounter>());
        }
        Drop();
    }

    // Body i's place in the air: a grid, at heights of 1 to 4 m.
    static Vector3 Spot(int i) {
        // Body 47 has r = 2 and c = 7, which gives x = (7 - 10) * 2 = -6, y = 1 + 9 % 4 = 2 and z
        // = (2 - 7.5) * 2 = -11.
        const int r = i / kColumns, c = i % kColumns;
        return {(static_cast<float>(c) - kColumns / 2.0f) * kSpacing, 1.0f + static_cast<float>((r + c) % 4),
                (static_cast<float>(r) - kRows / 2.0f) * kSpacing};
    }

    // Places every body back in the air, awake and still.
    void Drop() {
        for (size_t i = 0; i < bodies.size(); ++i) {
            bodies[i]->transform().SetPosition(Spot(static_cast<int>(i)));
            auto* rb = bodies[i]->GetComponent<Rigidbody>();
            // Without this, the speed from the last fall would carry over into the next one.
            rb->SetVelocity({0, 0, 0});
            rb->WakeUp();
        }
    }
};

// Bodies falling, landing and bouncing: re-dropped every 100 steps (outside the timing). Argument: 1 for a
// triangle-mesh ground, 0 for a box.
void BM_PhysicsStepActive(benchmark::State& state) {
    Yard yard(state.range(0) != 0);
    PhysicsWorld& world = PhysicsWorld::Of(*yard.engine);
    int steps = 0;
    for (auto _ : state) {
        // The counter rises before the test, so the first fall lasts 99 steps and each later one
        // 100.
        if (++steps % 100 == 0) {
            state.PauseTiming();
            yard.Drop();
            state.ResumeTiming();
        }
        world.FixedStep(*yard.engine, Time::kFixedDelta);
    }
    // Taken after the last step only, so it depends on where in the drop cycle the run ended.
    state.counters["overlaps"] = static_cast<double>(world.overlapCount());
    state.SetLabel(std::string("300 falling bodies, 60 trigger zones, ") +
                   (state.range(0) != 0 ? "mesh" : "box") + " ground");
}
BENCHMARK(BM_PhysicsStepActive)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same yard after everything came to rest (most bodies asleep, triggers still tested each step).
void BM_PhysicsStepSettled(benchmark::State& state) {
    Yard yard;
    PhysicsWorld& world = PhysicsWorld::Of(*yard.engine);
    // Untimed steps that let the bodies land; the timed loop then goes on from that state and does
    // not drop them again.
    for (int i = 0; i < 400; ++i) world.FixedStep(*yard.engine, Time::kFixedDelta);
    for (auto _ : state) world.FixedStep(*yard.engine, Time::kFixedDelta);
    state.counters["overlaps"] = static_cast<double>(world.overlapCount());
    state.SetLabel("300 bodies at rest, 60 trigger zones");
}
BENCHMARK(BM_PhysicsStepSettled)->Unit(benchmark::kMicrosecond);

// Ray and sphere queries against the settled yard.
void BM_PhysicsRaycast(benchmark::State& state) {
    Yard yard;
    PhysicsWorld& world = PhysicsWorld::Of(*yard.engine);
    for (int i = 0; i < 400; ++i) world.FixedStep(*yard.engine, Time::kFixedDelta);
    float x = -20;
    for (auto _ : state) {
        RaycastHit hit;
        // The ray starts at y = 10, above the highest drop height of 4, and reaches down to y =
        // -10, past the ground.
        benchmark::DoNotOptimize(world.Raycast({x, 10, 0}, {0, -1, 0}, 20, Layers::kAll, &hit, false));
        // Moves the ray so that successive queries meet different objects. Steps of 0.37 go from
        // -20 to about 20.33 and then wrap, which makes 110 positions a sweep.
        x = x > 20 ? -20 : x + 0.37f;
    }
    state.SetLabel("ray down onto the settled yard");
}
BENCHMARK(BM_PhysicsRaycast)->Unit(benchmark::kMicrosecond);

void BM_PhysicsOverlapSphere(benchmark::State& state) {
    Yard yard;
    PhysicsWorld& world = PhysicsWorld::Of(*yard.engine);
    for (int i = 0; i < 400; ++i) world.FixedStep(*yard.engine, Time::kFixedDelta);
    float x = -20;
    for (auto _ : state) {
        // Centred at y = 0.5 with a radius of 3, the sphere reaches the ground, the resting bodies
        // and the zones along z = 0.
        benchmark::DoNotOptimize(world.OverlapSphere({x, 0.5f, 0}, 3.0f, Layers::kAll, true));
        x = x > 20 ? -20 : x + 0.37f;
    }
    state.SetLabel("3 m sphere over the settled yard");
}
BENCHMARK(BM_PhysicsOverlapSphere)->Unit(benchmark::kMicrosecond);

}  // namespace
