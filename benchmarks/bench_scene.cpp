// Cost of reading and building a scene of many objects, and of one template instance at run time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/scene/demo_components.h"
#include "engine/scene/instantiate.h"
#include "engine/scene/json_scene_loader.h"

namespace {

// A scene of `count` objects: spinning, bobbing objects with a child each, and every fourth a crate
// instance with an override.
std::string SceneText(int64_t count) {
    // Built once before the timed loop starts, so string work is not measured. A count of 4 gives
    // Thing0, Thing1, Thing2 and Crate3, placed at x = 0, 1, 2 and 3.
    std::string text = R"({"name": "Bench", "objects": [)";
    for (int64_t i = 0; i < count; ++i) {
        if (i > 0) text += ",";
        const std::string n = std::to_string(i);
        // Remainder 3 picks the crate, so 100 objects make 25 crates and 75 Things, and each Thing
        // brings one Part child.
        if (i % 4 == 3) {
            text +=
                R"({"template": "DemoCrate", "name": "Crate)" + n + R"(", "position": [)" + n +
                R"(, 0, 0], "overrides": [{"path": "Lid", "type": "Spinner", "fields": {"degreesPerSecond": [0, 90, 0]}}]})";
        } else {
            // The number n goes into both the name and the x position, so names stay unique and no
            // two objects share a place.
            text += R"({"name": "Thing)" + n + R"(", "position": [)" + n + R"(, 1, 2], "rotation": [0, 45, 0],
                "components": [{"type": "Spinner", "fields": {"degreesPerSecond": [0, 30, 0]}},
                               {"type": "Bobber", "fields": {"amplitude": 0.5, "frequency": 1}}],
                "children": [{"name": "Part", "scale": 0.5}]})";
        }
    }
    return text + "]}";
}

// Each pass parses the text again and builds it into a newly reset scene, so the time covers
// parsing, reset and build together.
void BM_PrepareAndBuildScene(benchmark::State& state) {
    engine::RegisterEngineComponents();
    engine::Engine engine;
    auto loader = std::make_shared<engine::JsonSceneLoader>();
    engine.SetSceneLoader(loader);
    const std::string text = SceneText(state.range(0));
    for (auto _ : state) {
        std::string error;
        const auto prepared = loader->PrepareText("scenes/Bench.json", text, error);
        engine::Scene& scene = engine.ResetActiveScene("Bench");
        scene.BeginBuild();
        loader->Build(scene, prepared, error);
        scene.EndBuild();
        benchmark::DoNotOptimize(scene.ObjectCount());
    }
    // Counts top-level entries only: the Part children add work to a pass but not to the item
    // rate.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(std::to_string(state.range(0)) + " objects from scene text");
}
BENCHMARK(BM_PrepareAndBuildScene)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_InstantiateTemplate(benchmark::State& state) {
    engine::RegisterEngineComponents();
    engine::Engine engine;
    engine.SetSceneLoader(std::make_shared<engine::JsonSceneLoader>());
    engine::Scene& scene = engine.ResetActiveScene("Bench");
    int64_t made = 0;
    for (auto _ : state) {
        engine::GameObject* crate = engine::Instantiate(scene, "DemoCrate", {1, 0, 2});
        benchmark::DoNotOptimize(crate);
        scene.Destroy(crate);
        // The flush runs inside the timed loop, so its cost is spread over 256 instances while the
        // backlog of destroyed crates stays bounded.
        if (++made % 256 == 0) scene.FlushDestroys();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("a crate template, made and destroyed");
}
BENCHMARK(BM_InstantiateTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
