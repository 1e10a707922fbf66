// Seeded random numbers that give the same sequence on every platform and standard library.
#pragma once

#include <cstdint>

#include "engine/math/vector.h"

namespace engine {

// xoshiro128** seeded through splitmix64. Float results come from 24-bit integers and correctly
// rounded operations only, so they match bit for bit wherever IEEE floats are used.
class Random {
  public:
    explicit Random(uint64_t seed);
    void Seed(uint64_t seed);

    // The next raw 32 bits.
    uint32_t NextUInt();
    // Uniform in [0, 1], both ends included.
    float Value();
    // Uniform between min and max, both included; min > max gives a value between them as well.
    float Range(float min, float max);
    // Uniform in [min, maxExclusive); min when maxExclusive <= min.
    int Range(int min, int maxExclusive);

    // Uniform inside (or on the edge of) the unit disc, ball and on the unit sphere's surface.
    Vector2 InsideUnitCircle();
    Vector3 InsideUnitSphere();
    Vector3 OnUnitSphere();

    // The process-wide game generator (seed 0 until SeedGlobal); for the game thread only.
    static Random& Global();
    static void SeedGlobal(uint64_t seed);

  private:
    uint32_t state_[4] = {};
};

}  // namespace engine
