// The crowd's velocity sampler against Detour's obstacle avoidance query: on seeded random scenes of
// neighbours and walls, both must choose the same velocity with every avoidance quality.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include <DetourObstacleAvoidance.h>

#include "engine/nav/velocity_sampler.h"

namespace {

struct QueryDeleter {
    void operator()(dtObstacleAvoidanceQuery* q) const { dtFreeObstacleAvoidanceQuery(q); }
};

// The crowd's presets: Low, Medium, Good, High.
dtObstacleAvoidanceParams Preset(int quality) {
    constexpr unsigned char kPatterns[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    dtObstacleAvoidanceParams p{};
    p.velBias = 0.5f;
    p.weightDesVel = 2.0f;
    p.weightCurVel = 0.75f;
    p.weightSide = 0.75f;
    p.weightToi = 2.5f;
    p.horizTime = 2.5f;
    p.gridSize = 33;
    p.adaptiveDivs = kPatterns[quality][0];
    p.adaptiveRings = kPatterns[quality][1];
    p.adaptiveDepth = kPatterns[quality][2];
    return p;
}

TEST(VelocitySampler, ChoosesWhatDetoursQueryChoosesOnRandomScenes) {
    std::unique_ptr<dtObstacleAvoidanceQuery, QueryDeleter> detour(dtAllocObstacleAvoidanceQuery());
    ASSERT_TRUE(detour->init(engine::VelocitySampler::kMaxCircles, engine::VelocitySampler::kMaxSegments));
    engine::VelocitySampler sampler;
    // Four samples at a time: on a processor with wider lanes, `sampler` takes eight, and both choose alike.
    engine::VelocitySampler narrow;
    narrow.SetWideLanes(false);
    std::mt19937 rng(20261223);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> circles(0, 6), segments(0, 5), quality(0, 3);

    int cases = 0, moved = 0, avoided = 0;
    for (int n = 0; n < 4000; ++n) {
        const float pos[3] = {unit(rng) * 50, unit(rng) * 0.3f, unit(rng) * 50};
        const float vmax = 0.5f + 4.5f * (unit(rng) + 1) / 2;
        // Dense packs (neighbours within a metre or two) as well as spread ones.
        const float spread = n % 2 ? 1.5f : 6.0f;
        float dvel[3] = {unit(rng) * vmax, 0, unit(rng) * vmax};
        if (n % 7 == 0) dvel[0] = dvel[2] = 0;  // wants no speed, still dodges
        const float vel[3] = {unit(rng) * vmax, 0, unit(rng) * vmax};
        const float radius = 0.3f + 0.3f * (unit(rng) + 1);

        detour->reset();
        sampler.Reset();
        narrow.Reset();
        const int nc = circles(rng);
        for (int i = 0; i < nc; ++i) {
            const float p[3] = {pos[0] + unit(rng) * spread, pos[1] + unit(rng) * 0.2f,
                                pos[2] + unit(rng) * spread};
            const float v[3] = {unit(rng) * 4, 0, unit(rng) * 4};
            const float dv[3] = {unit(rng) * 4, 0, unit(rng) * 4};
            const float r = 0.3f + 0.3f * (unit(rng) + 1);
            detour->addCircle(p, r, v, dv);
            sampler.AddCircle(p, r, v, dv);
            narrow.AddCircle(p, r, v, dv);
        }
        const int ns = segments(rng);
        for (int i = 0; i < ns; ++i) {
            float p[3] = {pos[0] + unit(rng) * 4, pos[1], pos[2] + unit(rng) * 4};
            float q[3] = {p[0] + unit(rng) * 3, pos[1], p[2] + unit(rng) * 3};
            if (i == 0 && n % 5 == 0) {  // a wall through the agent's feet
                p[0] = pos[0] - 1;
                p[2] = pos[2];
                q[0] = pos[0] + 1;
                q[2] = pos[2];
            }
            detour->addSegment(p, q);
            sampler.AddSegment(p, q);
            narrow.AddSegment(p, q);
        }
        const dtObstacleAvoidanceParams params = Preset(quality(rng));
        float expected[3], got[3];
        const int expectedSamples =
            detour->sampleVelocityAdaptive(pos, radius, vmax, vel, dvel, expected, &params, nullptr);
        const int gotSamples = sampler.SampleAdaptive(pos, radius, vmax, vel, dvel, got, params);
        float gotNarrow[3];
        EXPECT_EQ(narrow.SampleAdaptive(pos, radius, vmax, vel, dvel, gotNarrow, params), gotSamples);
        EXPECT_EQ(std::memcmp(got, gotNarrow, sizeof(got)), 0) << "case " << n;
        ++cases;
        EXPECT_EQ(gotSamples, expectedSamples) << "case " << n;
        EXPECT_NEAR(got[0], expected[0], 1e-5f) << "case " << n;
        EXPECT_EQ(got[1], 0.0f);
        EXPECT_NEAR(got[2], expected[2], 1e-5f) << "case " << n;
        if (std::hypot(expected[0], expected[2]) > 0.01f) ++moved;
        if (std::hypot(expected[0] - dvel[0], expected[2] - dvel[2]) > 0.1f) ++avoided;
    }
    // The scenes exercise the choice: most samples move, and many steer away from the wanted velocity.
    EXPECT_GT(moved, cases / 2);
    EXPECT_GT(avoided, cases / 4);
}

}  // namespace
