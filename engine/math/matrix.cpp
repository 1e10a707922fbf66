// Matrix construction, products, inversion and the world/screen mappings of cameras.
#include "engine/math/matrix.h"

#include <cmath>

namespace engine {

namespace {

// Builds and combines 4x4 transforms and maps points between world and screen. Matrices act on
// column vectors, with translation in the last column, and are stored column by column. A view
// matrix takes world points to eye space, a projection takes those to clip space, and dividing by
// w gives the -1 to 1 range that is scaled to the screen. Builders that begin with a default
// matrix write only some entries and rely on the rest being those of the identity.
constexpr double kDegToRadD = 3.14159265358979323846 / 180.0;

double D(float f) {
    return static_cast<double>(f);
}

}  // namespace

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    Matrix4x4 r;
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    return TRS(Vector3::Zero(), q, Vector3::One());
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r;
    r(0, 0) = s.x;
    r(1, 1) = s.y;
    r(2, 2) = s.z;
    return r;
}

// Scales first, then rotates, then translates. Each of the first three columns is a rotated axis
// times its scale: a quarter turn about z with scale.x = 2 makes the first column (0, 2, 0).
Matrix4x4 Matrix4x4::TRS(Vector3 translation, Quaternion rotation, Vector3 scale) {
    // The products below describe a pure rotation only for a unit quaternion; any other length
    // would distort the matrix.
    const Quaternion q = rotation.Normalized();
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 r;
    r(0, 0) = (1 - 2 * (yy + zz)) * scale.x;
    r(1, 0) = 2 * (xy + wz) * scale.x;
    r(2, 0) = 2 * (xz - wy) * scale.x;
    r(0, 1) = 2 * (xy - wz) * scale.y;
    r(1, 1) = (1 - 2 * (xx + zz)) * scale.y;
    r(2, 1) = 2 * (yz + wx) * scale.y;
    r(0, 2) = 2 * (xz + wy) * scale.z;
    r(1, 2) = 2 * (yz - wx) * scale.z;
    r(2, 2) = (1 - 2 * (xx + yy)) * scale.z;
    r(0, 3) = translation.x;
    r(1, 3) = translation.y;
    r(2, 3) = translation.z;
    return r;
}

// Applied to a vector, the product has the effect of b first and then a, so the order of the
// arguments matters.
Matrix4x4 Matrix4x4::Multiply(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r = Zero();
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a(row, k) * b(k, col);
            r(row, col) = sum;
        }
    }
    return r;
}

// Maps eye depth zNear to -1 and zFar to 1 after the division by w. With near 1 and far 3 the
// depth row is 2z - 3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 = 1. The aspect must not be
// zero and the two planes must differ, as both are divided by.
Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
    // Cotangent of half the vertical angle: 90 degrees gives 1, and a narrower view gives a larger
    // factor.
    const double f = 1.0 / std::tan(D(fovYDegrees) * kDegToRadD * 0.5);
    const double depth = D(zFar) - D(zNear);
    Matrix4x4 r = Zero();
    r(0, 0) = static_cast<float>(f / D(aspect));
    r(1, 1) = static_cast<float>(f);
    r(2, 2) = static_cast<float>((D(zFar) + D(zNear)) / depth);
    r(2, 3) = static_cast<float>(-2.0 * D(zFar) * D(zNear) / depth);
    // Copies eye z into w, so the later division shrinks distant points. Points in front of the
    // camera have positive z.
    r(3, 2) = 1;
    return r;
}

// Maps the box linearly to -1 to 1 on each axis, and w stays 1. With left 0 and right 800, x is
// scaled by 0.0025 and shifted by -1, so 800 lands on 1. The two limits of an axis must differ.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 r;
    r(0, 0) = 2 / (right - left);
    r(1, 1) = 2 / (top - bottom);
    r(2, 2) = 2 / (zFar - zNear);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
}

Matrix4x4 Matrix4x4::LookAt(Vector3 eye, Vector3 target, Vector3 up) {
    // The inverse of a rigid transform is its transposed rotation and the rotated, negated eye.
    const Quaternion inv = Quaternion::Inverse(Quaternion::LookRotation(target - eye, up));
    // TRS rotates before it translates, so the offset has to be the eye already rotated; this way
    // the eye itself maps to the origin.
    return TRS(-(inv * eye), inv, Vector3::One());
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
    const auto& a = *this;
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
            a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}

