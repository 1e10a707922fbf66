// Quaternion conventions: Euler order and handedness, look and from-to rotations, interpolation.
#include "engine/math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/engine/math/math_matchers.h"

namespace engine {
namespace {

using test::IsUnit;
using test::Near;
using test::SameRotation;

// Forward is +Z, right is +X and up is +Y: the cases below rely on this, for example when a yaw of
// 45 degrees must take kF to (1, 0, 1) normalised.
const Vector3 kF = Vector3::Forward();
const Vector3 kB = Vector3::Back();
const Vector3 kR = Vector3::Right();
const Vector3 kL = Vector3::Left();
const Vector3 kU = Vector3::Up();
const Vector3 kD = Vector3::Down();

// Angles are in degrees, with x as pitch, y as yaw and z as roll. The expected vector is what the
// rotation makes of the input.
struct EulerCase {
    Vector3 euler;
    Vector3 input;
    Vector3 expected;
};

TEST(QuaternionEuler, RotatesBasisVectorsLeftHanded) {
    // Each row follows one axis through the turns. For {90, 90, 90} the roll takes right to up,
    // the pitch takes up to forward and the yaw takes forward back to right. In {90, 90, 0} the
    // pitch sends forward down and the yaw leaves it there, whereas yaw before pitch would end at
    // right, so the row pins the order.
    const std::vector<EulerCase> cases = {
        {{0, 90, 0}, kF, kR},
        {{0, 90, 0}, kR, kB},
        {{0, -90, 0}, kF, kL},
        {{0, 180, 0}, kF, kB},
        {{90, 0, 0}, kF, kD},
        {{90, 0, 0}, kU, kF},
        {{-90, 0, 0}, kF, kU},
        {{0, 0, 90}, kR, kU},
        {{0, 0, 90}, kU, kL},
        {{0, 0, 90}, kF, kF},
        {{0, 0, 0}, kR, kR},
        // Z first, then X, then Y.
        {{90, 90, 0}, kF, kD},
        {{90, 90, 0}, kR, kB},
        {{0, 90, 90}, kU, kF},
        {{90, 0, 90}, kR, kF},
        {{90, 90, 90}, kR, kR},
        {{0, 45, 0}, kF, Vector3(1, 0, 1).Normalized()},
    };
    for (const auto& c : cases) {
        const Quaternion q = Quaternion::Euler(c.euler);
        EXPECT_TRUE(Near(q * c.input, c.expected))
            << "Euler(" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")";
        // Near looks at one rotated vector per row, so the length of the quaternion gets a check
        // of its own.
        EXPECT_TRUE(IsUnit(q));
    }
}

TEST(QuaternionEuler, ComposesYAfterXAfterZ) {
    // A product works from right to left, so the roll of 60 comes first, then the pitch of 30,
    // then the yaw of 45. The arguments of Euler are in x, y, z order, which is not the order in
    // which they are applied.
    const Quaternion composed =
        Quaternion::AngleAxis(45, kU) * Quaternion::AngleAxis(30, kR) * Quaternion::AngleAxis(60, kF);
    EXPECT_TRUE(SameRotation(Quaternion::Euler(30, 45, 60), composed));
}

TEST(QuaternionProduct, AppliesRightOperandFirst) {
    const Quaternion yaw = Quaternion::Euler(0, 90, 0);
    const Quaternion pitch = Quaternion::Euler(90, 0, 0);
    // Pitch forward down, then yaw: down stays down.
    EXPECT_TRUE(Near((yaw * pitch) * kF, kD));
    // Yaw forward to right, then pitch about X: right stays right.
    EXPECT_TRUE(Near((pitch * yaw) * kF, kR));

    // Turns about all three axes and a point off every axis leave no symmetry that could hide
    // swapped operands. The point isn't of unit length either, so the product must also keep
    // lengths.
    const Quaternion a = Quaternion::Euler(12, 34, 56);
    const Quaternion b = Quaternion::Euler(-70, 5, 100);
    const Vector3 p{0.3f, -2.0f, 1.5f};
    EXPECT_TRUE(Near((a * b) * p, a * (b * p)));
}

TEST(QuaternionAngleAxis, NormalisesAxisAndRejectsZero) {
    // The length of the axis must not leak into the angle: 90 degrees about (0, 5, 0) is a plain
    // yaw of 90.
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(90, {0, 5, 0}), Quaternion::Euler(0, 90, 0)));
    // Turning about the negated axis is the same as turning the other way, so 90 about -X equals a
    // pitch of -90.
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(90, {-3, 0, 0}), Quaternion::Euler(-90, 0, 0)));
    // A zero axis has no direction to normalise, and the result is the exact identity rather than
    // a division by zero.
    EXPECT_EQ(Quaternion::AngleAxis(90, Vector3::Zero()), Quaternion::Identity());
}

