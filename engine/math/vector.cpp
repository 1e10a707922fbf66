// Vector, colour and scalar helpers with the engine's float semantics.
#include "engine/math/vector.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {

namespace {

// Carries out the vector, colour and scalar operations that are too long to sit inline, working
// only on arguments and keeping no state. The clamped interpolators limit t with Clamp01 first,
// and Project feeds ProjectOnPlane, which gives Slerp a turning axis for opposite directions.
// DeltaAngle, LerpAngle and PingPong rest on Repeat, and the integer roundings end in
// SaturateToInt. The constant here is the length at or below which a vector counts as having no
// direction: Normalized then returns zero and Slerp blends linearly.
constexpr float kNormalizeEpsilon = 1e-5f;

// Axis orthogonal to `dir` (unit), chosen so that horizontal directions turn about the vertical:
// a half turn of a horizontal vector then stays in the ground plane.
Vector3 AnyPerpendicular(Vector3 dir) {
    // For dir (0,0,1) this leaves (0,1,0). For a vertical dir nothing is left, so Right is
    // projected instead.
    const Vector3 axis = Vector3::ProjectOnPlane(Vector3::Up(), dir);
    if (axis.SqrMagnitude() > 1e-6f) return axis.Normalized();
    return Vector3::ProjectOnPlane(Vector3::Right(), dir).Normalized();
}

// Returns -1 for the terminating zero too, which is how FromHex detects an odd number of digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Float to int without undefined behaviour for NaN or values outside the int range.
int SaturateToInt(double v) {
    // NaN fails both range comparisons below, so it has to be caught before the cast.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

Vector2 Vector2::Normalized() const {
    const float mag = Magnitude();
    if (mag <= kNormalizeEpsilon) return {};
    return *this / mag;
}

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
    t = mathf::Clamp01(t);
    return a + (b - a) * t;
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
    // A negative limit would turn positive when squared, so it becomes 0 first. With limit 2,
    // (3,4) has squared length 25 > 4 and is scaled by 2/5 to (1.2, 1.6).
    maxLength = std::max(maxLength, 0.0f);
    const float sqr = v.SqrMagnitude();
    if (sqr <= maxLength * maxLength) return v;
    return v * (maxLength / std::sqrt(sqr));
}

Vector3 Vector3::Normalized() const {
    const float mag = Magnitude();
    if (mag <= kNormalizeEpsilon) return {};
    return *this / mag;
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) {
    return LerpUnclamped(a, b, mathf::Clamp01(t));
}

Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return a + (b - a) * t;
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
    t = mathf::Clamp01(t);
    const float lenA = a.Magnitude();
    const float lenB = b.Magnitude();
    if (lenA <= kNormalizeEpsilon || lenB <= kNormalizeEpsilon) return LerpUnclamped(a, b, t);

    const Vector3 dirA = a / lenA;
    const Vector3 dirB = b / lenB;
    // Length is blended apart from direction: (2,0,0) to (0,0,4) at t = 0.5 gives length 3 at 45
    // degrees, about (2.12, 0, 2.12).
    const float length = lenA + (lenB - lenA) * t;
    const Vector3 cross = Cross(dirA, dirB);
    const float sinAngle = cross.Magnitude();
    const float cosAngle = Dot(dirA, dirB);

    Vector3 axis;
    // A tiny sine means parallel or opposite directions, where the cross product gives no usable
    // axis; the sign of the cosine tells the two apart.
    if (sinAngle > 1e-6f) {
        axis = cross / sinAngle;
    } else if (cosAngle > 0) {
        return LerpUnclamped(dirA, dirB, t).Normalized() * length;
    } else {
        axis = AnyPerpendicular(dirA);
    }
    // Rotate dirA in the plane it shares with dirB; atan2 stays accurate at small and large angles.
    const float angle = std::atan2(sinAngle, cosAngle) * t;
    // Rodrigues' rotation without its third term, which vanishes because the axis is perpendicular
    // to dirA.
    const Vector3 dir = dirA * std::cos(angle) + Cross(axis, dirA) * std::sin(angle);
    return dir * length;
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
    const Vector3 diff = target - current;
    const float sqr = diff.SqrMagnitude();
    // Squaring would lose the sign of maxDelta, hence the separate test: a negative value moves
    // away from the target. The zero check also prevents a division by zero below.
    if (sqr == 0 || (maxDelta >= 0 && sqr <= maxDelta * maxDelta)) return target;
    return current + diff * (maxDelta / std::sqrt(sqr));
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    maxLength = std::max(maxLength, 0.0f);
    const float sqr = v.SqrMagnitude();
    if (sqr <= maxLength * maxLength) return v;
    return v * (maxLength / std::sqrt(sqr));
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    const float sqr = onNormal.SqrMagnitude();
    // Dividing by the squared length lets onNormal have any length: (2,3,0) onto (0,5,0) gives
    // 15/25 of it, (0,3,0). A near-zero normal yields zero, so ProjectOnPlane then returns v
    // unchanged.
    if (sqr < mathf::kEpsilon) return {};
    return onNormal * (Dot(v, onNormal) / sqr);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
    return v - Project(v, planeNormal);
}

