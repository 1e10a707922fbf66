// Registration of the audio components.
#include "engine/audio/register_audio.h"

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component_registry.h"

namespace engine {

// Adds both audio component types to the registry returned by Global(), so it has to run before
// code looks them up there.
void RegisterAudioComponents() {
    auto& registry = ComponentRegistry::Global();
    registry.Register<AudioSource>();
    registry.Register<AudioListener>();
}

}  // namespace engine
