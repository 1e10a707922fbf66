// Vectors and colours of the world: Y up, +Z forward, +X right (left-handed).
#pragma once

#include <cmath>

namespace engine {

// Defines the small value types for positions, directions and colours, plus the scalar helpers in
// mathf that they share. Short arithmetic is inline and mostly constexpr, while operations that
// need branches or trigonometry are only declared here. Values are passed by copy and hold no
// outside resources, so only the compound assignments and FromHex's output parameter change an
// existing object. Vectors start at zero and colours at opaque white. Angles in this interface are
// in degrees.
struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // Division does not test for zero, so callers check the divisor first, as Normalized does with
    // the magnitude.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    // Exact component comparison, with no tolerance; a vector holding NaN is not equal even to
    // itself.
    constexpr bool operator==(const Vector2&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y); }
    // Avoids the square root; compare it with a squared limit, for example 25 for a distance of 5.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    Vector2 Normalized() const;
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);  // t clamped to [0,1]
    static Vector2 ClampMagnitude(Vector2 v, float maxLength);
};

// Serves for points, directions and scales alike; nothing in the type tells them apart, so the
// caller picks the matching matrix or quaternion operation.
struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vector3&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 Normalized() const;  // zero for vectors shorter than 1e-5

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Back() { return {0, 0, -1}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Left() { return {-1, 0, 0}; }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters: Cross(Up, Forward) is Right, and swapping the arguments gives Left. Parallel
    // inputs give zero, and the length is the product of both lengths and the sine of their angle.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);  // t clamped to [0,1]
    // Values of t outside 0 to 1 extrapolate along the line: t = 2 gives 2b - a.
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
    // Spherical interpolation of direction and magnitude; t clamped to [0,1].
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    // With a non-negative maxDelta the step never overshoots, so repeated calls end exactly on
    // target.
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta);
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    // What remains of v once its part along the normal is removed; the normal need not be unit
    // length.
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
    // Unsigned angle in degrees, [0, 180].
    static float Angle(Vector3 from, Vector3 to);
    // The axis only decides the sign; the angle is not measured in the plane perpendicular to it.
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
};

inline constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// w defaults to 0, which drops translation in a matrix product; set it to 1 for a point.
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vector4&) const = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    // Alpha is scaled along with the colour and nothing is clamped: White() * 0.5f is also half
    // transparent, and sums can exceed 1.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    static Color Lerp(Color a, Color b, float t);  // t clamped to [0,1]
    // "#RRGGBB" or "#RRGGBBAA" (case-insensitive); false on anything else.
    static bool FromHex(const char* text, Color& out);

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    // Transparent black, so a Lerp towards it darkens as well as fades: halfway from White() every
    // channel is 0.5.
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    // Not the pure mix of red and green, so it does not equal the colour parsed from "#FFFF00".
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color Grey() { return {0.5f, 0.5f, 0.5f, 1}; }
};

namespace mathf {
inline constexpr float kPi = 3.14159265358979f;
// Needed before passing degrees to the standard trigonometric functions, which take radians.
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
// The smallest normal float, not the spacing of floats near 1: adding it to 1 changes nothing. It
// suits zero guards, not a general comparison tolerance.
inline constexpr float kEpsilon = 1.17549435e-38f;
// Expects lo <= hi. NaN fails both comparisons and passes through unchanged.
float Clamp(float v, float lo, float hi);
float Clamp01(float v);
int Clamp(int v, int lo, int hi);
float Lerp(float a, float b, float t);  // t clamped
float LerpUnclamped(float a, float b, float t);
// Where v lies between a and b as a fraction clamped to [0,1]; equal ends give 0.
float InverseLerp(float a, float b, float v);
float MoveTowards(float current, float target, float maxDelta);
// Shortest difference between two angles in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
float LerpAngle(float a, float b, float t);
// Wraps into [0, length), so length itself maps to 0.
float Repeat(float t, float length);
float PingPong(float t, float length);
// t is the blend fraction, not a value lying between from and to.
float SmoothStep(float from, float to, float t);
bool Approximately(float a, float b);
int RoundToInt(float v);  // halves to even
// Rounds towards negative infinity, so -0.5 gives -1 where a plain cast gives 0. Like the other
// two conversions, it returns 0 for NaN and stops at the int limits.
int FloorToInt(float v);
int CeilToInt(float v);
}  // namespace mathf

}  // namespace engine
