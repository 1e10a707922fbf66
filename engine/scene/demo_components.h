// Plain components of the headless engine demo, and the registration of the engine's own components.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"
#include "engine/text/random.h"

namespace engine {

// Turns its transform about its own axes at a steady rate of scaled time.
class Spinner : public Component {
    ENGINE_COMPONENT(Spinner)
  public:
    Vector3 degreesPerSecond{0, 90, 0};

    void VisitFields(FieldVisitor& v) override { v("degreesPerSecond", degreesPerSecond); }
    // Update: rotates by degreesPerSecond times the scaled frame delta.
    void Update() override;
};

// Moves its transform up and down about the local height it started at.
class Bobber : public Component {
    ENGINE_COMPONENT(Bobber)
  public:
    float amplitude = 0.25f;  // metres either side of the start height
    float frequency = 0.5f;   // full bobs per second of scaled time

    void VisitFields(FieldVisitor& v) override {
        v("amplitude", amplitude);
        v("frequency", frequency);
    }
    // Start: takes the current local height as the middle of the motion.
    void Start() override;
    // Update: sets the local height for the scaled time since Start.
    void Update() override;

  private:
    float baseY_ = 0;
    double elapsed_ = 0;
};

// Places instances of a template at seeded-random points around itself every `interval` seconds of
// scaled time, each destroyed `lifetime` seconds later, with at most `maxAlive` at once.
class TemplateSpawner : public Component {
    ENGINE_COMPONENT(TemplateSpawner)
  public:
    std::string templateName;
    float interval = 1.0f;
    float lifetime = 3.0f;  // <= 0: instances stay
    int32_t maxAlive = 5;
    float radius = 3.0f;  // metres, on the horizontal plane around the spawner
    int64_t seed = 1;
    Ref<GameObject> container;  // parent of the instances when set

    void VisitFields(FieldVisitor& v) override {
        v("templateName", templateName);
        v("interval", interval);
        v("lifetime", lifetime);
        v("maxAlive", maxAlive);
        v("radius", radius);
        v("seed", seed);
        v("container", container);
    }
    // Start: seeds the generator and starts the repeating spawn timer (none without a templateName).
    void Start() override;

    // Instances made so far, and those still alive.
    int64_t spawnedCount() const { return spawned_; }
    size_t aliveCount() const;

  private:
    void Spawn();

    Random random_{1};
    std::vector<Ref<GameObject>> alive_;
    int64_t spawned_ = 0;
};

// Registers the engine's own component types (the demo components above, later renderers, colliders ...).
void RegisterEngineComponents();

}  // namespace engine
