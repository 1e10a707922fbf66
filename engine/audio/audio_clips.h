// The clip library: clips by name, read from WAV files in the audio folder or synthesised on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

class AudioClips {
  public:
    // The clip of that name: a clip added in code, else <folder>/<name>.wav when that file exists (a
    // designer's recording wins), else the procedural sound of that name. Null (logged once per name)
    // when none exists or the file cannot be read. Loaded once, then shared.
    static AudioClipPtr Get(std::string_view name);
    // Loads clips on a worker thread (music takes a moment to synthesise); the future is ready when all
    // are in the library. Get on the game thread meanwhile loads what it needs itself.
    static std::future<void> PreloadAsync(std::vector<std::string> names);
    // Whether Get would find a clip, without loading it.
    static bool Exists(std::string_view name);
    // Adds or replaces a clip under its own name.
    static void Add(AudioClip clip);

    // The folder of WAV files; <assets>/audio until set (an empty path sets it back).
    static void SetDirectory(std::filesystem::path folder);
    static std::filesystem::path Directory();
    // Sample rate of synthesised clips (44100 until set); clips already made keep theirs.
    static void SetSampleRate(int32_t sampleRate);

    // Forgets every loaded and added clip (the folder and sample rate stay).
    static void Clear();
    static size_t LoadedCount();
};

}  // namespace engine
