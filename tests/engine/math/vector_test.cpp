// Vector and colour behaviour: normalisation thresholds, spherical interpolation, angles, hex colours.
#include "engine/math/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/math/math_matchers.h"

namespace engine {
namespace {

using test::Near;

TEST(VectorNormalized, UnitLengthOrZeroBelowThreshold) {
    // The length is 5, so the components are divided by 5.
    EXPECT_TRUE(Near(Vector3(3, 4, 0).Normalized(), {0.6f, 0.8f, 0}, 1e-6f));
    // A length of 1e-4 is short but above the threshold, so the direction is kept and scaled up to
    // 1.
    EXPECT_TRUE(Near(Vector3(0, 0, -1e-4f).Normalized(), {0, 0, -1}, 1e-6f));
    // The threshold itself counts as too short: a length of 1e-5 already gives zero. The next row,
    // about 7e-6 long, lies below it.
    EXPECT_EQ(Vector3(1e-5f, 0, 0).Normalized(), Vector3::Zero());
    EXPECT_EQ(Vector3(5e-6f, -5e-6f, 0).Normalized(), Vector3::Zero());
    EXPECT_EQ(Vector3::Zero().Normalized(), Vector3::Zero());

    const Vector2 v = Vector2(-3, 4).Normalized();
    EXPECT_NEAR(v.x, -0.6f, 1e-6f);
    EXPECT_NEAR(v.y, 0.8f, 1e-6f);
    EXPECT_EQ(Vector2(1e-6f, 0).Normalized(), Vector2());
}

TEST(VectorLerp, ClampsTButUnclampedExtrapolates) {
    const Vector3 a{0, 0, 0};
    const Vector3 b{2, -4, 6};
    EXPECT_TRUE(Near(Vector3::Lerp(a, b, 0.25f), {0.5f, -1, 1.5f}, 1e-6f));
    // A clamped t must land on the end point itself, so these two are compared without a
    // tolerance.
    EXPECT_EQ(Vector3::Lerp(a, b, 3.0f), b);
    EXPECT_EQ(Vector3::Lerp(a, b, -1.0f), a);
    // One and a half times the way from a to b: 1.5 * (2, -4, 6) = (3, -6, 9).
    EXPECT_TRUE(Near(Vector3::LerpUnclamped(a, b, 1.5f), {3, -6, 9}, 1e-6f));
    const Vector2 l = Vector2::Lerp({0, 0}, {2, 2}, 7.0f);
    EXPECT_EQ(l, Vector2(2, 2));
}

// A case doesn't name the resulting vector but its length and its angle in degrees from a, the two
// things a slerp interpolates separately.
struct SlerpCase {
    Vector3 a;
    Vector3 b;
    float t;
    float magnitude;
    float angleFromA;
};

TEST(VectorSlerp, InterpolatesAngleAndMagnitude) {
    // Length and angle both move linearly with t. From (2, 0, 0) to (-4, 0, 0) at 0.25 the length
    // is 2 + 0.25 * 2 = 2.5 and the angle is 0.25 * 180 = 45. In the last row the ends are 135
    // degrees apart, so the midpoint lies at 67.5 with the mean of the lengths 1 and sqrt(2).
    const std::vector<SlerpCase> cases = {
        {{1, 0, 0}, {0, 0, 2}, 0.5f, 1.5f, 45},
        {{1, 0, 0}, {0, 0, 2}, 0.25f, 1.25f, 22.5f},
        {{0, 3, 0}, {0, 0, 1}, 0.5f, 2.0f, 45},
        {{2, 0, 0}, {-4, 0, 0}, 0.25f, 2.5f, 45},
        {{1, 0, 0}, {-1, 0, 0}, 0.5f, 1.0f, 90},
        {{0, 1, 0}, {0, -1, 0}, 0.5f, 1.0f, 90},
        {{1, 0, 0}, {3, 0, 0}, 0.5f, 2.0f, 0},
        {{1, 0, 0}, {-1, 1, 0}, 0.5f, (1 + std::sqrt(2.0f)) / 2, 67.5f},
    };
    for (const auto& c : cases) {
        const Vector3 r = Vector3::Slerp(c.a, c.b, c.t);
        SCOPED_TRACE(::testing::Message() << "a (" << c.a.x << ", " << c.a.y << ", " << c.a.z << ") b ("
                                          << c.b.x << ", " << c.b.y << ", " << c.b.z << ") t " << c.t);
        EXPECT_NEAR(r.Magnitude(), c.magnitude, 1e-4f);
        // An angle from a alone leaves a whole cone of directions open, which is why the check
        // after it is needed.
        EXPECT_NEAR(Vector3::Angle(c.a, r), c.angleFromA, 1e-3f);
        // The result stays on the arc from a to b: its angles to both ends add up.
        EXPECT_NEAR(Vector3::Angle(c.a, r) + Vector3::Angle(r, c.b), Vector3::Angle(c.a, c.b), 1e-3f);
    }
}

TEST(VectorSlerp, EndpointsClampAndZeroFallsBackToLerp) {
    const Vector3 a{1, 0, 0};
    const Vector3 b{0, 0, 2};
    EXPECT_TRUE(Near(Vector3::Slerp(a, b, 0), a, 1e-6f));
    EXPECT_TRUE(Near(Vector3::Slerp(a, b, 1), b, 1e-6f));
    EXPECT_TRUE(Near(Vector3::Slerp(a, b, 4), b, 1e-6f));
    EXPECT_TRUE(Near(Vector3::Slerp(a, b, -4), a, 1e-6f));
    // A zero vector has no direction to turn from, so the blend is a straight line: half of (0, 0,
    // 2) is (0, 0, 1).
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::Zero(), b, 0.5f), {0, 0, 1}, 1e-6f));
    EXPECT_TRUE(Near(Vector3::Slerp(a, Vector3::Zero(), 0.5f), {0.5f, 0, 0}, 1e-6f));
}

