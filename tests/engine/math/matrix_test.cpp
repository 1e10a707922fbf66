// Matrices: TRS against quaternion rotation, inversion, projections and world/screen mapping.
#include "engine/math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/math/math_matchers.h"

namespace engine {
namespace {

using test::Near;

// Checks the matrices against results reached another way, mainly the quaternion and vector
// operations, using seeded random transforms and a few points worked out by hand. Together the
// tests fix the conventions that callers rely on: the right operand applies first, storage is
// column-major, the view looks along +Z, and projected depth runs from -1 at the near plane to 1
// at the far plane. Screen positions start at the bottom left and carry the view depth in z.
struct Trs {
    Vector3 t;
    Quaternion r;
    Vector3 s;
};

// Scales stay between 0.2 and 4, so the determinant is at least 0.2^3 = 0.008 and the matrix can
// be inverted. The generator is passed by reference, so each call advances it and yields a new
// transform.
Trs RandomTrs(test::Lcg& rng) {
    return {{rng.Range(-50, 50), rng.Range(-50, 50), rng.Range(-50, 50)},
            Quaternion::Euler(rng.Range(0, 360), rng.Range(0, 360), rng.Range(0, 360)),
            {rng.Range(0.2f, 4), rng.Range(0.2f, 4), rng.Range(0.2f, 4)}};
}

TEST(MatrixTrs, MatchesScaleThenQuaternionRotationThenTranslation) {
    test::Lcg rng(42u);
    for (int i = 0; i < 200; ++i) {
        const Trs trs = RandomTrs(rng);
        const Matrix4x4 m = Matrix4x4::TRS(trs.t, trs.r, trs.s);
        const Vector3 p{rng.Range(-5, 5), rng.Range(-5, 5), rng.Range(-5, 5)};
        // The order matters: scaling after the rotation would stretch along the world axes instead
        // of the object's own.
        const Vector3 expected = trs.t + trs.r * Vector3::Scale(trs.s, p);
        EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), expected, 1e-3f));
        // This variant also divides by w. For a TRS matrix w is 1, so both point functions must
        // agree.
        EXPECT_TRUE(Near(m.MultiplyPoint(p), expected, 1e-3f));
        // A direction has no position, so the translation is left out of the expected value.
        EXPECT_TRUE(Near(m.MultiplyVector(p), trs.r * Vector3::Scale(trs.s, p), 1e-3f));
    }
    EXPECT_TRUE(
        Near(Matrix4x4::TRS({1, 2, 3}, Quaternion::Identity(), Vector3::One()).GetPosition(), {1, 2, 3}));
}

TEST(MatrixTrs, YawMapsForwardToRightLikeTheQuaternion) {
    const Matrix4x4 m = Matrix4x4::Rotate(Quaternion::Euler(0, 90, 0));
    EXPECT_TRUE(Near(m.MultiplyVector(Vector3::Forward()), Vector3::Right()));
    // Column-major storage: the third column holds the image of +Z.
    EXPECT_NEAR(m.m[8], 1.0f, 1e-6f);
    // Access is by row, then column, so this is the same element as index 2 * 4 + 0 = 8.
    EXPECT_NEAR(m(0, 2), 1.0f, 1e-6f);
}

TEST(MatrixMultiply, AppliesRightOperandFirst) {
    const Matrix4x4 move = Matrix4x4::Translate({10, 0, 0});
    const Matrix4x4 turn = Matrix4x4::Rotate(Quaternion::Euler(0, 90, 0));
    // The turn takes (0, 0, 1) to (1, 0, 0), and the move then adds 10 to x.
    EXPECT_TRUE(Near((move * turn).MultiplyPoint(Vector3::Forward()), {11, 0, 0}));
    // Here the move comes first, giving (10, 0, 1), and the 90 degree yaw swings that to (1, 0,
    // -10).
    EXPECT_TRUE(Near((turn * move).MultiplyPoint(Vector3::Forward()), {1, 0, -10}));

    test::Lcg rng(3u);
    const Trs a = RandomTrs(rng);
    const Trs b = RandomTrs(rng);
    const Matrix4x4 ma = Matrix4x4::TRS(a.t, a.r, a.s);
    const Matrix4x4 mb = Matrix4x4::TRS(b.t, b.r, b.s);
    const Vector3 p{1, -2, 3};
    EXPECT_TRUE(Near((ma * mb).MultiplyPoint(p), ma.MultiplyPoint(mb.MultiplyPoint(p)), 1e-2f));
}

