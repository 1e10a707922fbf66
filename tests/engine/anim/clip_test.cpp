// Clip data: curve interpolation, track and event lists, and the 1D mixer's weights.
#include <gtest/gtest.h>

#include <vector>

#include "anim_fixture.h"
#include "engine/anim/animator_controller.h"

namespace anim_test {
namespace {

// Checks clip data without any rig or Animator: what a curve returns at a time, how a clip files
// its tracks and events, and how a 1D blend tree shares out weight. Clips and curves are filled
// through chained calls, so the tests add entries out of order or twice and then look at the
// stored lists. Sampling a track combines its curves into one part pose, and the blend tree turns
// a single value into one weight per child.
TEST(AnimationClip, CurvesInterpolateBetweenKeysAndHoldTheEnds) {
    struct Case {
        CurveInterpolation mode;
        float t;
        float expected;
    };
    // Keys: 0 at 0.2, 10 at 0.6, 20 at 1.0.
    const Case cases[] = {
        {CurveInterpolation::Linear, 0.0f, 0},       {CurveInterpolation::Linear, 0.2f, 0},
        {CurveInterpolation::Linear, 0.3f, 2.5f},    {CurveInterpolation::Linear, 0.4f, 5},
        {CurveInterpolation::Linear, 0.8f, 15},      {CurveInterpolation::Linear, 1.5f, 20},
        {CurveInterpolation::Smooth, 0.3f, 1.5625f},  // smoothstep(0.25) = 0.15625
        {CurveInterpolation::Smooth, 0.4f, 5},       {CurveInterpolation::Smooth, 0.5f, 8.4375f},
        {CurveInterpolation::Step, 0.59f, 0},        {CurveInterpolation::Step, 0.6f, 10},
        {CurveInterpolation::Step, 0.99f, 10},
    };
    for (const Case& c : cases) {
        Vector3Curve curve;
        curve.interpolation = c.mode;
        // Added out of order: keys are kept sorted.
        curve.Key(1.0f, {20, 0, 0}).Key(0.2f, {0, 0, 0}).Key(0.6f, {10, 1, 0});
        // Only x is compared. Smooth eases within a segment: 0.5 is three quarters of the way from
        // 0.2 to 0.6, and 0.75 * 0.75 * (3 - 1.5) = 0.84375, times 10 gives 8.4375.
        EXPECT_NEAR(curve.Evaluate(c.t).x, c.expected, 1e-4f) << static_cast<int>(c.mode) << " at " << c.t;
    }
    Vector3Curve replaced;
    replaced.Key(0.5f, {1, 0, 0}).Key(0.5f, {2, 0, 0});
    // A second key at the same time replaces the first instead of standing beside it.
    EXPECT_EQ(replaced.keys.size(), 1u);
    EXPECT_EQ(replaced.Evaluate(0.1f).x, 2.0f);
}

TEST(AnimationClip, TracksAreFoundByPartAndEmptyChannelsKeepTheBindPose) {
    AnimationClip clip("Swing", 0.5f, false);
    clip.Track("Arm").rotation.Key(0, {}).Key(1, {-90, 0, 0});
    clip.Track("Arm").position.Key(0, {0, 1, 0});
    // Asking for "Arm" twice returns the same track, so rotation and position end up together.
    EXPECT_EQ(clip.tracks.size(), 1u);
    ASSERT_NE(clip.FindTrack("Arm"), nullptr);
    EXPECT_EQ(clip.FindTrack("Leg"), nullptr);
    // Sample takes its time on the scale of the keys: 0.5 is halfway between 0 and 1, hence -45
    // degrees. The scale curve has no keys and gives one.
    const PartPose pose = clip.FindTrack("Arm")->Sample(0.5f);
    EXPECT_TRUE(Near(pose.position, {0, 1, 0}));
    EXPECT_TRUE(SameRotation(pose.rotation, Quaternion::Euler(-45, 0, 0)));
    EXPECT_EQ(pose.scale, Vector3::One());
}

TEST(AnimationClip, EventsStaySortedAndKeepTheOrderAddedAtOneMoment) {
    AnimationClip clip("C", 1, true);
    clip.AddEvent(0.5f, "b").AddEvent(0.1f, "a").AddEvent(0.5f, "c").AddEvent(1.0f, "d");
    std::vector<std::string> names;
    for (const auto& e : clip.events) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d"}));
    // A clip of zero length plays for one frame at 60 per second, which keeps the length above
    // zero.
    EXPECT_FLOAT_EQ(AnimationClip("Zero", 0, false).PlayableLength(), 1.0f / 60.0f);
}

TEST(BlendTree1D, WeightsFollowTheNeighbouringThresholds) {
    struct Case {
        std::vector<float> thresholds;
        float value;
        std::vector<float> weights;
    };
    const Case cases[] = {
        {{0, 1}, -1, {1, 0}},
        {{0, 1}, 0, {1, 0}},
        {{0, 1}, 0.25f, {0.75f, 0.25f}},
        {{0, 1}, 1, {0, 1}},
        {{0, 1}, 2, {0, 1}},
        {{0, 0.5f, 1}, 0.75f, {0, 0.5f, 0.5f}},
        {{0, 0.5f, 1}, 0.5f, {0, 1, 0}},
        {{1, 0, 0.5f}, 0.25f, {0, 0.5f, 0.5f}},  // children in any order
        {{2}, 7, {1}},
        {{}, 1, {}},
    };
    for (const Case& c : cases) {
        BlendTree1D tree;
        // The clip pointer can be null because weights depend on thresholds alone. For 0.75
        // between 0.5 and 1, each neighbour gets half; outside the range the nearest end gets
        // everything.
        for (float t : c.thresholds) tree.children.push_back({nullptr, t, 1});
        std::vector<float> weights;
        tree.ComputeWeights(c.value, weights);
        // Must stop the test on a mismatch, since the loop indexes both lists by the same count.
        ASSERT_EQ(weights.size(), c.weights.size());
        for (size_t i = 0; i < weights.size(); ++i)
            EXPECT_FLOAT_EQ(weights[i], c.weights[i]) << "value " << c.value;
    }
}

}  // namespace
}  // namespace anim_test
