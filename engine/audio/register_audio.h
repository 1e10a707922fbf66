// Registers the audio component types with the component registry.
#pragma once

namespace engine {

// AudioSource and AudioListener, by their type names.
void RegisterAudioComponents();

}  // namespace engine