// Returns false and leaves out untouched when there is no usable inverse.
bool Matrix4x4::TryInverse(Matrix4x4& out) const {
    // Cofactor expansion through 2x2 minors, in double so near-degenerate scales keep their digits.
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = D(m[i]);
    // The s values are 2x2 minors of the first eight elements, the c values those of the last
    // eight. Reading the array as rows or as columns makes no difference, because the inverse of a
    // transpose is the transpose of the inverse.
    const double s0 = a[0] * a[5] - a[4] * a[1];
    const double s1 = a[0] * a[6] - a[4] * a[2];
    const double s2 = a[0] * a[7] - a[4] * a[3];
    const double s3 = a[1] * a[6] - a[5] * a[2];
    const double s4 = a[1] * a[7] - a[5] * a[3];
    const double s5 = a[2] * a[7] - a[6] * a[3];
    const double c5 = a[10] * a[15] - a[14] * a[11];
    const double c4 = a[9] * a[15] - a[13] * a[11];
    const double c3 = a[9] * a[14] - a[13] * a[10];
    const double c2 = a[8] * a[15] - a[12] * a[11];
    const double c1 = a[8] * a[14] - a[12] * a[10];
    const double c0 = a[8] * a[13] - a[12] * a[9];
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Only an exact zero or a non-finite determinant is refused. A uniform scale of 1e-16 has
    // determinant 1e-48, which a float would round to zero but a double keeps.
    if (det == 0 || !std::isfinite(det)) return false;
    const double inv = 1.0 / det;
    const double r[16] = {
        (a[5] * c5 - a[6] * c4 + a[7] * c3) * inv,     (-a[1] * c5 + a[2] * c4 - a[3] * c3) * inv,
        (a[13] * s5 - a[14] * s4 + a[15] * s3) * inv,  (-a[9] * s5 + a[10] * s4 - a[11] * s3) * inv,
        (-a[4] * c5 + a[6] * c2 - a[7] * c1) * inv,    (a[0] * c5 - a[2] * c2 + a[3] * c1) * inv,
        (-a[12] * s5 + a[14] * s2 - a[15] * s1) * inv, (a[8] * s5 - a[10] * s2 + a[11] * s1) * inv,
        (a[4] * c4 - a[5] * c2 + a[7] * c0) * inv,     (-a[0] * c4 + a[1] * c2 - a[3] * c0) * inv,
        (a[12] * s4 - a[13] * s2 + a[15] * s0) * inv,  (-a[8] * s4 + a[9] * s2 - a[11] * s0) * inv,
        (-a[4] * c3 + a[5] * c1 - a[6] * c0) * inv,    (a[0] * c3 - a[1] * c1 + a[2] * c0) * inv,
        (-a[12] * s3 + a[13] * s1 - a[14] * s0) * inv, (a[8] * s3 - a[9] * s1 + a[10] * s0) * inv,
    };
    // Written only after everything is computed, so out may be the matrix being inverted.
    for (int i = 0; i < 16; ++i) out.m[i] = static_cast<float>(r[i]);
    return true;
}

Matrix4x4 Matrix4x4::Inverse() const {
    // A matrix without an inverse yields the zero matrix; callers that must notice this use
    // TryInverse.
    Matrix4x4 r = Zero();
    TryInverse(r);
    return r;
}

Matrix4x4 Matrix4x4::Transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r(row, col) = (*this)(col, row);
    return r;
}

// Full transform with division by w, as projections need. When w is 0 the coordinates are returned
// undivided.
Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    const Vector4 h = *this * Vector4{p.x, p.y, p.z, 1};
    const float invW = h.w != 0 ? 1.0f / h.w : 1.0f;
    return {h.x * invW, h.y * invW, h.z * invW};
}

// Ignores the last row, so it is right only for matrices whose last row is (0, 0, 0, 1), such as
// those from TRS and LookAt.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    const auto& a = *this;
    return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
            a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
            a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
}

// Leaves out the translation column, since a direction does not change when the space is moved.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    const auto& a = *this;
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z, a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

Vector4 Matrix4x4::GetColumn(int column) const {
    // Column 3 reads m[12] to m[15], which holds the translation; a row instead steps through the
    // array by 4.
    return {m[column * 4], m[column * 4 + 1], m[column * 4 + 2], m[column * 4 + 3]};
}

Vector4 Matrix4x4::GetRow(int row) const {
    return {m[row], m[4 + row], m[8 + row], m[12 + row]};
}

Vector3 WorldToScreen(const Matrix4x4& view, const Matrix4x4& projection, Vector3 world, Vector2 screenSize) {
    const Vector3 eye = view.MultiplyPoint3x4(world);
    const Vector4 clip = projection * Vector4{eye.x, eye.y, eye.z, 1};
    // A point on the camera plane has no projection; report the screen centre rather than inf.
    const float invW = clip.w != 0 ? 1.0f / clip.w : 0.0f;
    // Scaled x of 0.5 on a screen 800 wide gives 1.5 * 0.5 * 800 = 600. The z returned is eye
    // depth, not projected depth, and ScreenToWorld expects the same.
    return {(clip.x * invW + 1) * 0.5f * screenSize.x, (clip.y * invW + 1) * 0.5f * screenSize.y, eye.z};
}

Vector3 ScreenToWorld(const Matrix4x4& view, const Matrix4x4& projection, Vector3 screen,
                      Vector2 screenSize) {
    // Finds the projected depth for this eye depth using a point on the view axis. That works
    // because in Perspective and Ortho matrices the clip z and w do not depend on x or y.
    const Vector4 depthClip = projection * Vector4{0, 0, screen.z, 1};
    const float ndcZ = depthClip.w != 0 ? depthClip.z / depthClip.w : depthClip.z;
    const float ndcX = screenSize.x != 0 ? screen.x / screenSize.x * 2 - 1 : 0;
    const float ndcY = screenSize.y != 0 ? screen.y / screenSize.y * 2 - 1 : 0;
    // Undoing a perspective projection needs the division by w, while the view matrix is affine
    // and does not.
    const Vector3 eye = projection.Inverse().MultiplyPoint({ndcX, ndcY, ndcZ});
    return view.Inverse().MultiplyPoint3x4(eye);
}

}  // namespace engine