TEST(QuaternionInverse, UndoesRotationAndHandlesNonUnit) {
    const Quaternion q = Quaternion::Euler(20, -130, 75);
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::Identity()));
    const Vector3 p{1, 2, 3};
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * p), p));

    // Doubling the components makes the squared length 4. A bare conjugate would then give a
    // product with w = 4, and only an inverse divided by the squared length brings w back to 1.
    const Quaternion doubled{q.x * 2, q.y * 2, q.z * 2, q.w * 2};
    const Quaternion product = doubled * Quaternion::Inverse(doubled);
    EXPECT_NEAR(product.w, 1.0f, 1e-5f);
    // The squared length is 0 here, so the division has no answer and identity stands in for it.
    EXPECT_EQ(Quaternion::Inverse({0, 0, 0, 0}), Quaternion::Identity());
}

TEST(QuaternionNormalized, ScalesToUnitAndZeroBecomesIdentity) {
    // The components are given as x, y, z, w. The length is 5, from 3 and 4, so y becomes 3 / 5
    // and w becomes 4 / 5.
    const Quaternion q = Quaternion(0, 3, 0, 4).Normalized();
    EXPECT_NEAR(q.y, 0.6f, 1e-6f);
    EXPECT_NEAR(q.w, 0.8f, 1e-6f);
    EXPECT_EQ(Quaternion(0, 0, 0, 0).Normalized(), Quaternion::Identity());
}

// Neither forward nor up has to be of unit length or at right angles to the other; the rows below
// vary both.
struct LookCase {
    Vector3 forward;
    Vector3 up;
    Quaternion expected;
};

TEST(QuaternionLookRotation, KnownDirections) {
    // A positive pitch tips forward down, so looking along (0, 1, 1) is a pitch of -45 and along
    // (0, -3, 3) one of +45. With up (0, 1, 1) and forward +Z, removing the part along forward
    // leaves (0, 1, 0), hence identity. In the last row a roll of -90 is what carries up to right.
    const std::vector<LookCase> cases = {
        {kF, kU, Quaternion::Identity()},
        {kR, kU, Quaternion::Euler(0, 90, 0)},
        {kB, kU, Quaternion::Euler(0, 180, 0)},
        {kL, kU, Quaternion::Euler(0, 270, 0)},
        {{1, 0, 1}, kU, Quaternion::Euler(0, 45, 0)},
        {{0, 1, 1}, kU, Quaternion::Euler(-45, 0, 0)},
        {{0, -3, 3}, kU, Quaternion::Euler(45, 0, 0)},
        // Up is orthogonalised against forward, not taken as it is.
        {{0, 0, 5}, {0, 1, 1}, Quaternion::Identity()},
        {kF, kR, Quaternion::Euler(0, 0, -90)},
    };
    for (const auto& c : cases) {
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        EXPECT_TRUE(SameRotation(q, c.expected))
            << "forward (" << c.forward.x << ", " << c.forward.y << ", " << c.forward.z << ")";
        EXPECT_TRUE(IsUnit(q));
    }
}