TEST(MatrixInverse, TimesMatrixIsIdentity) {
    test::Lcg rng(99u);
    for (int i = 0; i < 200; ++i) {
        const Trs trs = RandomTrs(rng);
        const Matrix4x4 m = Matrix4x4::TRS(trs.t, trs.r, trs.s);
        Matrix4x4 inv;
        ASSERT_TRUE(m.TryInverse(inv));
        // Both orders are checked, so the result has to work as a left and as a right inverse.
        EXPECT_TRUE(Near(inv * m, Matrix4x4::Identity(), 1e-4f));
        EXPECT_TRUE(Near(m * inv, Matrix4x4::Identity(), 1e-4f));
    }
    // A perspective matrix puts depth into w, so its last row is not (0, 0, 0, 1) and an inverse
    // meant only for TRS matrices would fail here.
    const Matrix4x4 projection = Matrix4x4::Perspective(60, 9.0f / 16.0f, 0.3f, 1000);
    EXPECT_TRUE(Near(projection.Inverse() * projection, Matrix4x4::Identity(), 1e-4f));
}

TEST(MatrixInverse, SingularMatrixIsReported) {
    // A y scale of 0 flattens space onto a plane, so different points share an image and no
    // inverse exists.
    const Matrix4x4 flat = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {1, 0, 1});
    // Filled with a recognisable value to show that a failed TryInverse leaves its output
    // untouched.
    Matrix4x4 out = Matrix4x4::Translate({7, 7, 7});
    EXPECT_FALSE(flat.TryInverse(out));
    EXPECT_EQ(out, Matrix4x4::Translate({7, 7, 7}));
    // Inverse has no way to report failure other than its result, which is the zero matrix.
    EXPECT_EQ(flat.Inverse(), Matrix4x4::Zero());
}

TEST(MatrixTranspose, SwapsRowsAndColumns) {
    const Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {1, 2, 3});
    const Matrix4x4 t = m.Transpose();
    // Exact comparison is right because a transpose only moves elements and does no arithmetic.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(t(r, c), m(c, r));
    const Vector4 row = m.GetRow(0);
    const Vector4 column = t.GetColumn(0);
    EXPECT_EQ(row, column);
}

TEST(MatrixPerspective, PointsOnTheAxisMapToDepthRange) {
    const float zNear = 0.5f;
    const float zFar = 100;
    const Matrix4x4 p = Matrix4x4::Perspective(90, 2, zNear, zFar);
    EXPECT_TRUE(Near(p.MultiplyPoint({0, 0, zNear}), {0, 0, -1}, 1e-5f));
    EXPECT_TRUE(Near(p.MultiplyPoint({0, 0, zFar}), {0, 0, 1}, 1e-4f));
    const Vector3 mid = p.MultiplyPoint({0, 0, 10});
    EXPECT_NEAR(mid.x, 0, 1e-6f);
    EXPECT_NEAR(mid.y, 0, 1e-6f);
    // Only the range is checked because depth is not linear: view depth 10 lands at about 0.91,
    // where a linear mapping would give about -0.81.
    EXPECT_GT(mid.z, -1);
    EXPECT_LT(mid.z, 1);
    // A 90 degree vertical view at depth 10 spans y -10..10; aspect 2 spans x -20..20.
    const Vector3 corner = p.MultiplyPoint({20, 10, 10});
    EXPECT_NEAR(corner.x, 1, 1e-5f);
    EXPECT_NEAR(corner.y, 1, 1e-5f);
    // Clip w carries the view depth.
    EXPECT_FLOAT_EQ((p * Vector4{0, 0, 10, 1}).w, 10);
}

