// The CPU particle simulation.
#include "engine/graphics/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace engine {

// Simulates particles on the CPU and lists the component's fields for a visitor. Awake applies the
// preset, seeds random_ and may start playing; Update then hands the frame delta to Simulate.
// Simulate first ages, moves and recolours the living particles and drops the expired ones, then
// walks the emission cycle and calls Emit, which calls Spawn. emitting_ and cycleTime_ hold the
// place in the cycle. Spawn draws its values from random_ in a fixed order, so changing that order
// changes what a seed produces.
void ParticleSystem::VisitFields(FieldVisitor& v) {
    v("preset", preset);
    v("playOnAwake", playOnAwake);
    v("looping", looping);
    v("duration", duration);
    v("emissionRate", emissionRate);
    v("bursts", bursts);
    v("lifetimeMin", lifetimeMin);
    v("lifetimeMax", lifetimeMax);
    v("speedMin", speedMin);
    v("speedMax", speedMax);
    v("gravity", gravity);
    v("drag", drag);
    v("shape", shape);
    v("shapeAngle", shapeAngle);
    v("shapeRadius", shapeRadius);
    v("startSizeMin", startSizeMin);
    v("startSizeMax", startSizeMax);
    v("endSizeScale", endSizeScale);
    v("startColor", startColor);
    v("endColor", endColor);
    v("palette", palette);
    v("spinMin", spinMin);
    v("spinMax", spinMax);
    v("renderMode", renderMode);
    v("stretch", stretch);
    v("additive", additive);
    v("worldSpace", worldSpace);
    v("maxParticles", maxParticles);
    v("seed", seed);
}

bool ParticleSystem::ApplyPreset(const std::string& name) {
    // An unknown name returns before any field is touched. A known one leaves maxParticles,
    // stretch, seed and playOnAwake as they were.
    if (name != "Confetti") return false;
    looping = false;
    duration = 1;
    emissionRate = 0;
    bursts = {{0, 70}};
    lifetimeMin = 1.6f;
    lifetimeMax = 2.6f;
    speedMin = 6;
    speedMax = 11;
    gravity = 0.45f;
    drag = 1.4f;
    shape = ParticleShape::Cone;
    shapeAngle = 40;
    shapeRadius = 0.3f;
    startSizeMin = 0.16f;
    startSizeMax = 0.28f;
    endSizeScale = 0.85f;
    startColor = Color::White();
    endColor = {1, 1, 1, 0};
    palette = {{0.98f, 0.27f, 0.33f, 1}, {1.0f, 0.78f, 0.16f, 1},  {0.26f, 0.78f, 0.38f, 1},
               {0.23f, 0.56f, 0.98f, 1}, {0.74f, 0.36f, 0.94f, 1}, {1.0f, 0.5f, 0.15f, 1}};
    spinMin = -540;
    spinMax = 540;
    renderMode = ParticleRenderMode::Confetti;
    additive = false;
    worldSpace = true;
    return true;
}

void ParticleSystem::Awake() {
    if (!preset.empty()) ApplyPreset(preset);
    Reseed(seed);
    if (playOnAwake) Play();
}

void ParticleSystem::Update() {
    Simulate(engine().time().delta);
}

void ParticleSystem::Reseed(int64_t newSeed) {
    seed = newSeed;
    random_.Seed(static_cast<uint64_t>(newSeed));
}

void ParticleSystem::Play() {
    // Playing again while emitting changes nothing, so the cycle does not jump back and repeat its
    // bursts. After Stop it begins at 0.
    if (emitting_) return;
    emitting_ = true;
    cycleTime_ = 0;
}

void ParticleSystem::Stop(bool clear) {
    emitting_ = false;
    if (clear) particles_.clear();
}

void ParticleSystem::Emit(int n) {
    for (int i = 0; i < n; ++i) Spawn();
}

