// Scalar helpers: angle wrapping, repeat and ping-pong cycles, rounding, easing.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/math/vector.h"

namespace engine {
namespace {

// Checks the scalar helpers against tables of worked values, with this row type shared by the
// helpers that take two inputs. The table loops print the inputs, so a failure names its row. The
// rows concentrate on the edges: ends of half-open ranges, exact halves, degenerate lengths and
// values that do not fit an int.
struct BinaryCase {
    float a;
    float b;
    float expected;
};

TEST(MathfDeltaAngle, ShortestDifferenceInHalfOpenRange) {
    // From 10 to 350 the raw difference is 340, and 340 - 360 = -20 is the shorter way. A half
    // turn is ambiguous and comes out as +180 in both directions.
    const std::vector<BinaryCase> cases = {
        {0, 90, 90},   {0, 270, -90},  {0, 180, 180},        {180, 0, 180}, {10, 350, -20},
        {350, 10, 20}, {0, 540, 180},  {0, -180, 180},       {720, 0, 0},   {0, -190, 170},
        {-45, 45, 90}, {90, -90, 180}, {0, 180.5f, -179.5f},
    };
    for (const auto& c : cases) {
        const float d = mathf::DeltaAngle(c.a, c.b);
        EXPECT_NEAR(d, c.expected, 1e-4f) << "DeltaAngle(" << c.a << ", " << c.b << ")";
        // The lower bound is strict and the upper one is not, so -180 is never a valid result.
        EXPECT_GT(d, -180.0f);
        EXPECT_LE(d, 180.0f);
    }
}

TEST(MathfRepeat, WrapsIntoHalfOpenRange) {
    // Negative input wraps upwards, unlike std::fmod, which keeps the sign: -1 with length 3 gives
    // 2, not -1.
    const std::vector<BinaryCase> cases = {
        {5, 3, 2},
        {-1, 3, 2},
        {3, 3, 0},
        {0, 3, 0},
        {-3, 3, 0},
        {7.5f, 2.5f, 0},
        {370, 360, 10},
        {-10, 360, 350},
        {1.25f, 1, 0.25f},
        // Rounding would land exactly on the length, which is the same point of the cycle as zero.
        {-1e-8f, 360, 0},
        // A degenerate length has no cycle.
        {5, 0, 0},
        {5, -2, 0},
    };
    for (const auto& c : cases) {
        const float r = mathf::Repeat(c.a, c.b);
        EXPECT_NEAR(r, c.expected, 1e-5f) << "Repeat(" << c.a << ", " << c.b << ")";
        // A length of zero or less returns 0, which is not below that length, so the bound holds
        // only for positive lengths.
        if (c.b > 0) {
            EXPECT_LT(r, c.b) << "Repeat(" << c.a << ", " << c.b << ")";
        }
    }
}

TEST(MathfPingPong, BouncesBetweenZeroAndLength) {
    // The cycle is twice the length. For length 2, 5 wraps to 1 and gives 1, while -1 wraps to 3,
    // which is on the way back, and gives 2 - 1 = 1.
    const std::vector<BinaryCase> cases = {
        {0, 2, 0}, {1, 2, 1},  {2, 2, 2},       {3, 2, 1}, {4, 2, 0},
        {5, 2, 1}, {-1, 2, 1}, {2.5f, 2, 1.5f}, {7, 3, 1},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(mathf::PingPong(c.a, c.b), c.expected, 1e-5f) << "PingPong(" << c.a << ", " << c.b << ")";
    }
}

TEST(MathfRoundToInt, HalvesGoToEven) {
    // 0.49999997 and 8388609 catch rounding done by adding 0.5 and taking the floor: the float
    // sums round up to 1 and 8388610.
    const std::vector<std::pair<float, int>> cases = {
        {0.5f, 0},  {1.5f, 2},          {2.5f, 2},        {3.5f, 4},
        {-0.5f, 0}, {-1.5f, -2},        {-2.5f, -2},      {2.4f, 2},
        {2.6f, 3},  {-2.4f, -2},        {-2.6f, -3},      {0, 0},
        {-0.0f, 0}, {1e9f, 1000000000}, {0.49999997f, 0}, {8388609.0f, 8388609},
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(mathf::RoundToInt(v), expected) << v;
}

TEST(MathfRounding, FloorCeilAndOutOfRangeSaturate) {
    EXPECT_EQ(mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(mathf::FloorToInt(2.9f), 2);
    EXPECT_EQ(mathf::CeilToInt(-0.5f), 0);
    EXPECT_EQ(mathf::CeilToInt(2.1f), 3);
    EXPECT_EQ(mathf::CeilToInt(3.0f), 3);
    // Converting these to int directly is undefined behaviour.
    EXPECT_EQ(mathf::RoundToInt(1e10f), INT_MAX);
    // Results outside the int range stick to the nearest limit.
    EXPECT_EQ(mathf::FloorToInt(-1e10f), INT_MIN);
    EXPECT_EQ(mathf::CeilToInt(std::numeric_limits<float>::infinity()), INT_MAX);
    // NaN has no nearest limit, so it maps to 0.
    EXPECT_EQ(mathf::RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(MathfSmoothStep, HermiteOnClampedT) {
    // The weight is 3t^2 - 2t^3 after clamping t to 0..1. For t = 0.25 that is 0.1875 - 0.03125 =
    // 0.15625, times 10 is 1.5625.
    const std::vector<std::pair<float, float>> cases = {
        {0, 0}, {0.25f, 1.5625f}, {0.5f, 5}, {0.75f, 8.4375f}, {1, 10}, {-1, 0}, {2, 10},
    };
    for (const auto& [t, expected] : cases) EXPECT_NEAR(mathf::SmoothStep(0, 10, t), expected, 1e-5f) << t;
    EXPECT_NEAR(mathf::SmoothStep(10, 0, 0.25f), 8.4375f, 1e-5f);
    EXPECT_NEAR(mathf::SmoothStep(2, 4, 0.5f), 3.0f, 1e-6f);
}

TEST(MathfInterpolation, LerpInverseLerpLerpAngleMoveTowards) {
    EXPECT_FLOAT_EQ(mathf::Lerp(2, 4, 0.5f), 3);
    EXPECT_FLOAT_EQ(mathf::Lerp(2, 4, 2), 4);
    EXPECT_FLOAT_EQ(mathf::Lerp(2, 4, -1), 2);
    EXPECT_FLOAT_EQ(mathf::LerpUnclamped(2, 4, 2), 6);
    EXPECT_FLOAT_EQ(mathf::InverseLerp(2, 4, 3), 0.5f);
    // Reversed ends work too: (3.5 - 4) / (2 - 4) = 0.25.
    EXPECT_FLOAT_EQ(mathf::InverseLerp(4, 2, 3.5f), 0.25f);
    EXPECT_FLOAT_EQ(mathf::InverseLerp(2, 4, 9), 1);
    // Equal ends would divide by zero, so the result is defined as 0.
    EXPECT_FLOAT_EQ(mathf::InverseLerp(2, 2, 2), 0);
    // The short way from 350 to 10 is +20, and half of it gives 360. The result is not wrapped
    // back to 0.
    EXPECT_FLOAT_EQ(mathf::LerpAngle(350, 10, 0.5f), 360);
    EXPECT_FLOAT_EQ(mathf::LerpAngle(10, 350, 0.5f), 0);
    EXPECT_FLOAT_EQ(mathf::LerpAngle(0, 90, 2), 90);
    EXPECT_FLOAT_EQ(mathf::MoveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(mathf::MoveTowards(0, -10, 3), -3);
    // The last step stops at the target instead of overshooting to 3.
    EXPECT_FLOAT_EQ(mathf::MoveTowards(0, 2, 3), 2);
}

TEST(MathfClamp, FloatIntAndUnitRange) {
    EXPECT_FLOAT_EQ(mathf::Clamp(5.0f, 0.0f, 3.0f), 3);
    EXPECT_FLOAT_EQ(mathf::Clamp(-5.0f, 0.0f, 3.0f), 0);
    EXPECT_FLOAT_EQ(mathf::Clamp(1.5f, 0.0f, 3.0f), 1.5f);
    EXPECT_EQ(mathf::Clamp(7, 1, 5), 5);
    EXPECT_EQ(mathf::Clamp(-7, 1, 5), 1);
    EXPECT_FLOAT_EQ(mathf::Clamp01(1.5f), 1);
    EXPECT_FLOAT_EQ(mathf::Clamp01(-0.5f), 0);
}

TEST(MathfApproximately, RelativeTolerance) {
    EXPECT_TRUE(mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(mathf::Approximately(1.0f, 1.0001f));
    // The tolerance grows with the values: 0.5 is accepted at a million, while 0.0001 is too much
    // at 1.
    EXPECT_TRUE(mathf::Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_TRUE(mathf::Approximately(0.0f, 0.0f));
    EXPECT_FALSE(mathf::Approximately(0.0f, 1e-30f));
}

}  // namespace
}  // namespace engine
