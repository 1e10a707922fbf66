// Particle simulation: seeded determinism, bursts and rates over looping cycles, lifetime, gravity,
// size and colour over life, the confetti preset, and play/stop/emit in a stepped scene.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/graphics/particle_system.h"

namespace {

using engine::Color;
using engine::Engine;
using engine::ParticleSystem;
using engine::Vector3;

// Steps particle systems by hand or through engine frames and compares counts and values with
// figures worked out from the settings. Most tests make a system here, set its fields, then call
// Play or Emit; the fields are plain data read while simulating, so they can also be changed
// between steps. Systems built with playOnAwake off stay silent until told otherwise, which keeps
// the counts exact.
ParticleSystem* MakeSystem(Engine& e, bool playOnAwake = false) {
    auto* object = e.activeScene().CreateObject("Fx");
    object->transform().SetPosition({1, 2, 3});
    object->SetActive(false);  // Awake waits for activation, so that playOnAwake is read as set here
    auto* ps = object->AddComponent<ParticleSystem>();
    ps->playOnAwake = playOnAwake;
    object->SetActive(true);
    return ps;
}

// Calls Simulate directly, so the engine clock and its time scale play no part.
void Step(ParticleSystem& ps, int frames, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i) ps.Simulate(dt);
}

TEST(ParticleSystem, TheSameSeedGivesTheSameParticles) {
    auto run = [](int64_t seed) {
        Engine e;
        ParticleSystem* ps = MakeSystem(e);
        ps->emissionRate = 50;
        ps->gravity = 1;
        ps->palette = {Color::Red(), Color::Green(), Color::Blue()};
        // Seeded before Play, so that every random draw of the run comes from this seed.
        ps->Reseed(seed);
        ps->Play();
        Step(*ps, 45);
        // The lambda returns by value, so the particles are copied out before the engine and its
        // system are destroyed.
        return ps->particles();
    };
    const auto a = run(7), b = run(7), c = run(8);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position);
        EXPECT_EQ(a[i].velocity, b[i].velocity);
        EXPECT_EQ(a[i].color, b[i].color);
    }
    // The seed changes where particles go, not how many there are.
    ASSERT_EQ(a.size(), c.size());
    EXPECT_FALSE(a[0].position == c[0].position && a[1].velocity == c[1].velocity);
}

TEST(ParticleSystem, BurstsAndRateFollowTheCycle) {
    struct Case {
        const char* what;
        bool looping;
        float rate;
        int frames;  // of 1/60 s, with a 1 s cycle
        size_t expected;
    };
    // The bursts give 10 at 0 s and 5 at 0.5 s. Seventy frames are 1.17 s, so a looping system has
    // 10 + 5 and then 10 again: 25. At 30 a second one cycle adds 30 to the 15: 45. The 61st frame
    // makes sure that the whole cycle has passed.
    const Case cases[] = {
        {"burst at the start only", false, 0, 20, 10},
        {"second burst at 0.5 s", false, 0, 40, 15},
        {"one shot ends after a cycle", false, 0, 150, 15},
        {"looping bursts again", true, 0, 70, 25},
        {"rate of 30/s over one second plus bursts", false, 30, 61, 45},
    };
    for (const auto& c : cases) {
        Engine e;
        ParticleSystem* ps = MakeSystem(e);
        ps->duration = 1;
        ps->looping = c.looping;
        ps->emissionRate = c.rate;
        ps->bursts = {{0, 10}, {0.5f, 5}};
        // Far longer than any case runs, so no particle dies and the count equals the number
        // emitted.
        ps->lifetimeMin = ps->lifetimeMax = 100;
        ps->Play();
        Step(*ps, c.frames);
        EXPECT_EQ(ps->particleCount(), c.expected) << c.what;
        EXPECT_EQ(ps->isEmitting(), c.looping || c.frames < 60) << c.what;
    }
}

