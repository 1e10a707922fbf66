// Playback state of an audio source and its mirror in the backend.
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/audio/audio_clips.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"

namespace engine {

namespace {
// Keeps the playing state of one source and mirrors it into backend voices. Each sound has a
// Playhead holding its clip, time, voice and last mix; main_ serves the main clip and oneShots_
// the overlapping ones. Advance moves the playheads and ends finished sounds, while PushMix sends
// changed mixes and restarts the main voice when its speed or looping changes. Time is kept here
// and not read back from the backend, so a sound runs its course even when no voice could be
// started.
constexpr float kMinPitch = 0.05f;
constexpr float kMaxPitch = 4.0f;

// Compared with the last mix sent, so tiny changes are held back until they add up to a difference
// worth sending. A pause change always counts.
bool SameMix(const VoiceMix& a, const VoiceMix& b) {
    return a.paused == b.paused && std::fabs(a.gain - b.gain) < 1e-5f && std::fabs(a.pan - b.pan) < 1e-4f;
}
}  // namespace

// Does not create the system, unlike AudioSystem::Of, so callers check for null.
AudioSystem* AudioSource::System() const {
    return engine().GetSystem<AudioSystem>();
}

void AudioSource::OnEnable() {
    AudioSystem::Of(engine()).Register(this);
    if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::OnDisable() {
    Stop();
    if (AudioSystem* system = System()) system->Unregister(this);
}

float AudioSource::EffectivePitch() const {
    return std::clamp(pitch, kMinPitch, kMaxPitch);
}

AudioClipPtr AudioSource::clipData() {
    if (clip.empty()) return nullptr;
    // Reloads when the public `clip` field has been changed, and tries again when the last lookup
    // found nothing.
    if (!clip_ || clipName_ != clip) {
        clip_ = AudioClips::Get(clip);
        clipName_ = clip;
    }
    return clip_;
}

void AudioSource::SetClip(AudioClipPtr clipData) {
    clip_ = std::move(clipData);
    clip = clip_ ? clip_->name : std::string();
    // Matching the cached name makes clipData return this very clip instead of looking the name up
    // in the library. A sound already playing keeps its own clip pointer.
    clipName_ = clip;
}

VoiceMix AudioSource::MixFor(const Playhead& p, const AudioSystem& system) const {
    VoiceMix mix;
    mix.paused = paused_ || held_;
    mix.gain = mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f) * p.volumeScale * system.GroupGain(group);
    const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
    if (blend > 0 && system.listener()) {
        const Transform& ear = system.listener()->transform();
        const Vector3 offset = transform().position() - ear.position();
        const float distance = offset.Magnitude();
        float attenuation = 1;
        // The far test comes first, so when minDistance is not below maxDistance the sound stays
        // at full volume up to maxDistance and is silent from there.
        if (distance >= maxDistance) {
            attenuation = 0;
        } else if (distance > minDistance && maxDistance > minDistance) {
            attenuation = 1.0f - (distance - minDistance) / (maxDistance - minDistance);
        }
        // Blend fades between unplaced and fully placed sound. With distances 1 and 50 and the
        // source 25.5 m away, attenuation is 0.5; a blend of 0.5 then gives a factor of 0.75.
        mix.gain *= 1.0f + blend * (attenuation - 1.0f);
        // The direction's share along the ear's right: 1 directly to the right, 0 straight ahead
        // or behind, scaled down by blend.
        mix.pan = std::clamp(blend * Vector3::Dot(offset.Normalized(), ear.right()), -1.0f, 1.0f);
    }
    return mix;
}

void AudioSource::StartVoice(Playhead& p, AudioSystem& system) {
    p.mix = MixFor(p, system);
    p.voice = system.backend().Play(p.clip, group, p.pitch, p.loop, p.time, p.mix);
}

void AudioSource::StopVoice(Playhead& p) {
    if (p.voice == 0) return;
    if (AudioSystem* system = System()) system->backend().Stop(p.voice);
    p.voice = 0;
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        spdlog::warn("Cannot play a disabled audio source on '{}'", gameObject().name());
        return;
    }
    AudioClipPtr data = clipData();
    if (!data) {
        spdlog::warn("Audio source on '{}' has no clip to play", gameObject().name());
        return;
    }
    // Must be worked out before main_ is reset below. A time left by SetTime counts only if it was
    // set for this same clip.
    const double start = playing_ || main_.clip != data ? 0.0 : main_.time;
    StopVoice(main_);
    main_ = Playhead{};
    main_.clip = std::move(data);
    main_.time = start;
    main_.pitch = EffectivePitch();
    main_.loop = loop;
    playing_ = true;
    // Cleared before the voice starts, because MixFor reads it and the voice would otherwise begin
    // paused.
    paused_ = false;
    StartVoice(main_, AudioSystem::Of(engine()));
}