TEST(QuaternionLookRotation, DiagonalMapsForwardAndKeepsUpInPlane) {
    // For this forward the cross product of world up and forward is (1, 0, -1), the expected
    // right. The expected up is then (-1, 2, -1) normalised, whose y is about 0.82.
    const Vector3 forward{1, 1, 1};
    const Quaternion q = Quaternion::LookRotation(forward);
    EXPECT_TRUE(Near(q * kF, forward.Normalized()));
    const Vector3 up = q * kU;
    // The three checks on up fix it completely: at right angles to forward, at right angles to
    // right, and of the two directions left, the one with positive y.
    EXPECT_NEAR(Vector3::Dot(up, forward.Normalized()), 0.0f, 1e-5f);
    // The rotated up lies in the plane of world up and forward, on world up's side.
    EXPECT_NEAR(Vector3::Dot(up, Vector3::Cross(kU, forward).Normalized()), 0.0f, 1e-5f);
    EXPECT_GT(up.y, 0.0f);
    EXPECT_TRUE(Near(q * kR, Vector3::Cross(kU, forward).Normalized()));
}

TEST(QuaternionLookRotation, ZeroForwardIsIdentity) {
    // With no direction to face, the result is identity, and a given up vector must not bring in a
    // roll.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
    EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero(), kR), Quaternion::Identity());
}

TEST(QuaternionLookRotation, ForwardParallelToUpStillFacesForward) {
    // In every row the cross product of up and forward vanishes, because the two are parallel,
    // opposite or up is zero. The right axis has to come from somewhere else, while forward must
    // still be met exactly as in the ordinary case.
    const std::vector<std::pair<Vector3, Vector3>> cases = {
        {kU, kU},        {kD, kU}, {{0, 7, 0}, {0, 2, 0}}, {kF, kF}, {kB, kF}, {{1, 2, 3}, {-2, -4, -6}},
        {kR, {0, 0, 0}},
    };
    for (const auto& [forward, up] : cases) {
        const Quaternion q = Quaternion::LookRotation(forward, up);
        EXPECT_TRUE(IsUnit(q));
        EXPECT_TRUE(Near(q * kF, forward.Normalized()));
        // Which up the fallback picks is left open here; it only has to be at right angles to
        // forward.
        EXPECT_NEAR(Vector3::Dot(q * kU, forward.Normalized()), 0.0f, 1e-5f);
        // Dividing the vanished cross product by its zero length would give NaN, which would
        // spread into the components.
        EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w));
    }
    // Looking straight up from the default pose tilts the head back.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(kU, kU), Quaternion::Euler(-90, 0, 0)));
}

struct FromToCase {
    Vector3 from;
    Vector3 to;
};

TEST(QuaternionFromToRotation, ShortestArcIncludingOppositeAndEqual) {
    // Opposite vectors have a zero cross product, so the axis must be chosen, and parallel ones
    // need no turn at all. The last row is about 0.006 degrees short of opposite, where the cross
    // product is tiny but still usable. Lengths differ in several rows and must not matter.
    const std::vector<FromToCase> cases = {
        {kF, kR},
        {kR, kU},
        {kR, {1, 1, 0}},
        {{1, 2, 3}, {-3, 0.5f, 2}},
        {kF, kB},
        {kU, kD},
        {kR, kL},
        {{1, 2, 3}, {-1, -2, -3}},
        {{0, 0, 4}, kB},
        {{2, 0, 0}, {0, 0, 0.5f}},
        {kF, kF},
        {{1, 2, 3}, {2, 4, 6}},
        {kR, {-1, 1e-4f, 0}},
    };
    for (const auto& c : cases) {
        const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        SCOPED_TRACE(::testing::Message() << "from (" << c.from.x << ", " << c.from.y << ", " << c.from.z
                                          << ") to (" << c.to.x << ", " << c.to.y << ", " << c.to.z << ")");
        EXPECT_TRUE(IsUnit(q));
        EXPECT_TRUE(Near(q * c.from.Normalized(), c.to.Normalized()));
        // Reaching the target isn't enough, since many rotations do that. A half turn about (1, 0,
        // 1) also takes forward to right, but its angle is 180 and not the 90 between the vectors,
        // so this check is what demands the shortest arc.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), q), Vector3::Angle(c.from, c.to), 1e-2f);
    }
}

