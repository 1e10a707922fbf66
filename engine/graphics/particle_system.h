// CPU particles: bursts and a steady rate, lifetime, speed, gravity, size and colour over life, stretched
// trails and a confetti preset. Simulated headless on scaled time, with a seeded generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector.h"
#include "engine/text/random.h"

namespace engine {

struct ParticleBurst {
    float time = 0;  // seconds into the emission cycle
    int32_t count = 10;
    void Fields(FieldVisitor& v) {
        v("time", time);
        v("count", count);
    }
};

enum class ParticleShape : int32_t {
    Sphere = 0,      // any direction
    Hemisphere = 1,  // the upper half, about the object's up
    Cone = 2,        // within shapeAngle of the object's up
};

enum class ParticleRenderMode : int32_t {
    Billboard = 0,  // quads facing the camera
    Stretched = 1,  // quads stretched along the velocity (trails)
    Confetti = 2,   // small spinning paper rectangles
};

struct Particle {
    Vector3 position;  // world space, or the object's space when worldSpace is off
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float startSize = 1;
    float size = 1;
    Color baseColor = Color::White();  // palette pick, multiplied by colour over life
    Color color = Color::White();
    float rotation = 0;  // degrees
    float spin = 0;      // degrees per second
};

class ParticleSystem : public Component {
    ENGINE_COMPONENT(ParticleSystem)
  public:
    std::string preset;  // "Confetti" sets the fields below for a confetti blast when the component wakes
    bool playOnAwake = true;
    bool looping = true;
    float duration = 2;       // seconds of one emission cycle
    float emissionRate = 10;  // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    float lifetimeMin = 1, lifetimeMax = 1.5f;
    float speedMin = 2, speedMax = 4;
    float gravity = 0;  // multiples of 9.81 m/s² pulling down
    float drag = 0;     // fraction of the velocity lost per second
    ParticleShape shape = ParticleShape::Cone;
    float shapeAngle = 25;     // degrees, cone half-angle
    float shapeRadius = 0.1f;  // metres around the origin that particles start in
    float startSizeMin = 0.2f, startSizeMax = 0.3f;
    float endSizeScale = 0;  // size at the end of life relative to the start
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    std::vector<Color> palette;  // each particle picks one at random when not empty
    float spinMin = 0, spinMax = 0;
    ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
    float stretch = 0.06f;  // stretched quads span the distance covered in this many seconds
    bool additive = false;
    bool worldSpace = true;
    int32_t maxParticles = 400;
    int64_t seed = 1;

    void VisitFields(FieldVisitor& v) override;

    // Awake: applies the preset, seeds the generator and starts playing when playOnAwake.
    void Awake() override;
    // Update: advances the simulation by the scaled frame delta.
    void Update() override;

    // Starts (or restarts, after Stop) the emission cycle.
    void Play();
    // Stops emitting; the living particles finish their lives unless `clear` is set.
    void Stop(bool clear = false);
    // Spawns n particles now, whether playing or not.
    void Emit(int n);
    void Clear() { particles_.clear(); }
    // Re-seeds the generator: the same seed and the same steps give the same particles.
    void Reseed(int64_t newSeed);
    // Advances by dt seconds: emission, motion and ageing.
    void Simulate(float dt);
    // Overwrites the fields with a named look ("Confetti"); false for an unknown name.
    bool ApplyPreset(const std::string& name);

    bool isEmitting() const { return emitting_; }
    // Emitting or still showing particles.
    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    size_t particleCount() const { return particles_.size(); }
    const std::vector<Particle>& particles() const { return particles_; }
    float cycleTime() const { return cycleTime_; }

  private:
    void Spawn();

    Random random_{1};
    std::vector<Particle> particles_;
    bool emitting_ = false;
    float cycleTime_ = 0;
};

}  // namespace engine