void AudioSource::PlayOneShot(std::string_view clipName, float volumeScale) {
    AudioClipPtr data = AudioClips::Get(clipName);
    if (!data) return;
    PlayOneShot(data, volumeScale);
}

void AudioSource::PlayOneShot(const AudioClipPtr& clipData, float volumeScale) {
    if (!clipData) return;
    if (!isActiveAndEnabled()) {
        spdlog::warn("Cannot play a disabled audio source on '{}'", gameObject().name());
        return;
    }
    Playhead p;
    p.clip = clipData;
    p.volumeScale = std::max(volumeScale, 0.0f);
    p.pitch = EffectivePitch();
    StartVoice(p, AudioSystem::Of(engine()));
    // Added even when the backend returned voice 0; the playhead then runs silently to its end.
    oneShots_.push_back(std::move(p));
}

void AudioSource::Stop() {
    StopVoice(main_);
    main_ = Playhead{};
    playing_ = false;
    paused_ = false;
    for (auto& p : oneShots_) StopVoice(p);
    oneShots_.clear();
}

void AudioSource::Pause() {
    paused_ = true;
    // Sent at once, so the pause does not wait for the next Render.
    if (AudioSystem* system = System()) PushMix(*system);
}

void AudioSource::UnPause() {
    paused_ = false;
    if (AudioSystem* system = System()) PushMix(*system);
}

bool AudioSource::isPlaying() const {
    return !paused_ && (playing_ || !oneShots_.empty());
}

void AudioSource::SetTime(double seconds) {
    const AudioClipPtr data = playing_ ? main_.clip : clipData();
    if (!data) return;
    const double length = data->length();
    // Stops just short of the end, so a seek past the end does not land on the length itself. The
    // inner max keeps the upper bound at 0 for an empty clip, since clamp needs ordered bounds.
    const double t = std::clamp(seconds, 0.0, std::max(0.0, length - 1e-9));
    // While stopped, the position is only stored, for Play to pick up.
    if (!playing_) {
        main_.clip = data;
        main_.time = t;
        return;
    }
    // A voice takes its position only when started, so seeking means replacing it.
    StopVoice(main_);
    main_.time = t;
    if (AudioSystem* system = System()) StartVoice(main_, *system);
}

std::vector<VoiceId> AudioSource::oneShotVoices() const {
    std::vector<VoiceId> out;
    for (const auto& p : oneShots_) out.push_back(p.voice);
    return out;
}

void AudioSource::Advance(float unscaledDelta, bool held) {
    held_ = held && !ignoreListenerPause;
    if (paused_ || held_) return;
    if (playing_) {
        main_.time += static_cast<double>(unscaledDelta) * main_.pitch;
        const double length = main_.clip->length();
        if (main_.time >= length) {
            // Carries the overshoot into the next round: a 2 s clip at 2.03 s continues at 0.03 s.
            // The length test keeps fmod from dividing by zero. The voice is left alone, as the
            // backend was told to loop when it started.
            if (main_.loop && length > 0) {
                main_.time = std::fmod(main_.time, length);
            } else {
                // The voice has to be stopped before the reset, which discards its id.
                StopVoice(main_);
                main_ = Playhead{};
                playing_ = false;
            }
        }
    }
    for (auto& p : oneShots_) {
        p.time += static_cast<double>(unscaledDelta) * p.pitch;
        if (p.time >= p.clip->length()) StopVoice(p);
    }
    // Both conditions matter: a one-shot that never got a voice has id 0 from the start and stays
    // until its time is up.
    std::erase_if(oneShots_, [](const Playhead& p) { return p.voice == 0 && p.time >= p.clip->length(); });
}

void AudioSource::PushMix(AudioSystem& system) {
    AudioBackend& backend = system.backend();
    if (playing_) {
        // Speed and looping are fixed per voice: a change restarts the voice where the playhead is.
        if (main_.pitch != EffectivePitch() || main_.loop != loop) {
            StopVoice(main_);
            main_.pitch = EffectivePitch();
            main_.loop = loop;
            StartVoice(main_, system);
        }
        const VoiceMix mix = MixFor(main_, system);
        if (!SameMix(mix, main_.mix)) {
            main_.mix = mix;
            if (main_.voice) backend.SetMix(main_.voice, mix);
        }
    }
    for (auto& p : oneShots_) {
        const VoiceMix mix = MixFor(p, system);
        if (SameMix(mix, p.mix)) continue;
        p.mix = mix;
        if (p.voice) backend.SetMix(p.voice, mix);
    }
}

void AudioSource::MoveVoices(AudioBackend& from, AudioSystem& system) {
    auto move = [&](Playhead& p) {
        // Stopped on the old backend directly, because StopVoice would send the old id to the new
        // one.
        if (p.voice) from.Stop(p.voice);
        StartVoice(p, system);
    };
    if (playing_) move(main_);
    for (auto& p : oneShots_) move(p);
}

}  // namespace engine
