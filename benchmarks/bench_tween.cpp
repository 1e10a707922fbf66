// Cost of advancing the tween scheduler by one frame with 10,000 live float tweens or delayed calls.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/tween.h"

namespace {

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60.0f;

// 10,000 float tweens, each writing its own value every frame (long enough never to finish).
void BM_AdvanceFloatTweens(benchmark::State& state) {
    engine::TweenScheduler scheduler;
    std::vector<float> values(kTweens, 0.0f);
    for (int i = 0; i < kTweens; ++i) {
        float* v = &values[static_cast<size_t>(i)];
        scheduler.To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 1e6f);
    }
    scheduler.Advance(kFrame, kFrame);  // every tween starts (reads its start value) once
    for (auto _ : state) {
        scheduler.Advance(kFrame, kFrame);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
    state.SetLabel("10,000 float tweens");
}
BENCHMARK(BM_AdvanceFloatTweens)->Unit(benchmark::kMicrosecond);

// 10,000 pending delayed calls, none due yet.
void BM_AdvanceDelayedCalls(benchmark::State& state) {
    engine::TweenScheduler scheduler;
    int fired = 0;
    for (int i = 0; i < kTweens; ++i) scheduler.DelayedCall(1e6f, [&fired] { ++fired; });
    for (auto _ : state) {
        scheduler.Advance(kFrame, kFrame);
        benchmark::DoNotOptimize(fired);
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
    state.SetLabel("10,000 pending delayed calls");
}
BENCHMARK(BM_AdvanceDelayedCalls)->Unit(benchmark::kMicrosecond);

// Creating 10,000 delayed calls and running them all in one frame (slots come back from the free list).
void BM_CreateAndFireDelayedCalls(benchmark::State& state) {
    engine::TweenScheduler scheduler;
    scheduler.SetCapacity(kTweens);
    int fired = 0;
    for (auto _ : state) {
        for (int i = 0; i < kTweens; ++i) scheduler.DelayedCall(0.0f, [&fired] { ++fired; });
        scheduler.Advance(kFrame, kFrame);
    }
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * kTweens);
    state.SetLabel("10,000 delayed calls made and fired");
}
BENCHMARK(BM_CreateAndFireDelayedCalls)->Unit(benchmark::kMicrosecond);

}  // namespace
