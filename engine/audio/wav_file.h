// Reading and writing RIFF WAVE files: PCM 8, 16, 24 and 32-bit integer and 32-bit float, any channel count.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/audio/audio_clip.h"

namespace engine {

// Decodes the bytes of a WAV file; nullopt with a reason in `error` for anything it cannot read.
// Extensible-format headers are accepted when their sub-format is PCM or float.
std::optional<AudioClip> DecodeWav(std::string_view bytes, std::string& error);
// Reads and decodes a file; the clip takes the file's stem as its name.
std::optional<AudioClip> ReadWavFile(const std::filesystem::path& path, std::string& error);

// A 16-bit PCM WAV file of the clip, as bytes.
std::string EncodeWav16(const AudioClip& clip);
// Writes EncodeWav16 to `path`; false when the file cannot be written.
bool WriteWavFile(const AudioClip& clip, const std::filesystem::path& path);

}  // namespace engine
