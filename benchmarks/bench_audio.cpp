// Cost of the audio side of a frame (200 sources with one-shots, placed in the world, on the silent
// backend), and of synthesising the built-in sounds.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/audio/audio_clips.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/procedural_sounds.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace {

using namespace engine;

// Times whole engine frames with many looping sources, and separately the synthesis of single
// sounds. The frame benchmark registers a clip by name in AudioClips, and the sources refer to it
// by that name, so it is added before they play and cleared after the last frame. The synthesis
// benchmark needs no engine and generates its clip afresh on each pass.
void BM_AudioFrame200Sources(benchmark::State& state) {
    AudioClip loop;
    loop.name = "bench_loop";
    loop.sampleRate = 8000;
    // A constant level is enough, as the content of the sound is not what is measured.
    loop.samples.assign(8000, 0.1f);
    AudioClips::Add(loop);
    Engine engine;
    Scene& scene = engine.ResetActiveScene("Bench");
    scene.CreateObject("Ear")->AddComponent<AudioListener>();
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 200; ++i) {
        GameObject* o = scene.CreateObject("Source" + std::to_string(i));
        // A grid of 20 by 10 with 2 m spacing: source 199 stands at x 38, z 18.
        o->transform().SetPosition({static_cast<float>(i % 20) * 2.0f, 0, static_cast<float>(i / 20) * 2.0f});
        auto* s = o->AddComponent<AudioSource>();
        s->clip = "bench_loop";
        s->loop = true;
        s->spatialBlend = 1;
        s->Play();
        sources.push_back(s);
    }
    // Moves the one-shots along by three sources a frame, wrapping at the end: frame 66 uses 198,
    // 199 and 0.
    int64_t frame = 0;
    for (auto _ : state) {
        // A few one-shots per frame, as a fight would play them.
        for (int k = 0; k < 3; ++k)
            sources[static_cast<size_t>((frame * 3 + k) % 200)]->PlayOneShot("bench_loop", 0.5f);
        engine.RunFrames(1);
        ++frame;
    }
    // The clip table is shared by the process, so the entry would otherwise remain for later
    // benchmarks.
    AudioClips::Clear();
    state.SetLabel("200 looping 3D sources, 3 one-shots a frame");
}
BENCHMARK(BM_AudioFrame200Sources)->Unit(benchmark::kMicrosecond);

void BM_SynthesiseSound(benchmark::State& state, const char* name) {
    for (auto _ : state) benchmark::DoNotOptimize(GenerateProceduralClip(name, 44100));
    state.SetLabel(std::string(name) + ", 44.1 kHz");
}
BENCHMARK_CAPTURE(BM_SynthesiseSound, coin, "coin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynthesiseSound, explosion, "explosion")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynthesiseSound, music_island, "music_island")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynthesiseSound, music_sea, "music_sea")->Unit(benchmark::kMillisecond);

}  // namespace
