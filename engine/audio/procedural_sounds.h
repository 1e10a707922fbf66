// The built-in sounds, synthesised from code: effects (coin, hit, cannon ...) and looping music.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

// Effects (mono): coin, cash_tick, unlock, sword_swing, hit, gun_shot, cannon, explosion, splash, click,
// level_up, chest_open, error, key, lava, summon, shout. Music (stereo, looping without a seam: note
// tails wrap around to the start): music_island, music_sea, music_calm.
const std::vector<std::string>& ProceduralClipNames();
bool HasProceduralClip(std::string_view name);
// The clip of that name, the same samples on every run; nullopt for an unknown name.
std::optional<AudioClip> GenerateProceduralClip(std::string_view name, int32_t sampleRate = 44100);

}  // namespace engine
