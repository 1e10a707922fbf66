// The game killed with SIGKILL at seeded moments and restarted on the same store, again and again: the
// store always opens, every record reads, the stored values are those of the last save that completed
// (or of the one under way), and progress never falls behind.
//
// Each run plays the first island headless under the automatic player with --log-saves, so its stdout
// lists every store write as it begins and once it has committed, and is killed either at the start of a
// seeded frame (--kill-at-frame) or halfway through a seeded file write of the database (--kill-at-write:
// a torn write inside a commit or a checkpoint).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/prefs/prefs.h"
#include "game/core/state_hash.h"
#include "game/persistence/data_manager.h"
#include "game/poi/task_manager.h"
#include "game/progression/ledger_text.h"
#include "game/progression/player_record.h"
#include "game/progression/quest_data.h"
#include "tests/support/test_support.h"
#include "tests/tools/run_game.h"

namespace tavrin::test {
namespace {

constexpr int kKills = 56;     // runs go on until this many were killed
constexpr int kMaxRuns = 100;  // (a run that outlives its kill moment ends normally)
constexpr uint64_t kSeed = 20261223;
constexpr double kRunSeconds = 12;

// What a key may hold after a kill: the last committed value (nullopt: absent), and the one whose write
// had begun when the process died, if any.
struct KeyState {
    std::optional<std::string> committed;  // hash; nullopt when deleted or never written
    bool written = false;                  // some committed write (or delete) is known
    std::optional<std::optional<std::string>> underWay;
};

// Applies the save lines of one run to the expected state.
void ApplySaveLines(const std::string& out, std::map<std::string, KeyState>& keys, int& committedWrites) {
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with("[save] ")) continue;
        std::istringstream words(line.substr(7));
        std::string phase, kind, hash;
        words >> phase >> kind >> hash;
        std::string key;
        std::getline(words, key);
        if (!key.empty() && key.front() == ' ') key.erase(0, 1);
        ASSERT_FALSE(key.empty()) << "a whole-store delete is not expected: " << line;
        std::optional<std::string> value;
        if (kind != "deleted") value = hash;
        KeyState& state = keys[key];
        if (phase == "begun") {
            state.underWay = value;
        } else {
            ASSERT_EQ(phase, "committed") << line;
            state.committed = value;
            state.written = true;
            state.underWay.reset();
            ++committedWrites;
        }
    }
}

// Numbers that only ever grow in play: total play time, lifetime statistics, level, deposits.
std::map<std::string, double> ProgressOf(engine::Prefs& store) {
    std::map<std::string, double> progress;
    for (const engine::PrefEntry& entry : store.List()) {
        if (entry.key == "totalGameWorldTime" || entry.key.starts_with("DEPOSIT_"))
            progress[entry.key] = std::stod(entry.text);
    }
    const LoadResult<Player> profile = DataManager::LoadData<Player>("playerProfile");
    if (profile.ok()) {
        progress["playerLevel"] = profile.value.playerLevel;
        for (const AttributeEntry& entry : profile.value.attributes.values) {
            if (!entry || !entry->key.starts_with("stat_")) continue;
            if (entry->key == "stat_totalSpend" || entry->key == "stat_totalEarned" ||
                entry->key == "stat_totalKills" || entry->key == "stat_levelUps" ||
                entry->key.ends_with("_timeSpent"))
                progress[entry->key] = ParseStatistic(entry->value).value_or(-1);
        }
    }
    return progress;
}

bool MentionsUnreadable(const GameRun& run) {
    for (const std::string* text : {&run.out, &run.err}) {
        if (text->find("could not be read") != std::string::npos ||
            text->find("is unreadable") != std::string::npos)
            return true;
    }
    return false;
}

