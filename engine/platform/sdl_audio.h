// The audio backend of the window build: SDL2_mixer channels fed from clip samples, falling back to the
// silent backend when no audio device opens (CI, Xvfb, a machine without sound).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/audio/audio_backend.h"

struct Mix_Chunk;

namespace engine {

struct SdlAudioConfig {
    int frequency = 44100;
    int chunkSize = 1024;           // device buffer in sample frames (about 23 ms at 44.1 kHz)
    int mixChannels = 32;           // voices that can sound at once; further ones are dropped
    size_t cacheBytes = 64u << 20;  // converted clips kept for reuse beyond those playing
};

class SdlAudioBackend final : public AudioBackend {
  public:
    // Opens the default device (16-bit stereo; SDL converts to what the device takes). Null with a
    // reason in `error` when SDL has no audio driver or device.
    static std::unique_ptr<SdlAudioBackend> Open(const SdlAudioConfig& config, std::string& error);
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    std::string_view name() const override { return "sdl2_mixer"; }
    VoiceId Play(const AudioClipPtr& clip, AudioGroup group, float pitch, bool loop, double startSeconds,
                 const VoiceMix& mix) override;
    void Stop(VoiceId voice) override;
    void SetMix(VoiceId voice, const VoiceMix& mix) override;
    // Frees the chunks of voices that finished on their own.
    void Update(float unscaledDelta) override;

    int deviceFrequency() const { return frequency_; }
    size_t voiceCount() const { return voices_.size(); }

  private:
    // A clip resampled to the device rate at one playback speed, as interleaved 16-bit stereo.
    struct Converted {
        AudioClipPtr clip;
        std::vector<int16_t> pcm;
    };
    struct Voice {
        int channel = -1;
        Mix_Chunk* chunk = nullptr;
        std::shared_ptr<Converted> data;
        std::vector<int16_t> rotated;  // a loop started part-way: the clip from there, then its start
        bool paused = false;
    };

    explicit SdlAudioBackend(const SdlAudioConfig& config, int frequency);
    std::shared_ptr<Converted> Convert(const AudioClipPtr& clip, float pitch);
    void ApplyMix(Voice& voice, const VoiceMix& mix);
    void Release(Voice& voice);
    void TrimCache();

    SdlAudioConfig config_;
    int frequency_;
    std::map<std::pair<const AudioClip*, int>, std::shared_ptr<Converted>> cache_;
    std::unordered_map<VoiceId, Voice> voices_;
    VoiceId nextId_ = 1;
};

// The SDL2_mixer backend when a device opens, else the silent one; the reason is logged either way.
std::unique_ptr<AudioBackend> CreateSdlAudioBackend(const SdlAudioConfig& config = {});

}  // namespace engine