TEST(MatrixOrtho, BoxCornersMapToUnitCube) {
    // The arguments are left, right, bottom, top, near and far. The box centre is ((-4 + 6) / 2,
    // (-1 + 3) / 2, (1 + 11) / 2) = (1, 1, 6), which must map to the origin.
    const Matrix4x4 o = Matrix4x4::Ortho(-4, 6, -1, 3, 1, 11);
    EXPECT_TRUE(Near(o.MultiplyPoint({-4, -1, 1}), {-1, -1, -1}, 1e-6f));
    EXPECT_TRUE(Near(o.MultiplyPoint({6, 3, 11}), {1, 1, 1}, 1e-6f));
    EXPECT_TRUE(Near(o.MultiplyPoint({1, 1, 6}), {0, 0, 0}, 1e-6f));
}

TEST(MatrixLookAt, IsInverseOfCameraTransform) {
    const Vector3 eye{3, 5, -7};
    const Vector3 target{-1, 0, 4};
    const Matrix4x4 view = Matrix4x4::LookAt(eye, target);
    EXPECT_TRUE(Near(view.MultiplyPoint3x4(eye), Vector3::Zero(), 1e-4f));
    // The target lands on the positive z axis at its full distance, here sqrt(16 + 25 + 121),
    // about 12.73.
    EXPECT_TRUE(Near(view.MultiplyPoint3x4(target), {0, 0, Vector3::Distance(eye, target)}, 1e-4f));
    const Matrix4x4 cameraToWorld =
        Matrix4x4::TRS(eye, Quaternion::LookRotation(target - eye, Vector3::Up()), Vector3::One());
    EXPECT_TRUE(Near(view, cameraToWorld.Inverse(), 1e-5f));
}

TEST(MatrixScreen, WorldToScreenFromBottomLeftWithDepth) {
    const Vector2 screen{1080, 1920};
    const Matrix4x4 view = Matrix4x4::LookAt({0, 10, -10}, {0, 0, 0});
    const Matrix4x4 projection = Matrix4x4::Perspective(60, screen.x / screen.y, 0.3f, 500);

    const Vector3 centre = WorldToScreen(view, projection, {0, 0, 0}, screen);
    EXPECT_NEAR(centre.x, 540, 1e-2f);
    EXPECT_NEAR(centre.y, 960, 1e-2f);
    // The z value is the distance along the view in world units, not the projected -1..1 depth:
    // the camera is 10 up and 10 back, so it is sqrt(200).
    EXPECT_NEAR(centre.z, std::sqrt(200.0f), 1e-4f);

    const Vector3 right = WorldToScreen(view, projection, {1, 0, 0}, screen);
    EXPECT_GT(right.x, centre.x);
    // The camera has no roll, so a step along world x stays on the same screen row.
    EXPECT_NEAR(right.y, centre.y, 1e-2f);
    const Vector3 above = WorldToScreen(view, projection, {0, 1, 0}, screen);
    EXPECT_GT(above.y, centre.y);
    const Vector3 behind = WorldToScreen(view, projection, {0, 20, -20}, screen);
    // The point lies about 14.14 units behind the camera. The sign of z is what tells it apart
    // from a visible point.
    EXPECT_LT(behind.z, 0);
}

TEST(MatrixScreen, ScreenToWorldInvertsWorldToScreen) {
    const Vector2 screen{1920, 1080};
    const Matrix4x4 view = Matrix4x4::LookAt({2, 8, -6}, {1, 0, 3});
    test::Lcg rng(5u);
    // Perspective divides by a depth-dependent w and ortho does not, so the round trip has to hold
    // for both.
    for (const Matrix4x4& projection : {Matrix4x4::Perspective(50, screen.x / screen.y, 0.1f, 300),
                                        Matrix4x4::Ortho(-8, 8, -4.5f, 4.5f, 0.1f, 300)}) {
        for (int i = 0; i < 50; ++i) {
            // This box lies wholly in front of the camera and well inside the far plane, at depths
            // of roughly 8 to 18.
            const Vector3 world{rng.Range(-5, 5), rng.Range(-2, 2), rng.Range(0, 8)};
            const Vector3 s = WorldToScreen(view, projection, world, screen);
            EXPECT_TRUE(Near(ScreenToWorld(view, projection, s, screen), world, 1e-3f));
        }
    }
}

}  // namespace
}  // namespace engine
