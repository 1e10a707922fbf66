// Marks where the world is heard from: sources with a spatial blend fade with distance from it and
// pan by its right-hand direction. Without an active listener nothing is placed.
#pragma once

#include "engine/core/component.h"

namespace engine {

class AudioListener : public Component {
    ENGINE_COMPONENT(AudioListener)
  public:
    // OnEnable: becomes the audio system's listener (the latest enabled one wins).
    void OnEnable() override;
    // OnDisable: the system falls back to another enabled listener, if any.
    void OnDisable() override;
};

}  // namespace engine
