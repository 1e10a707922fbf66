// SDL2_mixer playback of engine clips: one channel and one chunk per voice, loops played by the mixer.
#include "engine/platform/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/audio/silent_audio_backend.h"

namespace engine {

namespace {

constexpr int kDeviceChannels = 2;

// Speeds are cached in steps of 1 %: finer differences are not audible and would defeat the cache.
int PitchKey(float pitch) {
    return static_cast<int>(std::lround(pitch * 100.0f));
}

}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(const SdlAudioConfig& config, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio could not start: ") + SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudioDevice(config.frequency, AUDIO_S16SYS, kDeviceChannels, config.chunkSize, nullptr, 0) !=
        0) {
        error = std::string("no audio device: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int frequency = config.frequency, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    Mix_AllocateChannels(config.mixChannels);
    const char* driver = SDL_GetCurrentAudioDriver();
    spdlog::info("Audio device open: {} Hz, {} channels, {} voices, driver {}", frequency, channels,
                 config.mixChannels, driver ? driver : "?");
    return std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend(config, frequency));
}

SdlAudioBackend::SdlAudioBackend(const SdlAudioConfig& config, int frequency)
    : config_(config), frequency_(frequency) {}

SdlAudioBackend::~SdlAudioBackend() {
    Mix_HaltChannel(-1);
    for (auto& [id, voice] : voices_) Release(voice);
    voices_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<SdlAudioBackend::Converted> SdlAudioBackend::Convert(const AudioClipPtr& clip, float pitch) {
    const auto key = std::make_pair(clip.get(), PitchKey(pitch));
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;

    auto converted = std::make_shared<Converted>();
    converted->clip = clip;  // keeps the clip, so its address stays a valid key
    const int64_t sourceFrames = clip->frames();
    // Each device frame advances `step` source frames: resampling and speed in one pass.
    const double step = static_cast<double>(clip->sampleRate) * PitchKey(pitch) / 100.0 / frequency_;
    const auto frames = static_cast<int64_t>(std::ceil(static_cast<double>(sourceFrames) / step));
    converted->pcm.resize(static_cast<size_t>(frames * kDeviceChannels));
    const int32_t channels = clip->channels;
    for (int64_t i = 0; i < frames; ++i) {
        const double position = static_cast<double>(i) * step;
        const auto a = static_cast<int64_t>(position);
        const int64_t b = std::min(a + 1, sourceFrames - 1);
        const auto t = static_cast<float>(position - static_cast<double>(a));
        for (int32_t c = 0; c < kDeviceChannels; ++c) {
            const int32_t from = std::min(c, channels - 1);  // mono feeds both sides
            const float value = clip->Sample(a, from) + (clip->Sample(b, from) - clip->Sample(a, from)) * t;
            converted->pcm[static_cast<size_t>(i * kDeviceChannels + c)] = FloatToInt16(value);
        }
    }
    cache_.emplace(key, converted);
    TrimCache();
    return converted;
}

void SdlAudioBackend::TrimCache() {
    size_t bytes = 0;
    for (const auto& [key, data] : cache_) bytes += data->pcm.size() * sizeof(int16_t);
    for (auto it = cache_.begin(); it != cache_.end() && bytes > config_.cacheBytes;) {
        if (it->second.use_count() == 1) {
            bytes -= it->second->pcm.size() * sizeof(int16_t);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

VoiceId SdlAudioBackend::Play(const AudioClipPtr& clip, AudioGroup, float pitch, bool loop,
                              double startSeconds, const VoiceMix& mix) {
    if (!clip || clip->frames() == 0 || pitch <= 0) return 0;
    // The speed the converted samples really play at, so the start offset matches them.
    const float speed = static_cast<float>(PitchKey(pitch)) / 100.0f;
    if (speed <= 0) return 0;
    Voice voice;
    voice.data = Convert(clip, pitch);
    auto& pcm = voice.data->pcm;
    const size_t frames = pcm.size() / kDeviceChannels;
    if (frames == 0) return 0;
    const auto offset = std::min(
        frames - 1, static_cast<size_t>(std::max(0.0, std::floor(startSeconds * frequency_ / speed))));
    int16_t* start = pcm.data() + offset * kDeviceChannels;
    size_t count = frames - offset;
    if (loop && offset > 0) {
        // The mixer loops whole chunks: a loop that starts part-way plays the clip turned round.
        voice.rotated.reserve(pcm.size());
        voice.rotated.assign(pcm.begin() + static_cast<std::ptrdiff_t>(offset * kDeviceChannels), pcm.end());
        voice.rotated.insert(voice.rotated.end(), pcm.begin(),
                             pcm.begin() + static_cast<std::ptrdiff_t>(offset * kDeviceChannels));
        start = voice.rotated.data();
        count = frames;
    }
    // The chunk points into our buffer (no copy); freeing it leaves the samples alone.
    voice.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(start),
                                    static_cast<Uint32>(count * kDeviceChannels * sizeof(int16_t)));
    if (!voice.chunk) {
        spdlog::warn("Audio: cannot make a chunk for '{}': {}", clip->name, Mix_GetError());
        return 0;
    }
    // Volume travels with the chunk, so the first samples are already at the right level.
    Mix_VolumeChunk(voice.chunk,
                    static_cast<int>(std::lround(std::clamp(mix.gain, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    voice.channel = Mix_PlayChannel(-1, voice.chunk, loop ? -1 : 0);
    if (voice.channel < 0) {
        spdlog::debug("Audio: no free channel for '{}'", clip->name);
        Mix_FreeChunk(voice.chunk);
        return 0;
    }
    Mix_Volume(voice.channel, MIX_MAX_VOLUME);
    Mix_UnregisterAllEffects(voice.channel);  // panning left by an earlier voice on this channel
    ApplyMix(voice, mix);
    const VoiceId id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    voices_.emplace(id, std::move(voice));
    return id;
}

void SdlAudioBackend::ApplyMix(Voice& voice, const VoiceMix& mix) {
    if (Mix_GetChunk(voice.channel) != voice.chunk) return;  // finished; the channel serves another voice
    Mix_VolumeChunk(voice.chunk,
                    static_cast<int>(std::lround(std::clamp(mix.gain, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    // Balance: the far side fades out, the near side stays at full level.
    const float pan = std::clamp(mix.pan, -1.0f, 1.0f);
    const auto left = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f - pan)));
    const auto right = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f + pan)));
    Mix_SetPanning(voice.channel, left, right);
    if (mix.paused != voice.paused) {
        voice.paused = mix.paused;
        if (mix.paused) {
            Mix_Pause(voice.channel);
        } else {
            Mix_Resume(voice.channel);
        }
    }
}

void SdlAudioBackend::Release(Voice& voice) {
    if (!voice.chunk) return;
    // Freeing a chunk halts every channel that still plays it.
    Mix_FreeChunk(voice.chunk);
    voice.chunk = nullptr;
}

void SdlAudioBackend::Stop(VoiceId id) {
    const auto it = voices_.find(id);
    if (it == voices_.end()) return;
    Release(it->second);
    voices_.erase(it);
}

void SdlAudioBackend::SetMix(VoiceId id, const VoiceMix& mix) {
    const auto it = voices_.find(id);
    if (it != voices_.end()) ApplyMix(it->second, mix);
}

void SdlAudioBackend::Update(float) {
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        const bool sounding = Mix_GetChunk(v.channel) == v.chunk && Mix_Playing(v.channel);
        if (!sounding) {
            Release(v);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
    TrimCache();
}

std::unique_ptr<AudioBackend> CreateSdlAudioBackend(const SdlAudioConfig& config) {
    std::string error;
    if (auto backend = SdlAudioBackend::Open(config, error)) return backend;
    spdlog::warn("Sound is off ({}); playing silently", error);
    return std::make_unique<SilentAudioBackend>();
}

}  // namespace engine
