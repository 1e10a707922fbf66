// The game executable started on a damaged store, as a player would start it
// (`tavrin --headless --seconds 3 --data-dir D`): it exits 0, says what it found and what it does instead,
// and the damaged bytes are still there afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/prefs/prefs.h"
#include "tests/support/test_support.h"
#include "tests/tools/run_game.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A store written by the game itself: one short run on an empty folder.
std::string SoundStoreBytes(const fs::path& scratch) {
    const fs::path data = scratch / "sound";
    const GameRun run =
        RunGame({"--headless", "--seconds", "1", "--seed", "1", "--data-dir", data.string()}, scratch);
    EXPECT_TRUE(run.Exited(0)) << run.Describe() << run.err;
    return ReadWholeFile(data / engine::Prefs::kFileName);
}

// The stored value of `key` as "kind:text" (the store opened after the run), or why it did not open.
std::string StoredValue(const fs::path& data, const std::string& key) {
    std::string error;
    auto store = engine::Prefs::Open(data, &error);
    if (!store) return "<" + error + ">";
    const auto entry = store->Find(key);
    return entry ? std::to_string(static_cast<int>(entry->kind)) + ":" + entry->text : "<absent>";
}

struct RunCase {
    const char* name;
    // Damages the store in `data`; `sound` holds the bytes of a sound store file.
    std::function<void(const fs::path& data, const std::string& sound)> damage;
    std::vector<const char*> said;  // texts the run's output holds
    // What must be unchanged afterwards: the store file's bytes (empty key) or one stored value.
    const char* keptKey;
};

void SetText(const fs::path& data, const std::string& key, const std::string& value) {
    auto store = engine::Prefs::Open(data);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->SetString(key, value));
}

const std::vector<RunCase>& RunCases() {
    static const std::vector<RunCase> cases = {
        {"GarbageStoreFile",
         [](const fs::path& d, const std::string&) {
             WriteBytes(d / engine::Prefs::kFileName, std::string(4096, '\x5a'));
         },
         {"is unreadable: file is not a database", "Starting with a temporary store"},
         ""},
        {"TruncatedStoreFile",
         [](const fs::path& d, const std::string& sound) {
             WriteBytes(d / engine::Prefs::kFileName, sound.substr(0, sound.size() / 2));
         },
         {"is unreadable", "Starting with a temporary store"},
         ""},
        {"StoreIsAFolder",
         [](const fs::path& d, const std::string&) { fs::create_directories(d / engine::Prefs::kFileName); },
         {"is unreadable", "Starting with a temporary store"},
         ""},
        {"GarbageProfile",
         [](const fs::path& d, const std::string& sound) {
             WriteBytes(d / engine::Prefs::kFileName, sound);
             SetText(d, "playerProfile", "{\"playerLevel\":3,\"inventory\":");
         },
         {"\"playerProfile\" could not be read", "does not save over it"},
         "playerProfile"},
        {"QuestsOfTheWrongType",
         [](const fs::path& d, const std::string& sound) {
             WriteBytes(d / engine::Prefs::kFileName, sound);
             SetText(d, "missionData", R"({"Id":"not a list"})");
         },
         {"\"missionData\" could not be read", "drawing new ones that are not saved"},
         "missionData"},
        {"DepositAsText",
         [](const fs::path& d, const std::string& sound) {
             WriteBytes(d / engine::Prefs::kFileName, sound);
             SetText(d, "DEPOSIT_Armory_Area1", "fifty");
         },
         {"\"DEPOSIT_Armory_Area1\" could not be read (it holds a text \"fifty\", not a whole number)"},
         "DEPOSIT_Armory_Area1"},
        {"NegativeCash",
         [](const fs::path& d, const std::string& sound) {
             WriteBytes(d / engine::Prefs::kFileName, sound);
             SetText(d, "playerProfile",
                     R"({"inventory":{"items":[{"key":"cash","value":"-500","name":null}]}})");
         },
         {"Stored record \"playerProfile\": the balance \"cash\" is -500, which is not kept; 0 is used "
          "instead"},
         nullptr},
    };
    return cases;
}

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedStoreRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(DamagedStoreRun, StartsPlaysAndLeavesTheDamageAsItIs) {
    const RunCase& c = GetParam();
    TempDir folder;
    const fs::path data = folder / "data";
    const fs::path file = data / engine::Prefs::kFileName;
    const std::string sound = SoundStoreBytes(folder.Path());
    ASSERT_FALSE(sound.empty());
    fs::create_directories(data);
    c.damage(data, sound);
    if (HasFatalFailure()) return;
    const bool fileKept = c.keptKey && std::string(c.keptKey).empty();
    const std::string before = fileKept    ? (fs::is_directory(file) ? "<folder>" : ReadWholeFile(file))
                               : c.keptKey ? StoredValue(data, c.keptKey)
                                           : "";

    const GameRun run =
        RunGame({"--headless", "--seconds", "3", "--seed", "1", "--data-dir", data.string()}, folder / "out");
    EXPECT_TRUE(run.Exited(0)) << run.Describe() << "\n" << run.err;
    const std::string output = run.out + run.err;
    EXPECT_NE(output.find("tavrin headless: scene HcGame_LVL1, 180 frames"), std::string::npos) << output;
    for (const char* text : c.said) EXPECT_NE(output.find(text), std::string::npos) << "not said: " << text;

    if (fileKept) {
        EXPECT_EQ(fs::is_directory(file) ? "<folder>" : ReadWholeFile(file), before)
            << "the store file changed";
    } else if (c.keptKey) {
        EXPECT_EQ(StoredValue(data, c.keptKey), before) << c.keptKey << " was written over";
    } else {
        // A clamped value is repaired in the record the game saves.
        EXPECT_EQ(StoredValue(data, "playerProfile").find("-500"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, DamagedStoreRun, ::testing::ValuesIn(RunCases()),
                         [](const ::testing::TestParamInfo<RunCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
}  // namespace tavrin::test