TEST(VectorSlerp, OppositeHorizontalVectorsStayHorizontal) {
    // Between opposite vectors any perpendicular axis gives a valid half turn. A y of 0 at the
    // midpoint shows that the turn goes about the vertical and not over the top.
    const Vector3 r = Vector3::Slerp({0, 0, 1}, {0, 0, -1}, 0.5f);
    EXPECT_NEAR(r.Magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(r.y, 0.0f, 1e-5f);
}

struct AngleCase {
    Vector3 from;
    Vector3 to;
    float degrees;
};

TEST(VectorAngle, UnsignedDegreesAndZeroForDegenerateInput) {
    // These components aren't exact in binary, so a cosine from the dot product and the lengths
    // can round to just above 1, where acos returns NaN. The rows with v, its multiple and its
    // negation look for that.
    const Vector3 v{0.1f, 0.2f, 0.3f};
    // With lengths of 1e-30 the squares underflow to 0 in float and the angle is reported as 0,
    // while squares of 1e-6 still fit and give a true 90. In the last row 1e-3 radians is about
    // 0.0573 degrees.
    const std::vector<AngleCase> cases = {
        {{1, 0, 0}, {0, 1, 0}, 90},
        {{1, 0, 0}, {-1, 0, 0}, 180},
        {{1, 0, 0}, {2, 0, 0}, 0},
        {{1, 1, 0}, {1, 0, 0}, 45},
        {v, v, 0},
        {v, v * 7.0f, 0},
        {v, -v, 180},
        {{0, 0, 0}, {1, 0, 0}, 0},
        {{1, 0, 0}, {0, 0, 0}, 0},
        {{1e-30f, 0, 0}, {0, 1e-30f, 0}, 0},
        // Far below the 1e-5 normalisation threshold but still a meaningful direction pair.
        {{1e-6f, 0, 0}, {0, 1e-6f, 0}, 90},
        // Small angles keep their precision instead of drowning in acos rounding.
        {{1, 0, 0}, {1, 1e-3f, 0}, 0.0572958f},
    };
    for (const auto& c : cases) {
        const float angle = Vector3::Angle(c.from, c.to);
        EXPECT_FALSE(std::isnan(angle));
        EXPECT_NEAR(angle, c.degrees, 1e-4f) << "from (" << c.from.x << ", " << c.from.y << ", " << c.from.z
                                             << ") to (" << c.to.x << ", " << c.to.y << ", " << c.to.z << ")";
    }
}

TEST(VectorSignedAngle, PositiveTurnsFromForwardToRightAboutUp) {
    // Swapping the two vectors or flipping the axis each reverses the sign, as the next two rows
    // show.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::Forward(), Vector3::Right(), Vector3::Up()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::Right(), Vector3::Forward(), Vector3::Up()), -90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::Forward(), Vector3::Right(), Vector3::Down()), -90.0f, 1e-4f);
    // Opposite vectors have a zero cross product, so the axis can't decide the sign; the result is
    // fixed as +180.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::Forward(), Vector3::Back(), Vector3::Up()), 180.0f, 1e-4f);
}

TEST(VectorMoveTowards, StopsAtTarget) {
    const Vector3 target{3, 4, 0};
    // The target is 5 away, so a step of 1 covers a fifth of (3, 4, 0).
    EXPECT_TRUE(Near(Vector3::MoveTowards({}, target, 1), {0.6f, 0.8f, 0}, 1e-6f));
    // A step equal to the distance counts as arrival and gives the target itself, without
    // rounding.
    EXPECT_EQ(Vector3::MoveTowards({}, target, 5), target);
    EXPECT_EQ(Vector3::MoveTowards({}, target, 50), target);
    // Distance and step are both 0, so there is no direction to divide out.
    EXPECT_EQ(Vector3::MoveTowards(target, target, 0), target);
}

TEST(VectorClampMagnitude, ShortensOnlyLongVectors) {
    // A length of 5 cut to 2.5 halves each component, which keeps the direction.
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({3, 4, 0}, 2.5f), {1.5f, 2, 0}, 1e-6f));
    // Below the limit the vector must come back unchanged, without being rescaled, hence the exact
    // comparison.
    EXPECT_EQ(Vector3::ClampMagnitude({0.3f, 0.4f, 0}, 2.5f), Vector3(0.3f, 0.4f, 0));
    // A negative limit means no length at all, not a flipped vector.
    EXPECT_EQ(Vector3::ClampMagnitude({3, 4, 0}, -1), Vector3::Zero());
    const Vector2 c = Vector2::ClampMagnitude({0, 10}, 3);
    EXPECT_NEAR(c.y, 3.0f, 1e-6f);
    EXPECT_EQ(Vector2::ClampMagnitude({0, 10}, -3), Vector2());
}

