// The process-wide clip library, guarded so loading threads and the game thread may share it.
#include "engine/audio/audio_clips.h"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <spdlog/spdlog.h>

#include "engine/audio/procedural_sounds.h"
#include "engine/audio/wav_file.h"
#include "engine/text/resources.h"

namespace engine {

namespace {

// Keeps one shared table of clips by name, filled on demand from WAV files or synthesis. Get
// checks the table under the mutex, releases it for the slow loading, then takes it again to store
// the result. The other functions hold the mutex for their whole access to the table and settings,
// except PreloadAsync, which just calls Get on another thread. Clips are handed out as shared
// pointers to const data, so a caller's clip outlives its removal from the table.
struct Library {
    std::mutex mutex;
    std::unordered_map<std::string, AudioClipPtr> clips;
    // Names already warned about, so a sound requested every frame logs its absence once.
    std::unordered_set<std::string> reported;
    std::optional<std::filesystem::path> folder;
    int32_t sampleRate = 44100;
};

// Built on first use, which C++ makes thread-safe, so no start-up order has to be kept.
Library& Lib() {
    static Library library;
    return library;
}

// The caller must hold the mutex, because the folder can be changed from another thread.
std::filesystem::path FolderLocked(const Library& lib) {
    return lib.folder ? *lib.folder : text::Resources::Root() / "audio";
}

// Names are plain words; anything that could leave the folder is not a clip name.
bool ValidName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

// Makes "jump.wav" and "jump" share one table entry. The size test leaves a bare ".wav" as it is
// instead of reducing it to an empty name.
std::string Stem(std::string_view name) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".wav") name.remove_suffix(4);
    return std::string(name);
}

}  // namespace

AudioClipPtr AudioClips::Get(std::string_view requested) {
    const std::string name = Stem(requested);
    Library& lib = Lib();
    std::filesystem::path file;
    int32_t sampleRate = 0;
    {
        std::lock_guard lock(lib.mutex);
        // The table is searched before the name is checked, so a clip added in code may have a
        // name that would not be valid as a file.
        if (auto it = lib.clips.find(name); it != lib.clips.end()) return it->second;
        if (!ValidName(name)) {
            if (lib.reported.insert(name).second) spdlog::warn("Audio clip name '{}' is not valid", name);
            return nullptr;
        }
        // Path and sample rate are copied while locked, so a settings change during the load does
        // not affect this clip.
        file = FolderLocked(lib) / (name + ".wav");
        sampleRate = lib.sampleRate;
    }

    // Reading and synthesis run unlocked, so a preload on another thread never stalls the game thread
    // on a clip it did not ask for.
    std::optional<AudioClip> clip;
    // The error_code overload reports a failed file check as false instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) {
        std::string error;
        clip = ReadWavFile(file, error);
        if (!clip) spdlog::warn("Cannot read audio clip {}: {}", file.string(), error);
    }
    // Reached both when there is no file and when the file could not be read, so an unreadable
    // recording is logged and then replaced by the procedural sound if there is one.
    if (!clip) clip = GenerateProceduralClip(name, sampleRate);

    std::lock_guard lock(lib.mutex);
    // A failure is not stored in the table, so a later call tries again and finds a file that has
    // appeared since.
    if (!clip) {
        if (lib.reported.insert(name).second) spdlog::warn("No audio clip named '{}'", name);
        return nullptr;
    }
    clip->name = name;
    // Whoever finished first wins; both callers get the same clip.
    return lib.clips.emplace(name, std::make_shared<const AudioClip>(std::move(*clip))).first->second;
}

// The names are moved into the task, so the caller's list need not outlive the call. The future
// comes from std::async, so destroying it waits for the loading to finish; keep it for as long as
// the work should stay in the background.
std::future<void> AudioClips::PreloadAsync(std::vector<std::string> names) {
    return std::async(std::launch::async, [names = std::move(names)] {
        for (const auto& name : names) Get(name);
    });
}

bool AudioClips::Exists(std::string_view requested) {
    const std::string name = Stem(requested);
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    if (lib.clips.count(name)) return true;
    if (!ValidName(name)) return false;
    std::error_code ec;
    return HasProceduralClip(name) ||
           std::filesystem::is_regular_file(FolderLocked(lib) / (name + ".wav"), ec);
}

void AudioClips::Add(AudioClip clip) {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    // The name is copied first because the clip is moved from below while its name is still needed
    // as the key.
    std::string name = clip.name;
    lib.clips[name] = std::make_shared<const AudioClip>(std::move(clip));
}

void AudioClips::SetDirectory(std::filesystem::path folder) {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    if (folder.empty()) {
        lib.folder.reset();
    } else {
        lib.folder = std::move(folder);
    }
}

std::filesystem::path AudioClips::Directory() {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    return FolderLocked(lib);
}

void AudioClips::SetSampleRate(int32_t sampleRate) {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    lib.sampleRate = sampleRate;
}

void AudioClips::Clear() {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    lib.clips.clear();
    // Forgetting the reported names lets a sound that is still absent be logged again.
    lib.reported.clear();
}

size_t AudioClips::LoadedCount() {
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    return lib.clips.size();
}

}  // namespace engine