TEST(QuaternionFromToRotation, EqualAndZeroVectorsGiveIdentity) {
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation({1, 2, 3}, {1, 2, 3}), Quaternion::Identity()));
    // A zero vector on either side has no direction, so there is no arc to follow and the result
    // is exactly identity.
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::Zero(), kF), Quaternion::Identity());
    EXPECT_EQ(Quaternion::FromToRotation(kF, Vector3::Zero()), Quaternion::Identity());
}

TEST(QuaternionFromToRotation, HalfTurnOfHorizontalDirectionTurnsAboutVertical) {
    // A character turning round must stay upright.
    const Quaternion q = Quaternion::FromToRotation(kF, kB);
    // Any axis at right angles to forward would take it to back. A half turn about X, for example,
    // would also take up to down, so up staying in place proves that the vertical axis was chosen.
    EXPECT_TRUE(Near(q * kU, kU));
}

TEST(QuaternionSlerp, MidpointOfQuarterTurnIsEighthTurn) {
    const Quaternion a = Quaternion::Identity();
    const Quaternion b = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    // The quarter point tells a true slerp from a normalised lerp, which would give about 21.6
    // degrees here instead of 22.5. At the midpoint the two agree, so the check above can't show
    // the difference.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 22.5f, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0), a));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 1), b));
}

TEST(QuaternionSlerp, ClampsTAndTakesShortestWay) {
    const Quaternion a = Quaternion::Euler(0, 10, 0);
    // From 10 to 350 degrees the short way is 20 degrees through 0, and the long way would put the
    // midpoint at 180.
    const Quaternion b = Quaternion::Euler(0, 350, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Identity()));
    // A t of 2 counts as 1 and a t of -1 as 0, so the result never goes past either end.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2.0f), b));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, -1.0f), a));

    // Negating all four components leaves the rotation unchanged but flips the sign of the dot
    // product with a. Of b and its negation, one has a negative dot product and must be flipped
    // before blending, so testing both covers both branches.
    const Quaternion negated{-b.x, -b.y, -b.z, -b.w};
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negated, 0.5f), Quaternion::Identity()));
    // With equal ends the sine of the angle between them is 0, and the usual slerp weights would
    // be 0 / 0.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, a, 0.3f), a));
}

TEST(QuaternionLerp, IsNormalisedAndShortestWay) {
    const Quaternion a = Quaternion::Identity();
    const Quaternion b = Quaternion::Euler(0, 90, 0);
    const Quaternion mid = Quaternion::Lerp(a, b, 0.5f);
    // Halfway between the components lies (0, 0.354, 0, 0.854), which is only about 0.92 long, so
    // the blend must be normalised afterwards.
    EXPECT_TRUE(IsUnit(mid));
    EXPECT_TRUE(SameRotation(mid, Quaternion::Euler(0, 45, 0)));
    const Quaternion negated{-b.x, -b.y, -b.z, -b.w};
    // Without the sign flip the blend would go the long way round and its midpoint would be a yaw
    // of -135 instead of 45.
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, negated, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 5.0f), b));
}

