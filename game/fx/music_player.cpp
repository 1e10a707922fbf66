// Background music: one music object, following the profile's music setting.
#include "game/fx/music_player.h"

#include <spdlog/spdlog.h>

#include "engine/audio/audio_clips.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "game/fx/fx_manager.h"
#include "game/progression/player_profile.h"

namespace tavrin {

namespace {
// One music object at a time, across scenes; the Ref empties itself when the object dies.
engine::Ref<engine::GameObject> g_musicObject;
}  // namespace

// Looping music plays on an object of its own, held in a process-wide Ref so that a later player
// creates no second one. Awake starts the clip, and a delayed Toggle then applies the profile's
// setting through the volume alone. MusicOn and MusicOff act only on the source this player
// created.
engine::GameObject* MusicPlayer::CurrentMusicObject() {
    return g_musicObject.Get();
}

void MusicPlayer::Awake() {
    FXManager* fx = FXManager::Instance();
    if (!fx) {
        spdlog::warn("MusicPlayer: no FXManager in the scene; no music");
        return;
    }
    // Returning here also skips the delayed Toggle, and music that already exists is left as it
    // is.
    if (!fx->playMusic || g_musicObject) return;
    engine::GameObject* object = scene().CreateObject(std::string(kMusicObjectName));
    auto* source = object->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    source->group = engine::AudioGroup::Music;
    source->loop = true;
    source->volume = fx->musicVolume;
    volume_ = fx->musicVolume;
    if (engine::AudioClipPtr clip = engine::AudioClips::Get(fx->levelMusic)) {
        source->SetClip(clip);
        source->Play();
    } else {
        spdlog::warn("MusicPlayer: no music clip \"{}\"", fx->levelMusic);
    }
    // Recorded even when the clip was missing, so a silent object also keeps later players from
    // creating music.
    musicObject = object;
    musicSource = source;
    g_musicObject = object;
    Invoke("Toggle", kToggleDelay, [this] { Toggle(); });
}

void MusicPlayer::Toggle() {
    const PlayerProfile* profile = PlayerProfile::Instance();
    // Without a profile the music stays on.
    if (!profile || profile->player.gameSettings.isMusicOn)
        MusicOn();
    else
        MusicOff();
}

void MusicPlayer::MusicOn() {
    engine::AudioSource* source = musicSource.Get();
    if (!source) return;
    const FXManager* fx = FXManager::Instance();
    // The volume saved in Awake serves when the effects manager is already gone.
    source->volume = fx ? fx->musicVolume : volume_;
}

void MusicPlayer::MusicOff() {
    if (engine::AudioSource* source = musicSource.Get()) source->volume = 0;
}

}  // namespace tavrin