float Vector3::Angle(Vector3 from, Vector3 to) {
    // Double precision throughout keeps acos usable for small angles between float vectors.
    const double ax = static_cast<double>(from.x), ay = static_cast<double>(from.y),
                 az = static_cast<double>(from.z);
    const double bx = static_cast<double>(to.x), by = static_cast<double>(to.y),
                 bz = static_cast<double>(to.z);
    const double denom = std::sqrt((ax * ax + ay * ay + az * az) * (bx * bx + by * by + bz * bz));
    if (denom < 1e-15) return 0;
    const double dot = (ax * bx + ay * by + az * bz) / denom;
    // Rounding can push the cosine slightly past 1, where acos would return NaN.
    return static_cast<float>(std::acos(std::clamp(dot, -1.0, 1.0)) * (180.0 / 3.14159265358979323846));
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    const float angle = Angle(from, to);
    // Forward to Right about Up gives +90, since their cross product is Up. A zero dot product, as
    // for opposite vectors, keeps the angle positive.
    return Dot(axis, Cross(from, to)) < 0 ? -angle : angle;
}

Color Color::Lerp(Color a, Color b, float t) {
    t = mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool Color::FromHex(const char* text, Color& out) {
    if (text == nullptr) return false;
    if (*text == '#') ++text;
    // Alpha starts at 255, so six digits give an opaque colour.
    int channels[4] = {0, 0, 0, 255};
    int count = 0;
    for (; text[count * 2] != '\0'; ++count) {
        // Rejects a fifth pair before it could be written past the end of channels.
        if (count == 4) return false;
        const int hi = HexDigit(text[count * 2]);
        // The second character is read only after a valid first one, so the read never passes the
        // terminator.
        const int lo = hi < 0 ? -1 : HexDigit(text[count * 2 + 1]);
        if (lo < 0) return false;
        channels[count] = hi * 16 + lo;
    }
    if (count != 3 && count != 4) return false;
    // `out` is written only here, so a failed parse leaves the caller's colour as it was.
    out = Color(static_cast<float>(channels[0]) / 255.0f, static_cast<float>(channels[1]) / 255.0f,
                static_cast<float>(channels[2]) / 255.0f, static_cast<float>(channels[3]) / 255.0f);
    return true;
}

namespace mathf {

float Clamp(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}

int Clamp(int v, int lo, int hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

float InverseLerp(float a, float b, float v) {
    if (a == b) return 0;
    // Descending ranges work too: a = 10, b = 0, v = 7 gives -3 / -10 = 0.3.
    return Clamp01((v - a) / (b - a));
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float DeltaAngle(float current, float target) {
    // From 350 to 10, Repeat turns -340 into 20; from 10 to 350 it gives 340, which becomes -20
    // below.
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float LerpAngle(float a, float b, float t) {
    // The result is not wrapped: halfway from 350 to 10 is 360, not 0.
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float Repeat(float t, float length) {
    // A non-positive length has no period; answering 0 avoids NaN leaking into positions.
    if (!(length > 0)) return 0;
    // floor rather than truncation keeps negative input in range: -30 with length 360 gives 330.
    const float r = Clamp(t - std::floor(t / length) * length, 0.0f, length);
    // Rounding can land exactly on `length`, which is the same point of the cycle as 0.
    return r >= length ? 0.0f : r;
}

float PingPong(float t, float length) {
    // One full cycle is there and back, twice the length: with length 3, t = 4 comes back down to
    // 2.
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    // Cubic easing with zero slope at both ends: t = 0.25 becomes 0.15625.
    t = t * t * (3.0f - 2.0f * t);
    return to * t + from * (1.0f - t);
}

bool Approximately(float a, float b) {
    // The tolerance grows with the larger magnitude, and the tiny floor lets 0 match 0 under the
    // strict comparison. Near zero this is strict: 0 and 1e-9 do not match.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), kEpsilon * 8.0f);
}

int RoundToInt(float v) {
    const double d = static_cast<double>(v);
    const double below = std::floor(d);
    const double frac = d - below;
    double rounded = below + 1.0;
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2.
    if (frac < 0.5 || (frac == 0.5 && std::fmod(below, 2.0) == 0.0)) rounded = below;
    return SaturateToInt(rounded);
}

int FloorToInt(float v) {
    return SaturateToInt(std::floor(static_cast<double>(v)));
}

int CeilToInt(float v) {
    return SaturateToInt(std::ceil(static_cast<double>(v)));
}

}  // namespace mathf

}  // namespace engine
