// Tolerance comparisons, printers and a seeded sweep generator shared by the math tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

// Gives the math tests readable failure output, tolerance checks and repeatable pseudo-random
// input. The printers sit in the namespace of the math types because GoogleTest finds them by
// argument-dependent lookup. The checks return an AssertionResult, so wrapping one in EXPECT_TRUE
// reports the values that differ.
inline void PrintTo(const Vector3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline void PrintTo(const Quaternion& q, std::ostream* os) {
    *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

}  // namespace engine

namespace engine::test {

inline constexpr float kRotationTolerance = 1e-4f;

inline ::testing::AssertionResult Near(Vector3 actual, Vector3 expected,
                                       float tolerance = kRotationTolerance) {
    // The tolerance bounds the distance, not each component: an error of 0.00008 on all three axes
    // adds up to about 0.00014 and fails at 1e-4.
    const float err = (actual - expected).Magnitude();
    // Written as "within tolerance" so that a NaN distance fails.
    if (err <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") differs from (" << expected.x
           << ", " << expected.y << ", " << expected.z << ") by " << err;
}

// Same rotation: q and -q are equal, so compare the images of two basis vectors.
inline ::testing::AssertionResult SameRotation(Quaternion actual, Quaternion expected,
                                               float tolerance = kRotationTolerance) {
    // One axis is not enough: a roll about forward leaves forward in place and only shows in the
    // image of up.
    for (const Vector3 axis : {Vector3::Forward(), Vector3::Up()}) {
        const Vector3 a = actual * axis;
        const Vector3 e = expected * axis;
        if ((a - e).Magnitude() > tolerance) {
            return ::testing::AssertionFailure()
                   << "rotation (" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                   << ") differs from (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
                   << expected.w << "): axis image (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << e.x
                   << ", " << e.y << ", " << e.z << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult IsUnit(Quaternion q, float tolerance = 1e-5f) {
    const float n = std::sqrt(Quaternion::Dot(q, q));
    if (std::fabs(n - 1.0f) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "norm " << n;
}

// Elements are compared one by one and the first mismatch is reported by storage index, where
// index 8 is row 0, column 2.
inline ::testing::AssertionResult Near(const Matrix4x4& actual, const Matrix4x4& expected, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(actual.m[i] - expected.m[i]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << actual.m[i] << " vs " << expected.m[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Small linear congruential generator: the sweeps must not depend on a standard library's
// distribution implementation.
class Lcg {
  public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    uint32_t Next() {
        // Unsigned arithmetic wraps modulo 2^32, which is well defined, so a seed gives the same
        // sequence on every platform.
        state_ = state_ * 1664525u + 1013904223u;
        return state_;
    }
    // Uniform in [lo, hi).
    float Range(float lo, float hi) {
        // Dropping 8 bits leaves 24, which a float holds exactly. Dividing by 2^24 then gives at
        // most 16777215 / 16777216, never 1.
        const float unit = static_cast<float>(Next() >> 8) / 16777216.0f;
        return lo + (hi - lo) * unit;
    }

  private:
    uint32_t state_;
};

}  // namespace engine::test
