// Hidden options of the kill tests: the process kills itself with SIGKILL at a chosen frame or in the
// middle of a chosen store write, and reports every store write on stdout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class Engine;
}

namespace tavrin {

struct KillSwitchOptions {
    int64_t killAtFrame = 0;  // > 0: SIGKILL at the start of this frame (counted over the whole process)
    int64_t killAtWrite = 0;  // > 0: SIGKILL halfway through the n-th file write of the store's database
    bool logSaves = false;    // one flushed line per store write as it begins and once it has committed
};

// Prepares the switches; must run before the store is opened (the write counter sits below SQLite).
void ArmKillSwitch(const KillSwitchOptions& options);
// Counts the frames of an engine of this process towards killAtFrame (every engine the run builds).
void WatchFrames(engine::Engine& engine);

// "[save] <begun|committed> <int|float|text|deleted> <hash> <key>" (the key last: it may hold spaces); the
// hash is TextHash (game/core/state_hash.h) of the value as the store shows it.
inline constexpr std::string_view kSaveLinePrefix = "[save] ";

}  // namespace tavrin
