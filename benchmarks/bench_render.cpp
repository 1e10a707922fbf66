// Cost of one rendered frame of a demo-like scene (terrain, water, 30 props with shadows and outlines,
// particles, interface quads) at 540x960, and of the headless particle simulation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/light.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/mesh_shapes.h"
#include "engine/graphics/particle_system.h"
#include "engine/graphics/projector.h"
#include "engine/text/random.h"
#include "engine/ui/draw_list.h"

#ifdef TAVRIN_HAS_WINDOW
#include <epoxy/gl.h>

#include "engine/platform/window.h"
#include "engine/render/render_target.h"
#include "engine/render/renderer.h"
#endif

namespace bench {

using engine::Color;
using engine::MeshShape;
using engine::Vector3;

// Builds a small island scene and an interface list, and times drawing them together; a separate
// benchmark times particles alone and needs no window. BuildDemoScene makes its solid objects
// through Prop, which returns the renderer so that callers can adjust shape and material
// afterwards. The render benchmark opens a window first, then sets up the renderer and target, and
// only then fills the scene and the list. Both are built once and not advanced in the loop, so
// each timed frame draws the same moment.
engine::MeshRenderer* Prop(engine::Engine& e, const char* name, MeshShape shape, Vector3 position,
                           Color color, Vector3 size = {1, 1, 1}, float radius = 0.5f, float height = 1.0f) {
    auto* o = e.activeScene().CreateObject(name);
    o->transform().SetPosition(position);
    auto* r = o->AddComponent<engine::MeshRenderer>();
    r->shape.shape = shape;
    r->shape.size = size;
    r->shape.radius = radius;
    r->shape.height = height;
    r->material.color = color;
    return r;
}

// An island with trees, rocks, crates, a hero with an outline, a station with its ring, coins,
// confetti and a fountain of sparks.
void BuildDemoScene(engine::Engine& e) {
    auto* camObject = e.activeScene().CreateObject("Camera");
    camObject->transform().SetPosition({0, 17, -15});
    camObject->transform().LookAt({0, 0, 1.5f});
    auto* cam = camObject->AddComponent<engine::Camera>();
    cam->fieldOfView = 50;
    cam->clearMode = engine::CameraClear::SkyGradient;
    cam->clearColor = {0.72f, 0.88f, 0.96f, 1};
    cam->skyTopColor = {0.33f, 0.62f, 0.92f, 1};

    auto* sun = e.activeScene().CreateObject("Sun");
    sun->transform().SetEulerAngles({42, -40, 0});
    sun->AddComponent<engine::Light>();

    // An island: seeded hills that fall off into the sea towards the edge of the patch.
    auto* ground = Prop(e, "Island", MeshShape::None, {0, -0.45f, 4}, Color::White());
    engine::TerrainDesc island;
    island.width = island.depth = 44;
    island.cellsX = island.cellsZ = 36;
    const auto hills = engine::NoiseHills(3, 1.0f, 0.12f);
    island.height = [hills](float x, float z) {
        // Distance from the patch centre sets the falloff: full height up to 12, none from 18 on,
        // eased in between by land * land * (3 - 2 * land). At r = 15, land is 0.5 and the factor
        // is 0.25 * 2 = 0.5. The flat rim lies at the object's y of -0.45, below the water object
        // at -0.28.
        const float r = std::sqrt(x * x + z * z);
        const float land = 1.0f - std::clamp((r - 12.0f) / 6.0f, 0.0f, 1.0f);
        return (0.38f + 0.4f * hills(x, z)) * land * land * (3 - 2 * land);
    };
    // The sum of the base 0.38 and the hill share 0.4, which is the peak where the noise reaches
    // 1.
    island.maxHeight = 0.78f;
    island.bands = {{0.3f, {0.93f, 0.84f, 0.58f, 1}},
                    {0.72f, {0.47f, 0.74f, 0.31f, 1}},
                    {0.86f, {0.4f, 0.67f, 0.28f, 1}},
                    {2.0f, {0.58f, 0.55f, 0.5f, 1}}};
    ground->SetMesh(std::make_shared<engine::Mesh>(engine::MakeTerrain(island)));
    ground->castShadows = false;
    ground->material.shader = "Standard";
    auto* water = Prop(e, "Water", MeshShape::Water, {0, -0.28f, 4}, Color::White(), {140, 0, 140});
    water->shape.cells = 28;
    water->shape.amplitude = 0.25f;
    water->castShadows = false;

    // A fixed seed puts the props in the same places on every run. Trees and rocks draw from one
    // sequence, so an extra draw moves everything placed after it.
    engine::Random random(11);
    const Color leaf{0.25f, 0.62f, 0.28f, 1}, bark{0.5f, 0.33f, 0.2f, 1};
    for (int i = 0; i < 8; ++i) {
        // Braced initialisers are evaluated left to right, so x takes the first draw and z the
        // second on any compiler.
        const Vector3 p{random.Range(-9.0f, 9.0f), 0.6f, random.Range(2.0f, 14.0f)};
        Prop(e, "Trunk", MeshShape::Cylinder, p, bark, {}, 0.18f, 1.2f)->shape.segments = 6;
        Prop(e, "Leaves", MeshShape::Cone, p + Vector3{0, 1.4f, 0}, leaf, {}, 0.9f, 1.8f)->shape.segments = 7;
    }
    for (int i = 0; i < 5; ++i) {
        const Vector3 p{random.Range(-8.0f, 8.0f), 0.35f, random.Range(-2.0f, 10.0f)};
        Prop(e, "Rock", MeshShape::Sphere, p, {0.62f, 0.6f, 0.58f, 1}, {}, random.Range(0.3f, 0.6f))
            ->shape.segments = 7;
    }
    for (int i = 0; i < 5; ++i) {
        // Three crates at the bottom and two above. Crate 4 has i % 3 = 1 and i / 3 = 1, so it
        // sits at x = -3.1, y = 1.2. Levels 0.8 apart match the crate height, while the 0.9
        // spacing leaves a gap of 0.1 between neighbours.
        const Vector3 p{-4.0f + static_cast<float>(i % 3) * 0.9f, 0.4f + static_cast<float>(i / 3) * 0.8f,
                        -1.0f};
        Prop(e, "Crate", MeshShape::Box, p, {0.78f, 0.55f, 0.3f, 1}, {0.8f, 0.8f, 0.8f});
    }
    for (int i = 0; i < 4; ++i) {
        auto* coin = Prop(e, "Coin", MeshShape::Cylinder, {2.5f + static_cast<float>(i) * 0.7f, 0.5f, -1.5f},
                          {1.0f, 0.8f, 0.15f, 1}, {}, 0.25f, 0.08f);
        // The quarter turn stands the thin cylinder on its edge, and each coin is turned 20
        // degrees further than the one before.
        coin->transform().SetEulerAngles({90, 20.0f * static_cast<float>(i), 0});
        coin->material.shader = "Toon";
    }
    auto* hero = Prop(e, "Hero", MeshShape::Capsule, {0, 1.0f, 0}, {0.9f, 0.25f, 0.2f, 1}, {}, 0.45f, 2.0f);
    hero->material.outlineWidth = 0.06f;
    Prop(e, "Hat", MeshShape::Cone, {0, 2.25f, 0}, {0.15f, 0.15f, 0.18f, 1}, {}, 0.5f, 0.5f);
    auto* pad =
        Prop(e, "StationPad", MeshShape::Cylinder, {4.5f, 0.1f, 4}, {0.85f, 0.85f, 0.9f, 1}, {}, 1.4f, 0.2f);
    pad->material.shader = "Custom/Grayscale";
    auto* ring = e.activeScene().CreateObject("Range");
    ring->transform().SetPosition({4.5f, 0.2f, 4});
    auto* projector = ring->AddComponent<engine::Projector>();
    // Reaches 0.8 beyond the pad, whose radius is 1.4.
    projector->radius = 2.2f;
    projector->color = {1, 1, 1, 0.8f};

    auto* confetti = e.activeScene().CreateObject("Confetti");
    confetti->transform().SetPosition({4.5f, 1, 4});
    // Inactive while the component is added, so the preset name is already set when the system is
    // activated.
    confetti->SetActive(false);
    auto* blast = confetti->AddComponent<engine::ParticleSystem>();
    blast->preset = "Confetti";
    blast->looping = true;
    confetti->SetActive(true);
    // Set again after activation, together with the duration, so that these values hold even if
    // the preset wrote its own.
    blast->looping = true;
    blast->duration = 1.2f;
    auto* sparks = e.activeScene().CreateObject("Sparks");
    sparks->transform().SetPosition({-4, 0.5f, 6});
    auto* fountain = sparks->AddComponent<engine::ParticleSystem>();
    fountain->emissionRate = 40;
    fountain->gravity = 0.6f;
    fountain->speedMin = 4;
    fountain->speedMax = 6;
    fountain->renderMode = engine::ParticleRenderMode::Stretched;
    fountain->startColor = {1.0f, 0.85f, 0.3f, 1};
    fountain->endColor = {1.0f, 0.3f, 0.1f, 0};
    // Equal limits give every spark the same starting size.
    fountain->startSizeMin = fountain->startSizeMax = 0.12f;
    fountain->endSizeScale = 0.5f;
    fountain->additive = true;
    // The render benchmark runs no further frames on this engine, so this count decides which
    // particles its timed frames show.
    e.RunFrames(40);  // particles in flight
}

// A currency bar, a few buttons and a joystick: plain-colour quads in window pixels.
void BuildDemoUi(engine::ui::UiDrawList& list, int width, int height) {
    list.Clear();
    auto quad = [&list](float x0, float y0, float x1, float y1, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        // Read before the corners are added, because the indices are relative to the first of
        // them. The second quad has base 4 and gives the triangles 4, 5, 6 and 4, 6, 7.
        const auto base = static_cast<uint32_t>(list.vertices.size());
        list.vertices.push_back({x0, y0, 0, 0, r, g, b, a});
        list.vertices.push_back({x1, y0, 1, 0, r, g, b, a});
        list.vertices.push_back({x1, y1, 1, 1, r, g, b, a});
        list.vertices.push_back({x0, y1, 0, 1, r, g, b, a});
        list.indices.insert(list.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    // The layout is written for a width of 540 and scaled by width alone: at 1080, u is 2 and the
    // 70-unit bar is 140 pixels high.
    const float w = static_cast<float>(width), h = static_cast<float>(height), u = w / 540.0f;
    quad(0, 0, w, 70 * u, 20, 30, 50, 150);
    for (int i = 0; i < 3; ++i) {
        // At the base width the panels start at 16, 186 and 356, and the last ends at 506.
        const float x = (16 + 170 * static_cast<float>(i)) * u;
        quad(x, 14 * u, x + 150 * u, 56 * u, 0, 0, 0, 120);
        // One channel is raised per icon, which gives (250, 120, 60), (120, 210, 60) and (120,
        // 120, 250).
        quad(x + 6 * u, 20 * u, x + 36 * u, 50 * u, i == 0 ? 250 : 120, i == 1 ? 210 : 120, i == 2 ? 250 : 60,
             255);
    }
    for (int i = 0; i < 2; ++i) {
        // Placed from the right edge inwards: at a width of 540 the buttons cover 450 to 522 and
        // 366 to 438.
        const float x = w - (90 + 84 * static_cast<float>(i)) * u;
        quad(x, h - 190 * u, x + 72 * u, h - 118 * u, 255, 255, 255, 220);
    }
    // Joystick: a ring of quads and the knob.
    const float cx = w * 0.5f, cy = h - 170 * u;
    for (int i = 0; i < 24; ++i) {
        // Twenty-four quads, 15 degrees apart on a circle of radius 80.
        const float a = 6.2831853f * static_cast<float>(i) / 24.0f;
        const float x = cx + std::cos(a) * 80 * u, y = cy + std::sin(a) * 80 * u;
        quad(x - 6 * u, y - 6 * u, x + 6 * u, y + 6 * u, 255, 255, 255, 140);
    }
    quad(cx - 30 * u, cy - 30 * u, cx + 30 * u, cy + 30 * u, 255, 255, 255, 200);
    engine::ui::UiDrawCommand cmd;
    // One command spans all the indices, so it has to be made after the last quad; a quad added
    // later would fall outside its count.
    cmd.indexCount = static_cast<uint32_t>(list.indices.size());
    list.commands.push_back(cmd);
}

}  // namespace bench

namespace {

void BM_SimulateConfetti(benchmark::State& state) {
    engine::Engine e;
    auto* o = e.activeScene().CreateObject("Confetti");
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    // The preset goes first, so that the settings below replace its values and not the other way
    // round.
    ps->ApplyPreset("Confetti");
    ps->looping = true;
    ps->maxParticles = 2000;
    ps->bursts = {{0, 300}};
    ps->duration = 0.5f;
    ps->Play();
    // Two simulated seconds, or four cycles of 0.5 s, pass untimed, so the loop does not measure
    // the initial build-up.
    for (int i = 0; i < 120; ++i) ps->Simulate(1.0f / 60.0f);
    for (auto _ : state) {
        ps->Simulate(1.0f / 60.0f);
        benchmark::DoNotOptimize(ps->particleCount());
    }
    // The live count after the last step; maxParticles is only the limit it can reach.
    state.counters["particles"] = static_cast<double>(ps->particleCount());
    state.SetLabel("2,000 confetti particles");
}
BENCHMARK(BM_SimulateConfetti)->Unit(benchmark::kMicrosecond);

#ifdef TAVRIN_HAS_WINDOW
void BM_RenderDemoFrame(benchmark::State& state) {
    constexpr int kWidth = 540, kHeight = 960;
    engine::WindowConfig config;
    config.hidden = true;
    config.width = kWidth;
    config.height = kHeight;
    config.vsync = false;
    std::string error;
    // Supplies the OpenGL context that the renderer and target need. Being declared before them,
    // it is also destroyed after them.
    auto window = engine::Window::Create(config, error);
    if (!window) {
        state.SkipWithError((error + " (run under xvfb-run -a)").c_str());
        return;
    }
    engine::Renderer renderer;
    engine::RenderTarget target;
    // Stops at the first failure, so the target is not created without a working renderer and
    // error tells of the step that failed.
    if (!renderer.Init(error) || !target.Create(kWidth, kHeight, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::Engine e;
    bench::BuildDemoScene(e);
    engine::ui::UiDrawList ui;
    bench::BuildDemoUi(ui, kWidth, kHeight);
    for (auto _ : state) {
        // Bound on each pass, so that drawing goes to the 540 x 960 target whatever the last frame
        // left bound.
        target.Bind();
        renderer.RenderEngine(e, kWidth, kHeight);
        // Drawn after the scene so that the interface lies on top of it.
        renderer.RenderUi(ui, nullptr, kWidth, kHeight);
        glFinish();  // count the rasterising, not just the queueing
    }
    state.counters["drawCalls"] = renderer.stats().drawCalls;
    state.counters["triangles"] = renderer.stats().triangles;
    state.counters["particles"] = renderer.stats().particles;
    state.SetLabel("demo scene at 540 x 960, with interface");
}
// Wall time also covers waiting in glFinish for work done by the GPU or by driver threads, which
// this thread's CPU time would miss.
BENCHMARK(BM_RenderDemoFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
