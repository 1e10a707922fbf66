// Quaternion construction, interpolation and Euler conversion for the left-handed, Y-up world.
#include "engine/math/quaternion.h"

#include <algorithm>
#include <initializer_list>

namespace engine {

namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kDegToRadD = kPiD / 180.0;
constexpr double kRadToDegD = 180.0 / kPiD;

// Conversions run in double: the results are stored as float, but the intermediate trigonometry
// would otherwise lose several digits near the poles and at small angles.
struct QuatD {
    double x, y, z, w;
};

QuatD ToD(Quaternion q) {
    return {static_cast<double>(q.x), static_cast<double>(q.y), static_cast<double>(q.z),
            static_cast<double>(q.w)};
}

Quaternion ToF(QuatD q) {
    return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
            static_cast<float>(q.w)};
}

QuatD Mul(QuatD a, QuatD b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

double NormD(QuatD q) {
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

QuatD NormalizedD(QuatD q) {
    const double n = NormD(q);
    if (n <= 0 || !std::isfinite(n)) return {0, 0, 0, 1};
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// Rotation matrix rows of a unit quaternion; m[row][column], column vectors.
struct Mat3D {
    double m[3][3];
};

Mat3D ToMatrix(QuatD q) {
    const double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const double xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const double wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {{{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
             {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
             {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}}};
}

// Shepperd's method: branch on the largest diagonal term so the square root never sees a
// cancellation-prone argument.
QuatD FromMatrix(const Mat3D& r) {
    const auto& m = r.m;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    QuatD q{};
    if (trace > 0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25 * s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2.0;
        q = {0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2.0;
        q = {(m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        const double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2.0;
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s, (m[1][0] - m[0][1]) / s};
    }
    return NormalizedD(q);
}

QuatD AxisAngleD(double radians, double ax, double ay, double az) {
    const double s = std::sin(radians * 0.5);
    return {ax * s, ay * s, az * s, std::cos(radians * 0.5)};
}

struct Vec3D {
    double x, y, z;
};

Vec3D ToD(Vector3 v) {
    return {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
}

double Dot(Vec3D a, Vec3D b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3D Cross(Vec3D a, Vec3D b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(Vec3D v) {
    return std::sqrt(Dot(v, v));
}

Vec3D Scaled(Vec3D v, double s) {
    return {v.x * s, v.y * s, v.z * s};
}

// Half-turn axis for opposite directions; prefers turning about the vertical, like a character
// turning round, and falls back to the right axis for vertical directions.
Vec3D PerpendicularAxis(Vec3D dir) {
    for (const Vec3D candidate : {Vec3D{0, 1, 0}, Vec3D{1, 0, 0}}) {
        const double along = Dot(candidate, dir);
        const Vec3D axis{candidate.x - dir.x * along, candidate.y - dir.y * along,
                         candidate.z - dir.z * along};
        const double len = Length(axis);
        if (len > 1e-3) return Scaled(axis, 1.0 / len);
    }
    return {0, 0, 1};
}

QuatD FromToD(Vec3D from, Vec3D to) {
    const double lenFrom = Length(from);
    const double lenTo = Length(to);
    if (lenFrom < 1e-12 || lenTo < 1e-12) return {0, 0, 0, 1};
    from = Scaled(from, 1.0 / lenFrom);
    to = Scaled(to, 1.0 / lenTo);
    const double dot = Dot(from, to);
    if (dot < -1.0 + 1e-12) {
        const Vec3D axis = PerpendicularAxis(from);
        return {axis.x, axis.y, axis.z, 0};
    }
    // The half-way quaternion (from x to, 1 + from . to) is exact without any trigonometry.
    const Vec3D axis = Cross(from, to);
    return NormalizedD({axis.x, axis.y, axis.z, 1.0 + dot});
}

// Angle of the rotation taking a to b, in radians [0, pi]; atan2 keeps small angles precise.
double AngleBetweenD(QuatD a, QuatD b) {
    const QuatD rel = Mul({-a.x, -a.y, -a.z, a.w}, b);
    const double vec = std::sqrt(rel.x * rel.x + rel.y * rel.y + rel.z * rel.z);
    return 2.0 * std::atan2(vec, std::fabs(rel.w));
}

QuatD SlerpD(QuatD a, QuatD b, double t) {
    a = NormalizedD(a);
    b = NormalizedD(b);
    double dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (dot < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    double wa = 1.0 - t;
    double wb = t;
    if (dot < 1.0 - 1e-9) {
        const double theta = std::acos(std::min(dot, 1.0));
        const double sinTheta = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    return NormalizedD({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

float NormalizeDegrees(double degrees) {
    auto result = static_cast<float>(std::fmod(degrees, 360.0));
    if (result < 0) result += 360.0f;
    // Adding 360 to a tiny negative angle rounds to 360 in float, which is the same angle as 0;
    // the comparison also turns -0 into +0.
    if (result >= 360.0f || result == 0.0f) result = 0.0f;
    return result;
}

}  // namespace

Quaternion Quaternion::Euler(float x, float y, float z) {
    const QuatD qx = AxisAngleD(static_cast<double>(x) * kDegToRadD, 1, 0, 0);
    const QuatD qy = AxisAngleD(static_cast<double>(y) * kDegToRadD, 0, 1, 0);
    const QuatD qz = AxisAngleD(static_cast<double>(z) * kDegToRadD, 0, 0, 1);
    return ToF(Mul(qy, Mul(qx, qz)));
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    const Vec3D a = ToD(axis);
    const double len = Length(a);
    if (len < 1e-12) return Identity();
    return ToF(AxisAngleD(static_cast<double>(degrees) * kDegToRadD, a.x / len, a.y / len, a.z / len));
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vec3D f = ToD(forward);
    const double lenF = Length(f);
    if (lenF < 1e-12) return Identity();
    f = Scaled(f, 1.0 / lenF);
    Vec3D right = Cross(ToD(up), f);
    const double lenR = Length(right);
    // With no usable up, the smallest turn from +Z keeps the answer continuous with nearby forwards.
    if (lenR < 1e-9 * std::max(1.0, Length(ToD(up)))) return ToF(FromToD({0, 0, 1}, f));
    right = Scaled(right, 1.0 / lenR);
    const Vec3D u = Cross(f, right);
    const Mat3D m{{{right.x, u.x, f.x}, {right.y, u.y, f.y}, {right.z, u.z, f.z}}};
    return ToF(FromMatrix(m));
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    return ToF(FromToD(ToD(from), ToD(to)));
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    return ToF(SlerpD(ToD(a), ToD(b), static_cast<double>(mathf::Clamp01(t))));
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = mathf::Clamp01(t);
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    const float s = 1.0f - t;
    return Quaternion(a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t, a.w * s + b.w * t)
        .Normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
    const double angle = AngleBetweenD(NormalizedD(ToD(from)), NormalizedD(ToD(to))) * kRadToDegD;
    if (angle <= 0) return to;
    const double t = std::min(1.0, static_cast<double>(maxDegrees) / angle);
    if (t >= 1.0) return to;
    return ToF(SlerpD(ToD(from), ToD(to), t));
}

Quaternion Quaternion::Inverse(Quaternion q) {
    const QuatD d = ToD(q);
    const double sqr = d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
    if (sqr <= 0) return Identity();
    return ToF({-d.x / sqr, -d.y / sqr, -d.z / sqr, d.w / sqr});
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    return static_cast<float>(AngleBetweenD(NormalizedD(ToD(a)), NormalizedD(ToD(b))) * kRadToDegD);
}

Vector3 Quaternion::EulerAngles() const {
    const Mat3D r = ToMatrix(NormalizedD(ToD(*this)));
    const auto& m = r.m;
    // The matrix is Ry(yaw) * Rx(pitch) * Rz(roll): row 1 holds roll and -sin(pitch), column 2
    // holds yaw, both scaled by cos(pitch). Computing in double keeps the ratios exact enough right
    // up to the lock threshold.
    const double cosX = std::hypot(m[0][2], m[2][2]);
    const double pitch = std::atan2(-m[1][2], cosX);
    double yaw = 0;
    double roll = 0;
    if (cosX < 1e-6) {
        // Gimbal lock: yaw and roll turn about the same axis, so all of it goes into yaw.
        yaw = std::atan2(-m[2][0], m[0][0]);
    } else {
        yaw = std::atan2(m[0][2], m[2][2]);
        roll = std::atan2(m[1][0], m[1][1]);
    }
    return {NormalizeDegrees(pitch * kRadToDegD), NormalizeDegrees(yaw * kRadToDegD),
            NormalizeDegrees(roll * kRadToDegD)};
}

Quaternion Quaternion::Normalized() const {
    return ToF(NormalizedD(ToD(*this)));
}

Quaternion Quaternion::operator*(Quaternion o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(Vector3 v) const {
    // v' = v + w t + u x t with t = 2 (u x v): two cross products instead of a full q v q*.
    const Vector3 u{x, y, z};
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
}

}  // namespace engine
