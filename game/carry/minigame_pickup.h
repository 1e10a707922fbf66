// The police-car minigame's pickup: spins in place, and when the player's car touches it flies into the
// minigame controller and counts one collected pickup.
#pragma once

#include "engine/core/component.h"
#include "engine/graphics/particle_system.h"
#include "engine/math/vector.h"

namespace engine {
class Collider;
}

namespace tavrin {

class MinigamePickup : public engine::Component {
    ENGINE_COMPONENT(MinigamePickup)

  public:
    float rotationSpeed = 90.0f;   // degrees per second about the local forward axis
    float transitionSpeed = 2.0f;  // fraction of the flight per second
    engine::Ref<engine::ParticleSystem> confettiFX;
    bool isAlreadyPickuedUp = false;

    void VisitFields(engine::FieldVisitor& v) override {
        v("rotationSpeed", rotationSpeed);
        v("transitionSpeed", transitionSpeed);
        v("confettiFX", confettiFX);
        v("isAlreadyPickuedUp", isAlreadyPickuedUp);
    }

    // Update: the spin, and the flight once collected. The end point is the controller's position read
    // every frame, since the car keeps moving.
    void Update() override;
    // A collider tagged "Player": the first accepted contact starts the one flight; later ones (during the
    // flight) are ignored, so the pickup counts once.
    void OnTriggerEnter(engine::Collider& other) override;

    bool isCollecting() const { return collecting_; }

  private:
    bool collecting_ = false;
    bool waitOneFrame_ = false;
    float progress_ = 0;
    engine::Vector3 start_{};
};

}  // namespace tavrin
