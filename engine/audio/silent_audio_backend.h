// A backend that makes no sound but keeps every voice's state, for headless runs and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace engine {

class SilentAudioBackend final : public AudioBackend {
  public:
    struct Voice {
        VoiceId id = 0;
        AudioClipPtr clip;
        std::string clipName;
        AudioGroup group = AudioGroup::Sfx;
        float pitch = 1;
        bool loop = false;
        double position = 0;  // seconds into the clip
        VoiceMix mix;
    };

    std::string_view name() const override { return "silent"; }
    VoiceId Play(const AudioClipPtr& clip, AudioGroup group, float pitch, bool loop, double startSeconds,
                 const VoiceMix& mix) override;
    void Stop(VoiceId voice) override;
    void SetMix(VoiceId voice, const VoiceMix& mix) override;
    // Moves unpaused voices on as a device would: looping ones wrap, others end and disappear.
    void Update(float unscaledDelta) override;

    // Voices still sounding (or paused), in start order.
    const std::vector<Voice>& voices() const { return voices_; }
    const Voice* Find(VoiceId voice) const;
    // Voices of a clip name that are not paused.
    int CountPlaying(std::string_view clipName) const;
    // Every voice ever started, and how many Stop calls hit a live voice.
    int64_t playCount() const { return playCount_; }
    int64_t stopCount() const { return stopCount_; }

  private:
    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
    int64_t playCount_ = 0;
    int64_t stopCount_ = 0;
};

}  // namespace engine
