// The task tick: one RunActiveTasks over running station tasks, with and without persistent tasks
// (each tick with a persistent task rewrites the persistent list in a real SQLite store).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>
#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/prefs/prefs.h"
#include "engine/text/log.h"
#include "game/core/time_manager.h"
#include "game/poi/task_manager.h"

namespace {

// Times a task manager's tick against a real store in a temporary folder. TaskWorld does all the
// set-up in its constructor, in the order store, engine, managers, tasks, and its destructor
// undoes it in reverse, so the timed loop holds nothing but RunActiveTasks. The tasks live through
// the whole run, so every tick works on the same set.
struct TaskWorld {
    std::filesystem::path dir;
    std::unique_ptr<engine::Prefs> prefs;
    std::unique_ptr<engine::Engine> engine;
    tavrin::TaskManager* tasks = nullptr;

    TaskWorld(int running, int persistent) {
        dir = std::filesystem::temp_directory_path() / ("tavrin_bench_tasks_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = engine::Prefs::Open(dir);
        // Made current before the engine exists, so the managers can reach the store from the
        // moment they are created.
        engine::Prefs::SetCurrent(prefs.get());
        engine = std::make_unique<engine::Engine>();
        auto& scene = engine->activeScene();
        scene.BeginBuild();
        auto* object = scene.CreateObject("Managers");
        object->AddComponent<tavrin::TimeManager>();
        tasks = object->AddComponent<tavrin::TaskManager>();
        scene.EndBuild();
        for (int i = 0; i < persistent; ++i) {
            tavrin::PeristentGameTask t;
            t.taskId = "p" + std::to_string(i);
            t.updatePeriod = 1e9f;
            tasks->gameTasks->persistent.push_back(t);
        }
        // Persistent tasks are put straight into the list before this call, while running ones go
        // through StartNewTask after it.
        tasks->InitTasks();
        for (int i = 0; i < running; ++i) {
            tavrin::GameTask t;
            t.taskId = "station" + std::to_string(i);
            t.timeToComplete = 1e9f;  // never completes during the run
            tasks->StartNewTask(t);
        }
    }
    ~TaskWorld() {
        // The engine goes first, while its components can still use the store. The current pointer
        // is then cleared before the store is freed, so it never dangles.
        engine.reset();
        engine::Prefs::SetCurrent(nullptr);
        prefs.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_TaskTick(benchmark::State& state) {
    // Keeps info and debug messages from adding output cost to the ticks.
    spdlog::set_level(spdlog::level::warn);
    TaskWorld world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) world.tasks->RunActiveTasks();
    state.SetLabel(std::to_string(state.range(0)) + " running, " + std::to_string(state.range(1)) +
                   " persistent");
}
// Arguments are running, then persistent. {20, 0} against {200, 0} shows growth with running
// tasks; {20, 0} against {20, 1} isolates what the first persistent task costs.
BENCHMARK(BM_TaskTick)
    ->Args({20, 0})
    ->Args({200, 0})
    ->Args({20, 1})
    ->Args({20, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
