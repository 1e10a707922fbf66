// 4x4 transform and projection matrices for the left-handed world (cameras look down +Z).
#pragma once

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

// Column vectors (p' = M * p); stored column by column so `m` uploads to GL unchanged.
// Projections map view depth near..far to clip z -1..1 (GL depth), x right, y up.
struct Matrix4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    constexpr bool operator==(const Matrix4x4&) const = default;
    float operator()(int row, int column) const { return m[column * 4 + row]; }
    float& operator()(int row, int column) { return m[column * 4 + row]; }

    static constexpr Matrix4x4 Identity() { return {}; }
    static constexpr Matrix4x4 Zero() { return {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}; }
    static Matrix4x4 Translate(Vector3 t);
    static Matrix4x4 Rotate(Quaternion r);
    static Matrix4x4 Scale(Vector3 s);
    // Scale first, then rotate, then translate: the local-to-parent matrix of a transform.
    static Matrix4x4 TRS(Vector3 translation, Quaternion rotation, Vector3 scale);
    static Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b);  // applies b first
    // Vertical field of view in degrees; aspect = width / height.
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // World-to-view matrix of a camera at `eye` facing `target`: the inverse of
    // TRS(eye, LookRotation(target - eye, up), One).
    static Matrix4x4 LookAt(Vector3 eye, Vector3 target, Vector3 up = Vector3::Up());

    Matrix4x4 operator*(const Matrix4x4& o) const { return Multiply(*this, o); }
    Vector4 operator*(Vector4 v) const;
    // False (and `out` untouched) when the matrix is singular.
    bool TryInverse(Matrix4x4& out) const;
    Matrix4x4 Inverse() const;  // the zero matrix when singular
    Matrix4x4 Transpose() const;

    Vector3 MultiplyPoint(Vector3 p) const;     // full transform with the perspective divide
    Vector3 MultiplyPoint3x4(Vector3 p) const;  // affine transforms only: no divide
    Vector3 MultiplyVector(Vector3 v) const;    // rotation and scale, no translation
    Vector4 GetColumn(int column) const;
    Vector4 GetRow(int row) const;
    Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }
};

// Screen point of a world position: x and y in pixels from the bottom-left corner, z the depth in
// front of the camera in world units. z <= 0 means the point is behind the camera (x, y mirrored
// through the centre) or on its plane (x, y at the centre): callers hide such points.
Vector3 WorldToScreen(const Matrix4x4& view, const Matrix4x4& projection, Vector3 world, Vector2 screenSize);
// Inverse of WorldToScreen for a screen point (pixels, z = depth in front of the camera).
Vector3 ScreenToWorld(const Matrix4x4& view, const Matrix4x4& projection, Vector3 screen, Vector2 screenSize);

}  // namespace engine