TEST(QuaternionAngle, DegreesBetweenRotations) {
    const Quaternion id = Quaternion::Identity();
    EXPECT_NEAR(Quaternion::Angle(id, Quaternion::Euler(0, 90, 0)), 90.0f, 1e-4f);
    // The angle is the smaller way round: 270 degrees of yaw is a turn of 90 the other way, so
    // results stay within 0 to 180.
    EXPECT_NEAR(Quaternion::Angle(id, Quaternion::Euler(0, 270, 0)), 90.0f, 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(id, Quaternion::Euler(180, 0, 0)), 180.0f, 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 30, 0), Quaternion::Euler(0, 75, 0)), 45.0f, 1e-4f);
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    // Both signs stand for one rotation, so their distance must be 0 and not 360.
    EXPECT_NEAR(Quaternion::Angle(q, {-q.x, -q.y, -q.z, -q.w}), 0.0f, 1e-4f);
    // Small angles must not vanish into acos rounding.
    EXPECT_NEAR(Quaternion::Angle(id, Quaternion::Euler(0, 0.01f, 0)), 0.01f, 1e-4f);
}

TEST(QuaternionRotateTowards, StepsByAtMostMaxDegrees) {
    const Quaternion from = Quaternion::Identity();
    const Quaternion to = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 30), Quaternion::Euler(0, 30, 0)));
    // Once the step covers the 90 degrees left, the target itself is returned, so the comparison
    // is exact and a caller can test for arrival with ==.
    EXPECT_EQ(Quaternion::RotateTowards(from, to, 120), to);
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 0), from));
    // Nothing is left to turn here, so a fraction computed as step over remaining angle would
    // divide by zero.
    EXPECT_EQ(Quaternion::RotateTowards(to, to, 5), to);
    // Shortest way: from 10 to 350 degrees of yaw passes through 0.
    EXPECT_TRUE(
        SameRotation(Quaternion::RotateTowards(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0), 10),
                     Quaternion::Identity()));
}

// Distance between two angles round the circle, whatever turn each is written in. For 359 and 1
// the plain difference is 358 and the result is 2; for -10 and 350 the difference is 360, which
// wraps to 0.
float WrapDifference(float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// The input goes into Euler in degrees, and the expected triple is what EulerAngles must read
// back, written in [0, 360).
struct EulerReadCase {
    Vector3 input;
    Vector3 expected;
};

TEST(QuaternionEulerAngles, KnownValuesInRange) {
    // A pitch of 120 reads back as 180 - 120 = 60, with yaw and roll each turned by 180. At a
    // pitch of 90 only yaw minus roll remains, so 30 and 20 become a yaw of 10; at -90 it is their
    // sum, 50. The pitch of -90 itself is written as 270.
    const std::vector<EulerReadCase> cases = {
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{0, 360, 0}, {0, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 0, 720}, {0, 0, 0}},
        {{45, 400, -45}, {45, 40, 315}},
        // Pitch beyond 90 reads back as the equivalent triple with pitch in [-90, 90].
        {{180, 0, 0}, {0, 180, 180}},
        {{120, 0, 0}, {60, 180, 180}},
        // Gimbal lock: the roll folds into the yaw.
        {{90, 30, 20}, {90, 10, 0}},
        {{-90, 30, 20}, {270, 50, 0}},
        {{90, 0, 0}, {90, 0, 0}},
    };
    for (const auto& c : cases) {
        const Vector3 e = Quaternion::Euler(c.input).EulerAngles();
        SCOPED_TRACE(::testing::Message() << "Euler(" << c.input.x << ", " << c.input.y << ", " << c.input.z
                                          << ") read back (" << e.x << ", " << e.y << ", " << e.z << ")");
        for (const float v : {e.x, e.y, e.z}) {
            EXPECT_GE(v, 0.0f);
            // The upper bound is strict. Adding 360 to a tiny negative angle such as -1e-6 rounds
            // to exactly 360 in float, and that has to come out as 0.
            EXPECT_LT(v, 360.0f);
        }
        // Compared round the circle, because a reading of 359.9999 is a good answer where 0 is
        // expected.
        EXPECT_LT(WrapDifference(e.x, c.expected.x), 1e-3f);
        EXPECT_LT(WrapDifference(e.y, c.expected.y), 1e-3f);
        EXPECT_LT(WrapDifference(e.z, c.expected.z), 1e-3f);
    }
}

