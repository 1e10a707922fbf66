// State-keeping silent backend.
#include "engine/audio/silent_audio_backend.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Keeps voices in start order: Play appends, while Stop and the end of a one-shot remove. Time
// moves only in Update, by the delta times each unpaused voice's pitch. Play answers 0 for a null
// or empty clip, an id that is kept free for this by skipping 0 when the counter wraps.
VoiceId SilentAudioBackend::Play(const AudioClipPtr& clip, AudioGroup group, float pitch, bool loop,
                                 double startSeconds, const VoiceMix& mix) {
    if (!clip || clip->frames() == 0) return 0;
    Voice v;
    v.id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    v.clip = clip;
    v.clipName = clip->name;
    v.group = group;
    v.pitch = pitch;
    v.loop = loop;
    v.position = startSeconds;
    v.mix = mix;
    voices_.push_back(std::move(v));
    ++playCount_;
    return voices_.back().id;
}

void SilentAudioBackend::Stop(VoiceId voice) {
    const auto it =
        std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
    if (it == voices_.end()) return;
    voices_.erase(it);
    ++stopCount_;
}

void SilentAudioBackend::SetMix(VoiceId voice, const VoiceMix& mix) {
    for (auto& v : voices_)
        if (v.id == voice) v.mix = mix;
}

void SilentAudioBackend::Update(float unscaledDelta) {
    for (auto& v : voices_) {
        if (v.mix.paused) continue;
        v.position += static_cast<double>(unscaledDelta) * v.pitch;
        const double length = v.clip->length();
        // The remainder keeps the overshoot: a 2 s loop at 1.9 s moved on by 0.3 s lands at 0.2 s.
        if (v.position >= length && v.loop) v.position = std::fmod(v.position, length);
    }
    // Natural ends leave stopCount_ alone. A paused one-shot goes too if it was started at or past
    // its end.
    std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= v.clip->length(); });
}

// The pointer leads into voices_, so a later Play, Stop or Update can leave it dangling.
const SilentAudioBackend::Voice* SilentAudioBackend::Find(VoiceId voice) const {
    for (const auto& v : voices_)
        if (v.id == voice) return &v;
    return nullptr;
}

int SilentAudioBackend::CountPlaying(std::string_view clipName) const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) {
        return v.clipName == clipName && !v.mix.paused;
    }));
}

}  // namespace engine