TEST(VectorProject, OntoNormalAndPlane) {
    const Vector3 v{2, 3, 4};
    // The normal isn't of unit length, so the dot product 15 must be divided by the squared length
    // 25 before it scales (0, 5, 0), giving (0, 3, 0).
    EXPECT_TRUE(Near(Vector3::Project(v, {0, 5, 0}), {0, 3, 0}, 1e-6f));
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane(v, {0, 5, 0}), {2, 0, 4}, 1e-6f));
    EXPECT_EQ(Vector3::Project(v, Vector3::Zero()), Vector3::Zero());
    // Nothing can be taken away along a zero normal, so the vector stays whole.
    EXPECT_EQ(Vector3::ProjectOnPlane(v, Vector3::Zero()), v);
}

struct HexCase {
    std::string text;
    Color expected;
};

TEST(ColorFromHex, ParsesSixAndEightDigitsAnyCase) {
    // The leading # is optional and each pair of digits is one channel over 255, so 80 gives 128 /
    // 255. Six digits leave alpha at 1, while eight set it, even to 0.
    const std::vector<HexCase> cases = {
        {"#FF8000", {1, 128 / 255.0f, 0, 1}},
        {"ff8000", {1, 128 / 255.0f, 0, 1}},
        {"#ff800080", {1, 128 / 255.0f, 0, 128 / 255.0f}},
        {"#AbCdEf", {0xAB / 255.0f, 0xCD / 255.0f, 0xEF / 255.0f, 1}},
        {"00000000", {0, 0, 0, 0}},
        {"#FFFFFFFF", {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        Color out;
        // A failed parse leaves nothing worth comparing in the colour, so the test stops here.
        ASSERT_TRUE(Color::FromHex(c.text.c_str(), out)) << c.text;
        EXPECT_FLOAT_EQ(out.r, c.expected.r) << c.text;
        EXPECT_FLOAT_EQ(out.g, c.expected.g) << c.text;
        EXPECT_FLOAT_EQ(out.b, c.expected.b) << c.text;
        EXPECT_FLOAT_EQ(out.a, c.expected.a) << c.text;
    }
}

TEST(ColorFromHex, RejectsMalformedTextAndLeavesOutputAlone) {
    // No channel is 0 or 1 and all four differ, so a channel that was cleared, filled or swapped
    // shows up.
    const Color sentinel{0.25f, 0.5f, 0.75f, 0.125f};
    // Some texts have the right length but a wrong character: 0xFF0000 is eight characters long,
    // yet x is no hex digit, and "#FF 000" hides a blank among six. Others have a wrong count, or
    // a second # where a digit belongs.
    for (const char* text : {"", "#", "#12345", "#1234567", "#GG0000", "#FF00001122", "#FF 000", "##FF0000",
                             "FF0000 ", "0xFF0000", "#FF00"}) {
        // Each text starts from a fresh copy, so a write caused by one can't show up under the
        // next.
        Color out = sentinel;
        EXPECT_FALSE(Color::FromHex(text, out)) << "'" << text << "'";
        EXPECT_EQ(out, sentinel) << "'" << text << "'";
    }
    Color out = sentinel;
    EXPECT_FALSE(Color::FromHex(nullptr, out));
    EXPECT_EQ(out, sentinel);
}

TEST(ColorLerp, ClampsT) {
    const Color a{0, 0, 0, 0};
    const Color b{1, 0.5f, 0.25f, 1};
    // Alpha is blended like the other three channels.
    const Color mid = Color::Lerp(a, b, 0.5f);
    EXPECT_FLOAT_EQ(mid.r, 0.5f);
    EXPECT_FLOAT_EQ(mid.g, 0.25f);
    EXPECT_FLOAT_EQ(mid.b, 0.125f);
    EXPECT_FLOAT_EQ(mid.a, 0.5f);
    EXPECT_EQ(Color::Lerp(a, b, 2), b);
    EXPECT_EQ(Color::Lerp(a, b, -2), a);
}

}  // namespace
}  // namespace engine
