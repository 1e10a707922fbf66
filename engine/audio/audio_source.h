// A component that plays clips: one main clip (played, looped, paused, sought) and any number of
// overlapping one-shots, in the sound-effect or music group.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/core/component.h"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
    ENGINE_COMPONENT(AudioSource)
  public:
    std::string clip;  // a name in the clip library
    float volume = 1;  // 0..1
    float pitch = 1;   // playback speed; held within [0.05, 4]
    bool loop = false;
    bool playOnAwake = true;  // plays `clip` whenever the source becomes active and enabled
    bool mute = false;        // silences the source; its clips keep running
    AudioGroup group = AudioGroup::Sfx;
    float spatialBlend = 0;            // 0: heard the same everywhere; 1: fully placed in the world
    float minDistance = 1;             // within this distance of the listener: full volume
    float maxDistance = 50;            // beyond it: silent (linear in between)
    bool ignoreListenerPause = false;  // keeps playing while the audio system holds sources

    void VisitFields(FieldVisitor& v) override {
        v("clip", clip);
        v("volume", volume);
        v("pitch", pitch);
        v("loop", loop);
        v("playOnAwake", playOnAwake);
        v("mute", mute);
        v("group", group);
        v("spatialBlend", spatialBlend);
        v("minDistance", minDistance);
        v("maxDistance", maxDistance);
        v("ignoreListenerPause", ignoreListenerPause);
    }

    // OnEnable: joins the audio system, then plays `clip` when playOnAwake is set.
    void OnEnable() override;
    // OnDisable: stops the main clip and every one-shot.
    void OnDisable() override;

    // Starts the main clip: from the beginning when it is already playing, else from time() (0 unless
    // SetTime moved it). Clears a pause. Logs and does nothing on a disabled source or unknown clip.
    void Play();
    // Plays a clip once over whatever is playing, at volume × volumeScale; Stop ends it too.
    void PlayOneShot(std::string_view clipName, float volumeScale = 1);
    void PlayOneShot(const AudioClipPtr& clipData, float volumeScale = 1);
    // Stops the main clip and all one-shots; time goes back to 0.
    void Stop();
    // Holds the main clip and one-shots where they are; UnPause continues them.
    void Pause();
    void UnPause();

    // Uses a clip that is not (or not only) in the library; sets `clip` to its name.
    void SetClip(AudioClipPtr clipData);
    // The clip `clip` names, loaded from the library (null when there is none).
    AudioClipPtr clipData();

    // Something is audible or would be but for mute and volume: the main clip or a one-shot is
    // playing and the source is not paused. A hold by the audio system does not clear it.
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    // Seconds into the main clip (pitch 1: seconds played); wraps on loops, 0 once stopped.
    double time() const { return main_.time; }
    // Seeks the main clip (clamped into it); a playing clip continues from there.
    void SetTime(double seconds);
    int oneShotCount() const { return static_cast<int>(oneShots_.size()); }
    // The backend voice of the main clip (0 while stopped), and of each one-shot.
    VoiceId voice() const { return main_.voice; }
    std::vector<VoiceId> oneShotVoices() const;
    // The gain the main clip is mixed at (everything applied), as last sent to the backend.
    float mixedGain() const { return main_.mix.gain; }

  private:
    friend class AudioSystem;

    struct Playhead {
        AudioClipPtr clip;
        VoiceId voice = 0;
        double time = 0;
        float volumeScale = 1;
        float pitch = 1;
        bool loop = false;
        VoiceMix mix;
    };

    float EffectivePitch() const;
    VoiceMix MixFor(const Playhead& p, const AudioSystem& system) const;
    void StartVoice(Playhead& p, AudioSystem& system);
    void StopVoice(Playhead& p);
    AudioSystem* System() const;
    // Driven by the audio system each frame: playheads move by unscaled time (unless held or paused),
    // and the mixes (volume, groups, distance, pauses) go to the backend.
    void Advance(float unscaledDelta, bool held);
    void PushMix(AudioSystem& system);
    void MoveVoices(AudioBackend& from, AudioSystem& system);

    AudioClipPtr clip_;
    std::string clipName_;  // the name clip_ was loaded for
    Playhead main_;
    bool playing_ = false;
    bool paused_ = false;
    bool held_ = false;
    std::vector<Playhead> oneShots_;
};

}  // namespace engine
