// A fingerprint of the game's state: two runs that end in the same state give the same hash, bit for
// bit, and a change anywhere in what is saved or where things stand gives another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
class Prefs;
}  // namespace engine

namespace tavrin {

// 64-bit FNV-1a over typed values: floats and doubles by their bit pattern, texts with their length.
class StateDigest {
  public:
    void Bytes(const void* data, size_t size);
    void Text(std::string_view text);
    void Int(int64_t value);
    void Float(float value);
    void Double(double value);
    uint64_t value() const { return hash_; }

  private:
    uint64_t hash_ = 14695981039346656037ull;
};

// The digest of a text's bytes alone (no length), as 16 lower-case hex digits: what the save log prints
// for each stored value.
std::string TextHash(std::string_view text);

struct StateHash {
    struct Part {
        std::string name;
        uint64_t hash = 0;
    };
    uint64_t value = 0;
    // The hash of each part (store, profile, player, npcs, pickups, tasks, quests, scene), to find
    // where two runs parted.
    std::vector<Part> parts;

    // 16 lower-case hex digits.
    std::string Hex() const;
    static std::string Hex(uint64_t value);
};

// Lets the game write what it holds (the application-pause step every component saves in, and the
// player profile), then hashes: every stored key, its kind and value, in key order; the live profile
// record (balances, statistics, level, experience); the active player's position, rotation and
// health; every NPC's and pickup's position, rotation and state, in creation order; the running and
// persistent tasks with their progress; the quests and missions; and the active scene's name.
// `prefs` may be null (the store part is then empty).
StateHash ComputeStateHash(engine::Engine& engine, engine::Prefs* prefs);

}  // namespace tavrin