TEST(KillTest, SeededKillsNeverLoseOrCorruptASave) {
    TempDir folder;
    const std::filesystem::path data = folder / "data";
    std::mt19937_64 random(kSeed);
    std::uniform_int_distribution<int64_t> frames(30, 720);
    std::uniform_int_distribution<int64_t> writes(1, 260);

    std::map<std::string, KeyState> keys;
    std::map<std::string, double> progress;
    int kills = 0;
    int frameKills = 0;
    int writeKills = 0;
    int committedWrites = 0;
    int underWayKept = 0;
    int run = 0;
    for (; run < kMaxRuns && kills < kKills; ++run) {
        const bool atFrame = run % 2 == 0;
        const int64_t moment = atFrame ? frames(random) : writes(random);
        SCOPED_TRACE("run " + std::to_string(run) + (atFrame ? ": kill at frame " : ": kill at write ") +
                     std::to_string(moment));
        const GameRun game =
            RunGame({"--headless", "--autoplay", "--seconds", std::to_string(kRunSeconds), "--seed",
                     std::to_string(run + 1), "--data-dir", data.string(), "--log-saves",
                     atFrame ? "--kill-at-frame" : "--kill-at-write", std::to_string(moment)},
                    folder / "out");
        ASSERT_TRUE(game.Killed() || game.Exited(0)) << game.Describe() << "\n" << game.err;
        kills += game.Killed() ? 1 : 0;
        (atFrame ? frameKills : writeKills) += game.Killed() ? 1 : 0;
        // The previous run's store read without a complaint.
        EXPECT_FALSE(MentionsUnreadable(game)) << game.out << game.err;
        ApplySaveLines(game.out, keys, committedWrites);
        if (HasFatalFailure()) return;

        // The store opens, and every key holds its last committed value or the one under way.
        std::string error;
        std::unique_ptr<engine::Prefs> store = engine::Prefs::Open(data, &error);
        ASSERT_TRUE(store) << error;
        engine::Prefs::SetCurrent(store.get());
        std::set<std::string> stored;
        for (const engine::PrefEntry& entry : store->List()) stored.insert(entry.key);
        for (auto& [key, state] : keys) {
            const std::optional<engine::PrefEntry> entry = store->Find(key);
            const std::optional<std::string> actual =
                entry ? std::optional<std::string>(TextHash(entry->text)) : std::nullopt;
            if (state.underWay && actual == *state.underWay) {
                // The write had committed when the process died.
                if (actual != state.committed) ++underWayKept;
                state.committed = actual;
            } else if (state.written) {
                EXPECT_EQ(actual, state.committed) << "\"" << key << "\" is not its last completed save";
            }
            state.underWay.reset();
            stored.erase(key);
        }
        EXPECT_TRUE(stored.empty()) << "a key no run wrote: " << *stored.begin();

        // Every record reads as the game reads it.
        for (const char* key : {"playerProfile", "missionData", "persistentTaskData"}) {
            if (!store->HasKey(key)) continue;
            const std::string k(key);
            const bool ok = k == "playerProfile" ? DataManager::LoadData<Player>(key).ok()
                            : k == "missionData"
                                ? DataManager::LoadData<std::vector<GameQuestData>>(key).ok()
                                : DataManager::LoadData<std::vector<PeristentGameTask>>(key).ok();
            EXPECT_TRUE(ok) << key << " does not read";
        }
        Player profile = DataManager::LoadData<Player>("playerProfile").value;
        EXPECT_EQ(CheckLoadedPlayer(profile), "");

        // Progress never falls behind.
        const std::map<std::string, double> now = ProgressOf(*store);
        for (const auto& [name, before] : progress) {
            const auto it = now.find(name);
            ASSERT_NE(it, now.end()) << name << " is gone";
            EXPECT_GE(it->second, before) << name << " fell behind";
        }
        progress = now;
        engine::Prefs::SetCurrent(nullptr);
        store.reset();
    }
    EXPECT_GE(kills, kKills) << "too few runs were killed";
    EXPECT_GT(committedWrites, 1000);

    // A last run plays to its end on the store the kills left.
    const GameRun last =
        RunGame({"--headless", "--autoplay", "--seconds", "5", "--seed", "99", "--data-dir", data.string()},
                folder / "out");
    EXPECT_TRUE(last.Exited(0)) << last.Describe() << "\n" << last.err;
    EXPECT_FALSE(MentionsUnreadable(last));
    std::printf(
        "kill test: %d of %d runs killed (%d at a frame, %d in a file write), %d committed writes checked, "
        "%d writes "
        "under way found committed\n",
        kills, run, frameKills, writeKills, committedWrites, underWayKept);
    ASSERT_GT(progress["totalGameWorldTime"], 0);
}

}  // namespace
}  // namespace tavrin::test
