// The seeded generator: pinned sequences (the same on every platform), bounds and the geometric draws.
#include "engine/text/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {
namespace {

// Pins the generator's exact output for given seeds, then checks the properties callers lean on:
// reseeding restarts the sequence, ranges keep to their bounds, and the circle and sphere draws
// land on their shapes. Every draw advances the generator's state, so pinned values depend on the
// calls made before them. The seeds are fixed, so the statistical tolerances give the same verdict
// on each run.
TEST(RandomTest, PinnedSequences) {
    Random zero(0);
    EXPECT_EQ(zero.NextUInt(), 3737715805u);
    EXPECT_EQ(zero.NextUInt(), 2584255861u);
    EXPECT_EQ(zero.NextUInt(), 2876756834u);
    EXPECT_EQ(zero.NextUInt(), 3286328325u);

    Random answer(42);
    EXPECT_EQ(answer.NextUInt(), 1776835114u);
    EXPECT_EQ(answer.NextUInt(), 4165204688u);

    Random values(42);
    // Agrees with the raw draw above for the same seed: 1776835114 / 2^32 is about 0.4137.
    EXPECT_EQ(values.Value(), 0.413701683f);
    EXPECT_EQ(values.Value(), 0.9697873f);
    EXPECT_EQ(values.Value(), 0.00398397492f);

    Random mixed(0);
    // Seed 0 again, so the raw draws are the four pinned first: 3737715805 / 2^32 is about 0.870,
    // which scaled to 0..100 gives 87. The fourth, about 0.765, becomes -5 + 7.65 in the float
    // range. Reordering these calls changes every later value.
    EXPECT_EQ(mixed.Range(0, 100), 87);
    EXPECT_EQ(mixed.Range(0, 100), 60);
    EXPECT_EQ(mixed.Range(0, 100), 66);
    EXPECT_EQ(mixed.Range(-5.0f, 5.0f), 2.65157986f);
    EXPECT_EQ(mixed.Range(-5.0f, 5.0f), -1.38341403f);
    const Vector2 circle = mixed.InsideUnitCircle();
    EXPECT_EQ(circle.x, -0.243205965f);
    EXPECT_EQ(circle.y, 0.518381357f);
    const Vector3 sphere = mixed.OnUnitSphere();
    EXPECT_EQ(sphere.x, 0.701134205f);
    EXPECT_EQ(sphere.y, 0.582078934f);
    EXPECT_EQ(sphere.z, 0.411819041f);
}

// Takes the generator by reference, so the caller's sequence moves on by count draws.
std::vector<uint32_t> Draw(Random& random, int count) {
    std::vector<uint32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(random.NextUInt());
    return out;
}

TEST(RandomTest, SameSeedSameSequenceAndReseedRestarts) {
    Random a(123456789);
    Random b(123456789);
    const auto first = Draw(a, 1000);
    EXPECT_EQ(first, Draw(b, 1000));
    Random other(123456790);
    EXPECT_NE(first, Draw(other, 1000));
    // a has already made 1000 draws, so a match here shows that Seed resets the whole state.
    a.Seed(123456789);
    EXPECT_EQ(first, Draw(a, 1000));
}

TEST(RandomTest, GlobalFollowsSeedGlobal) {
    Random::SeedGlobal(7);
    Random local(7);
    EXPECT_EQ(Draw(Random::Global(), 50), Draw(local, 50));
    // The global generator outlives this test, so it is left at a known seed.
    Random::SeedGlobal(0);
}

TEST(RandomTest, IntRangeExcludesMaxAndCoversEveryValue) {
    Random random(99);
    std::array<int, 10> hits{};
    for (int i = 0; i < 20000; ++i) {
        const int v = random.Range(0, 10);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
        ++hits[static_cast<std::size_t>(v)];
    }
    // 20000 draws over 10 values average 2000 each, with 10 percent allowed either way.
    for (const int count : hits) EXPECT_NEAR(count, 2000, 200);

    for (int i = 0; i < 1000; ++i) {
        const int v = random.Range(-3, -1);
        ASSERT_TRUE(v == -3 || v == -2) << v;
        // The span of this range is 2^32 - 1, which does not fit in an int, so computing max - min
        // in int would overflow.
        const int wide = random.Range(INT_MIN, INT_MAX);
        ASSERT_LT(wide, INT_MAX);
    }
    // An empty or reversed integer range returns its first argument instead of failing.
    EXPECT_EQ(random.Range(5, 5), 5);
    EXPECT_EQ(random.Range(5, 3), 5);
    EXPECT_EQ(random.Range(5, 6), 5);
}

TEST(RandomTest, FloatRangesStayInsideBothEnds) {
    Random random(2024);
    float lowest = 1.0f;
    float highest = 0.0f;
    for (int i = 0; i < 100000; ++i) {
        const float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        const float r = random.Range(0.1f, 0.3f);
        ASSERT_GE(r, 0.1f);
        ASSERT_LE(r, 0.3f);
        // Unlike the integer version, a reversed float range still draws between the two ends.
        const float swapped = random.Range(5.0f, 2.0f);
        ASSERT_GE(swapped, 2.0f);
        ASSERT_LE(swapped, 5.0f);
        // The width, 6e38, is beyond the float maximum, so a plain float max - min would become
        // infinite.
        const float huge = random.Range(-3.0e38f, 3.0e38f);
        ASSERT_TRUE(std::isfinite(huge));
    }
    // Guards against a generator that keeps to the bounds but covers just part of them.
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
    EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
}

TEST(RandomTest, GeometricDrawsStayOnTheirShapes) {
    Random random(5);
    Vector3 sum;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
        const Vector2 c = random.InsideUnitCircle();
        ASSERT_LE(c.SqrMagnitude(), 1.0f);
        const Vector3 inside = random.InsideUnitSphere();
        ASSERT_LE(inside.SqrMagnitude(), 1.0f);
        const Vector3 on = random.OnUnitSphere();
        ASSERT_NEAR(on.Magnitude(), 1.0f, 1e-6f);
        sum += on;
    }
    // Uniform directions average out; a biased sampler (e.g. normalising a cube) would still pass this,
    // but a sign or axis mistake would not.
    EXPECT_NEAR(sum.x / kDraws, 0.0f, 0.02f);
    EXPECT_NEAR(sum.y / kDraws, 0.0f, 0.02f);
    EXPECT_NEAR(sum.z / kDraws, 0.0f, 0.02f);
}

}  // namespace
}  // namespace engine