void ParticleSystem::Spawn() {
    // At the limit new particles are dropped, and they draw no random numbers. A negative
    // maxParticles counts as 0.
    if (static_cast<int64_t>(particles_.size()) >= std::max(maxParticles, 0)) return;
    Vector3 dir;
    switch (shape) {
        case ParticleShape::Sphere:
            dir = random_.OnUnitSphere();
            break;
        case ParticleShape::Hemisphere: {
            dir = random_.OnUnitSphere();
            dir.y = std::abs(dir.y);
            break;
        }
        case ParticleShape::Cone: {
            // Uniform over the spherical cap within the half-angle.
            const float cosMax = std::cos(std::clamp(shapeAngle, 0.0f, 180.0f) * mathf::kDeg2Rad);
            // Equal height steps on a sphere cover equal areas, so a uniform y spreads directions
            // evenly. An angle of 60 gives y from 0.5 to 1, and 180 covers the whole sphere; r
            // then makes the length 1.
            const float y = random_.Range(cosMax, 1.0f);
            const float a = random_.Range(0.0f, 2.0f * mathf::kPi);
            const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
            dir = {r * std::cos(a), y, r * std::sin(a)};
            break;
        }
    }
    Particle p;
    Vector3 offset = random_.InsideUnitSphere() * shapeRadius;
    // Cones and hemispheres start from a flat disc across the object's up axis, so this must come
    // before the rotation below.
    if (shape != ParticleShape::Sphere) offset.y = 0;
    Vector3 velocity = dir * random_.Range(speedMin, speedMax);
    if (worldSpace) {
        const Transform& t = transform();
        const Quaternion rot = t.rotation();
        p.position = t.position() + rot * offset;
        velocity = rot * velocity;
    } else {
        p.position = offset;
    }
    p.velocity = velocity;
    // The floor keeps age / lifetime in Simulate from dividing by zero.
    p.lifetime = std::max(random_.Range(lifetimeMin, lifetimeMax), 1e-3f);
    p.startSize = p.size = random_.Range(startSizeMin, startSizeMax);
    if (!palette.empty())
        p.baseColor = palette[static_cast<size_t>(random_.Range(0, static_cast<int>(palette.size())))];
    p.color = Color{p.baseColor.r * startColor.r, p.baseColor.g * startColor.g, p.baseColor.b * startColor.b,
                    p.baseColor.a * startColor.a};
    p.rotation = random_.Range(0.0f, 360.0f);
    p.spin = random_.Range(spinMin, spinMax);
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0) return;
    // Age and move the living particles first, so that new ones start at their spawn point.
    const Vector3 pull{0, -9.81f * gravity * dt, 0};
    // Drag 1.4 over 0.1 s keeps 0.86 of the velocity. Without the floor, a step with drag * dt
    // above 1 would reverse the motion.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + pull) * keep;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        p.size = p.startSize * mathf::LerpUnclamped(1.0f, endSizeScale, t);
        const Color c = Color::Lerp(startColor, endColor, t);
        p.color = {p.baseColor.r * c.r, p.baseColor.g * c.g, p.baseColor.b * c.b, p.baseColor.a * c.a};
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!emitting_) return;
    float from = cycleTime_;
    float remaining = dt;
    // A duration of 0 would give slices of no length, and a looping system would never use up
    // `remaining`.
    const float cycle = std::max(duration, 1e-3f);
    // One pass per cycle touched: at 1.5 s of a 2 s cycle, a step of 1 s covers 1.5 to 2 and then
    // 0 to 0.5.
    while (emitting_) {
        const float to = std::min(from + remaining, cycle);
        // The start of the slice counts and its end does not, so a burst on the border of two
        // steps fires once. A burst at or after the cycle's end does not fire.
        for (const auto& b : bursts)
            if (b.time >= from && b.time < to) Emit(b.count);
        // Counting from the start of the cycle keeps the total exact however the time is sliced.
        const auto due = [this](float t) { return static_cast<int>(std::floor(emissionRate * t + 1e-4f)); };
        // At rate 10, a step from 0 to 0.05 emits due 0, and the next one to 0.1 emits 1. The
        // small addend in `due` catches products that land just under a whole number.
        if (emissionRate > 0) Emit(due(to) - due(from));
        remaining -= to - from;
        if (to < cycle) {
            cycleTime_ = to;
            break;
        }
        if (!looping) {
            emitting_ = false;
            cycleTime_ = cycle;
            break;
        }
        from = 0;
        cycleTime_ = 0;
        // When the step ends exactly with the cycle, bursts at time 0 wait for the next step.
        if (remaining <= 0) break;
    }
}

}  // namespace engine