TEST(ParticleSystem, ParticlesAgeFallAndChangeOverTheirLife) {
    Engine e;
    ParticleSystem* ps = MakeSystem(e);
    ps->lifetimeMin = ps->lifetimeMax = 1;
    // Without speed or spawn radius, gravity alone moves the particles, and the values below can
    // be worked out.
    ps->speedMin = ps->speedMax = 0;
    ps->shapeRadius = 0;
    ps->gravity = 2;
    ps->startSizeMin = ps->startSizeMax = 2;
    ps->endSizeScale = 0.5f;
    ps->startColor = {1, 1, 1, 1};
    ps->endColor = {0, 0, 1, 0};
    ps->Emit(3);
    ASSERT_EQ(ps->particleCount(), 3u);
    EXPECT_EQ(ps->particles()[0].position, Vector3(1, 2, 3)) << "spawned at the object in world space";
    // Five steps of 0.1 s bring the particles to half of their 1 s life.
    Step(*ps, 5, 0.1f);
    const auto& p = ps->particles()[0];
    // Gravity is a multiplier of 9.81: after 0.5 s the speed is 9.81 * 2 * 0.5.
    EXPECT_NEAR(p.velocity.y, -9.81f * 2 * 0.5f, 1e-3f);
    EXPECT_LT(p.position.y, 2.0f);
    // Halfway between full size and the end scale of 0.5 is 0.75, so 2 becomes 1.5.
    EXPECT_NEAR(p.size, 2 * 0.75f, 1e-4f);
    EXPECT_NEAR(p.color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-4f);
    EXPECT_NEAR(p.color.b, 1.0f, 1e-4f);
    // Eleven steps in all make 1.1 s, clear of any rounding at exactly 1 s.
    Step(*ps, 6, 0.1f);
    EXPECT_EQ(ps->particleCount(), 0u) << "gone after their lifetime";
}

TEST(ParticleSystem, StopEndsEmissionAndClearRemovesParticles) {
    Engine e;
    ParticleSystem* ps = MakeSystem(e);
    ps->emissionRate = 60;
    ps->lifetimeMin = ps->lifetimeMax = 10;
    ps->maxParticles = 25;
    ps->Play();
    Step(*ps, 30);
    // Half a second at 60 a second would give about 30, so the cap is what holds it at 25.
    EXPECT_EQ(ps->particleCount(), 25u) << "capped at maxParticles";
    // Raised so that the cap cannot be the reason why the count stays the same below.
    ps->maxParticles = 400;
    ps->Stop();
    Step(*ps, 30);
    EXPECT_EQ(ps->particleCount(), 25u) << "no new particles after Stop; the old ones live on";
    // Stopped but not yet empty still counts as playing; clearing the particles ends it.
    EXPECT_TRUE(ps->isPlaying());
    ps->Stop(true);
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FALSE(ps->isPlaying());
    ps->Emit(4);
    EXPECT_EQ(ps->particleCount(), 4u) << "Emit works while stopped";
}

TEST(ParticleSystem, ConfettiPresetBurstsInPaletteColours) {
    Engine e;
    auto* object = e.activeScene().CreateObject("Confetti");
    object->SetActive(false);
    auto* ps = object->AddComponent<ParticleSystem>();
    ps->preset = "Confetti";
    object->SetActive(true);  // Awake applies the preset and starts playing
    EXPECT_EQ(ps->renderMode, engine::ParticleRenderMode::Confetti);
    EXPECT_FALSE(ps->palette.empty());
    e.RunFrames(2);
    ASSERT_GT(ps->particleCount(), 20u);
    for (const auto& p : ps->particles()) {
        // Compared by baseColor, the colour picked at birth, since color changes over the life.
        EXPECT_NE(std::find(ps->palette.begin(), ps->palette.end(), p.baseColor), ps->palette.end());
        EXPECT_GT(p.velocity.y, 0.0f) << "thrown upwards";
    }
    e.RunFor(4.0);
    EXPECT_FALSE(ps->isPlaying()) << "a one-shot blast ends";
    // An unknown name is reported by the return value.
    EXPECT_FALSE(ps->ApplyPreset("NoSuchLook"));
}

TEST(ParticleSystem, LocalSpaceParticlesStayRelativeToTheObject) {
    Engine e;
    ParticleSystem* ps = MakeSystem(e);
    ps->worldSpace = false;
    ps->shapeRadius = 0;
    ps->Emit(1);
    // The object stands at (1, 2, 3), so a zero position shows that it was not added in.
    EXPECT_EQ(ps->particles()[0].position, Vector3(0, 0, 0));
}

TEST(ParticleSystem, ScaledTimeDrivesTheSimulationInAScene) {
    Engine e;
    // Play is never called here: playOnAwake starts the system.
    ParticleSystem* ps = MakeSystem(e, true);
    ps->emissionRate = 60;
    ps->lifetimeMin = ps->lifetimeMax = 10;
    e.RunFrames(30);
    const size_t running = ps->particleCount();
    // Thirty frames are half a second, so 30 particles, give or take one at the edge of a frame.
    EXPECT_NEAR(static_cast<double>(running), 30.0, 1.0);
    e.time().scale = 0;
    e.RunFrames(30);
    EXPECT_EQ(ps->particleCount(), running) << "paused time emits nothing";
}

}  // namespace
