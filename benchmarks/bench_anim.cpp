// Cost of one animation frame: 200 humanoids on the built-in controller (locomotion mixer on the base
// layer, a masked sword swing on the action layer), advanced and written to their rigs.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/builtin_clips.h"
#include "engine/anim/rig.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace {

constexpr int kCharacters = 200;
constexpr float kFrame = 1.0f / 60.0f;

void BM_AdvanceHumanoids(benchmark::State& state) {
    engine::Engine e;
    std::vector<engine::Animator*> animators;
    for (int i = 0; i < kCharacters; ++i) {
        engine::GameObject* rig = engine::BuildHumanoidRig(e.activeScene());
        auto* animator = rig->AddComponent<engine::Animator>();
        animator->SetController(engine::clips::HumanoidController());
        animator->SetFloat("Speed", static_cast<float>(i % 10) / 9.0f);
        animators.push_back(animator);
    }
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 30 == 0)
            for (size_t i = 0; i < animators.size(); i += 3) animators[i]->SetTrigger("Attack");
        for (auto* a : animators) a->Advance(kFrame);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
    state.SetLabel("200 humanoids: locomotion mixer, sword swings");
}
BENCHMARK(BM_AdvanceHumanoids)->Unit(benchmark::kMicrosecond);

}  // namespace
