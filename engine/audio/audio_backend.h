// Where voices are heard: the interface the audio system drives, one voice per playing sound.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/audio/audio_clip.h"

namespace engine {

// Settings toggle music and sound effects separately; every voice belongs to one group.
enum class AudioGroup : int32_t { Sfx = 0, Music = 1 };

using VoiceId = uint32_t;  // 0 is never a voice

// What a voice sounds like right now. `gain` is final: source volume, one-shot scale, mute, group and
// master volume and distance already applied.
struct VoiceMix {
    float gain = 1;
    float pan = 0;  // -1 left .. 1 right
    bool paused = false;
};

// The audio system is the authority on time: it advances every playhead with unscaled frame time and
// stops voices that reach their end, so a backend only mirrors what it is told. A backend must accept
// calls for voices it has already finished or never started.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual std::string_view name() const = 0;
    // Starts `clip` at `startSeconds` into it (played at `pitch` times its speed, looping or not).
    // Returns 0 when the voice cannot be started (no free channel, empty clip).
    virtual VoiceId Play(const AudioClipPtr& clip, AudioGroup group, float pitch, bool loop,
                         double startSeconds, const VoiceMix& mix) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetMix(VoiceId voice, const VoiceMix& mix) = 0;
    // Once per frame, before the system advances its playheads by the same unscaled delta.
    virtual void Update(float unscaledDelta) { (void)unscaledDelta; }
};

}  // namespace engine
