// The keys of the current store whose stored value could not be read during this launch.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// One rule for every stored record and value: what the game cannot read it never writes over. A key
// is held when its stored value fails to read (text that does not parse, a value of the wrong kind, a
// field the record cannot take); the game then plays on defaults in memory for that key, and every
// save of it is refused until a later read of the same key succeeds or finds it absent (a new launch
// after the player's tools repaired or deleted it). The stored bytes stay exactly as they were.
//
// The set belongs to the store that was current when a key was held: once engine::Prefs::Current()
// is another store (or none), it starts empty again.
class UnreadableKeys {
  public:
    // Holds `key` and logs, once per key and store, which key it is, why, and what the game does.
    static void Hold(std::string_view key, std::string_view reason);
    // A read of `key` succeeded (or found nothing): saves are allowed again.
    static void Release(std::string_view key);
    static bool IsHeld(std::string_view key);
    // The held keys, in the order they were held.
    static std::vector<std::string> Held();
    // True (and logs once per key) when a save of `key` must be refused.
    static bool RefuseSave(std::string_view key);
    static void ReleaseAll();
};

}  // namespace tavrin
