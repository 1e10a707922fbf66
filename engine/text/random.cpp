// xoshiro128** (Blackman and Vigna) with splitmix64 seeding; rejection sampling keeps every result unbiased.
#include "engine/text/random.h"

#include <cmath>

namespace engine {
namespace {

// Turns a 64-bit seed into four words of generator state and derives every other result from the
// 32-bit stream they produce. Seed fills the state through the mixing function, NextUInt advances
// it, and the float, integer and vector methods draw from NextUInt directly or through Value and
// Range. Adding, dropping or reordering a draw therefore shifts the results that follow it.
uint64_t SplitMix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr uint32_t RotateLeft(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

constexpr uint32_t kValueSteps = (1u << 24) - 1;  // 24 bits: every step is exact in a float

// Explicit fused multiply-adds: the compiler may not contract them differently on other targets.
float SquaredLength(float x, float y) {
    return std::fma(x, x, y * y);
}
float SquaredLength(float x, float y, float z) {
    return std::fma(x, x, std::fma(y, y, z * z));
}

}  // namespace

Random::Random(uint64_t seed) {
    Seed(seed);
}

// The two mixed outputs come from different inputs of a one-to-one function, so they can't both be
// zero. That matters because the generator would stay at zero forever from an all-zero state.
void Random::Seed(uint64_t seed) {
    uint64_t s = seed;
    const uint64_t a = SplitMix64(s);
    const uint64_t b = SplitMix64(s);
    state_[0] = static_cast<uint32_t>(a);
    state_[1] = static_cast<uint32_t>(a >> 32);
    state_[2] = static_cast<uint32_t>(b);
    state_[3] = static_cast<uint32_t>(b >> 32);
}

uint32_t Random::NextUInt() {
    const uint32_t result = RotateLeft(state_[1] * 5, 7) * 9;
    // Taken before state_[1] is overwritten below; the xor steps depend on this exact order.
    const uint32_t t = state_[1] << 9;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = RotateLeft(state_[3], 11);
    return result;
}

float Random::Value() {
    const uint32_t steps = NextUInt() >> 8;
    return static_cast<float>(static_cast<double>(steps) / kValueSteps);
}

float Random::Range(float min, float max) {
    const float t = Value();
    const float value = std::fma(max - min, t, min);
    const float lo = min < max ? min : max;
    const float hi = min < max ? max : min;
    // Rounding in max - min can push the result just past an end, so it is clamped to keep both
    // bounds.
    return value < lo ? lo : (value > hi ? hi : value);
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    const auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
    // Lemire's multiply-and-reject: the low word below the threshold would favour some values.
    uint64_t product = static_cast<uint64_t>(NextUInt()) * span;
    auto low = static_cast<uint32_t>(product);
    if (low < span) {
        // Equals 2^32 mod span. For span 6 it is 4, so low words 0 to 3 are redrawn and each of
        // the six results keeps the same number of raw inputs. The outer test skips this division
        // in the common case.
        const uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            product = static_cast<uint64_t>(NextUInt()) * span;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(product >> 32));
}

// Draws points in the square until one lands in the disc, about 1.27 rounds on average, so the
// number of values consumed varies from call to call.
Vector2 Random::InsideUnitCircle() {
    for (;;) {
        const float x = Range(-1.0f, 1.0f);
        const float y = Range(-1.0f, 1.0f);
        if (SquaredLength(x, y) <= 1.0f) return {x, y};
    }
}

Vector3 Random::InsideUnitSphere() {
    for (;;) {
        const float x = Range(-1.0f, 1.0f);
        const float y = Range(-1.0f, 1.0f);
        const float z = Range(-1.0f, 1.0f);
        if (SquaredLength(x, y, z) <= 1.0f) return {x, y, z};
    }
}

Vector3 Random::OnUnitSphere() {
    // Tiny vectors are rejected too: their direction would carry float noise, not uniformity.
    for (;;) {
        const float x = Range(-1.0f, 1.0f);
        const float y = Range(-1.0f, 1.0f);
        const float z = Range(-1.0f, 1.0f);
        const float squared = SquaredLength(x, y, z);
        if (squared <= 1.0f && squared > 1e-6f) return Vector3(x, y, z) / std::sqrt(squared);
    }
}

Random& Random::Global() {
    static Random global(0);
    return global;
}

void Random::SeedGlobal(uint64_t seed) {
    Global().Seed(seed);
}

}  // namespace engine
