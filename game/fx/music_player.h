// The area's background music: started once from the effects manager's clip, muted and unmuted by the
// player's music setting (it keeps playing while muted, so unmuting resumes in place).
#pragma once

#include <string_view>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace tavrin {

class MusicPlayer : public engine::Component, public engine::SceneSingleton<MusicPlayer> {
    ENGINE_COMPONENT(MusicPlayer)

  public:
    static constexpr std::string_view kMusicObjectName = "MusicObject";
    static constexpr float kToggleDelay = 0.1f;  // scaled time, as an invoke by name

    // The music object this player created, and its source; empty when it created none.
    engine::Ref<engine::GameObject> musicObject;
    engine::Ref<engine::AudioSource> musicSource;

    void VisitFields(engine::FieldVisitor& v) override {
        v("musicObject", musicObject);
        v("musicSource", musicSource);
    }

    // Awake: unless the effects manager has playMusic off (or is missing) or a music object exists
    // already, creates "MusicObject" looping levelMusic at musicVolume and toggles 0.1 s later.
    void Awake() override;

    // MusicOn when the profile's isMusicOn is set, else MusicOff.
    void Toggle();
    // The source's volume to musicVolume / to 0; nothing when no source was created.
    void MusicOn();
    void MusicOff();

    // The music object of the process, while it exists (cleared when it is destroyed).
    static engine::GameObject* CurrentMusicObject();

  private:
    float volume_ = 0;
};

}  // namespace tavrin