TEST(QuaternionEulerAngles, IdentityReadsAsPositiveZero) {
    // These are four ways to write no rotation: both signs of identity, a full turn and negative
    // zeros going in.
    for (const Quaternion q : {Quaternion::Identity(), Quaternion(0, 0, 0, -1), Quaternion::Euler(0, 360, 0),
                               Quaternion::Euler(-0.0f, -0.0f, -0.0f)}) {
        const Vector3 e = q.EulerAngles();
        EXPECT_EQ(e, Vector3::Zero());
        // Negative zero compares equal to zero, so the check above can't see it and the sign bit
        // is tested by itself.
        EXPECT_FALSE(std::signbit(e.x) || std::signbit(e.y) || std::signbit(e.z));
    }
}

TEST(QuaternionEulerAngles, RoundTripsSeededSweep) {
    // The fixed seed keeps the inputs the same from run to run, so a failing triple can be
    // reproduced.
    test::Lcg rng(20240611u);
    for (int i = 0; i < 2000; ++i) {
        const Vector3 input{rng.Range(-360, 360), rng.Range(-360, 360), rng.Range(-360, 360)};
        const Quaternion q = Quaternion::Euler(input);
        const Vector3 e = q.EulerAngles();
        SCOPED_TRACE(::testing::Message()
                     << "Euler(" << input.x << ", " << input.y << ", " << input.z << ")");
        for (const float v : {e.x, e.y, e.z}) {
            // ASSERT ends the test at the first bad sample; EXPECT could report the same trouble
            // for thousands of them.
            ASSERT_GE(v, 0.0f);
            ASSERT_LT(v, 360.0f);
        }
        // The rotations are compared and not the angles, because different triples can describe
        // the same rotation.
        ASSERT_TRUE(SameRotation(Quaternion::Euler(e), q));
        // Away from the poles a pitch already in [-90, 90] reads back as the same three angles.
        const float pitch = mathf::DeltaAngle(0, input.x);
        // DeltaAngle brings the pitch to its signed form, so 350 counts as -10. Pitches past 90
        // are skipped because they read back as the other triple, and the last 5 degrees before a
        // pole because yaw and roll are hard to tell apart there.
        if (std::fabs(pitch) < 85.0f) {
            ASSERT_LT(WrapDifference(e.x, input.x), 1e-2f);
            ASSERT_LT(WrapDifference(e.y, input.y), 1e-2f);
            ASSERT_LT(WrapDifference(e.z, input.z), 1e-2f);
        }
    }
}

TEST(QuaternionEulerAngles, RoundTripsNearGimbalLock) {
    test::Lcg rng(7u);
    // The offsets approach each pole from both sides. Near 90 a float can still represent a step
    // of 1e-5, roughly, but near 270 neighbouring floats are about 3e-5 apart, so there it falls
    // back onto the pole.
    const float offsets[] = {0.0f,   1e-5f, -1e-5f, 1e-4f, -1e-4f, 1e-3f,
                             -1e-3f, 0.01f, -0.01f, 0.1f,  -0.1f,  1.0f};
    for (const float pole : {90.0f, -90.0f, 270.0f}) {
        for (const float offset : offsets) {
            for (int i = 0; i < 50; ++i) {
                const Vector3 input{pole + offset, rng.Range(0, 360), rng.Range(0, 360)};
                const Quaternion q = Quaternion::Euler(input);
                const Vector3 e = q.EulerAngles();
                // Only the rotation has to survive. Yaw and roll merge at the pole, so the single
                // angles may differ from the input.
                ASSERT_TRUE(SameRotation(Quaternion::Euler(e), q))
                    << "Euler(" << input.x << ", " << input.y << ", " << input.z << ") read back (" << e.x
                    << ", " << e.y << ", " << e.z << ")";
            }
        }
    }
}

}  // namespace
}  // namespace engine
