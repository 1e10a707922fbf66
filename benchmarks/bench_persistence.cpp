// Save-format and table costs: a profile-sized record to JSON and back, a 1,000-row table parse, the saved
// player record into and out of a real store, and reading every table the game ships.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "benchmarks/bench_support.h"
#include "engine/text/resources.h"
#include "game/persistence/csv_reader.h"
#include "game/persistence/data_manager.h"
#include "game/progression/player_record.h"
#include "tests/game/persistence/profile_record.h"

namespace {

using tavrin::DataManager;
using tavrin::test::Player;

// A profile as a player has it some hours in: `entries` inventory entries and 1.5 times as many
// statistics, plus 8 allies.
Player LivedInProfile(int entries) {
    Player p = tavrin::test::ExampleProfile();
    p.playerId = "6f1c2a9e-3b7d-4e58-9a10-c4d2e8f07b31";
    p.playerName = "Captain Ravel";
    p.playerLevel = 27;
    p.playerExp = 184250;
    for (int i = 0; i < entries; ++i) {
        p.inventory->items.push_back(
            tavrin::test::Entry("item_" + std::to_string(i), std::to_string(i * 137 % 5000)));
    }
    for (int i = 0; i < entries * 3 / 2; ++i) {
        p.attributes->values.push_back({"stat_Area" + std::to_string(i % 5) + "_metric" + std::to_string(i),
                                        std::to_string(i * 0.37), "stat"});
    }
    for (int i = 0; i < 8; ++i) {
        p.allies->allies.push_back(
            {"ally_" + std::to_string(i), "u" + std::to_string(i), 12.5f * static_cast<float>(i)});
    }
    return p;
}

int Entries(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}

void BM_ProfileToJson(benchmark::State& state) {
    const Player profile = LivedInProfile(Entries(state));
    for (auto _ : state) benchmark::DoNotOptimize(DataManager::ToJson(profile));
    state.counters["bytes"] = static_cast<double>(DataManager::ToJson(profile).size());
    state.SetLabel("profile-sized record, " + std::to_string(Entries(state)) + " entries, JSON only");
}
BENCHMARK(BM_ProfileToJson)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_ProfileFromJson(benchmark::State& state) {
    const std::string json = DataManager::ToJson(LivedInProfile(Entries(state)));
    for (auto _ : state) benchmark::DoNotOptimize(DataManager::FromJson<Player>(json));
    state.counters["bytes"] = static_cast<double>(json.size());
    state.SetLabel("profile-sized record, " + std::to_string(Entries(state)) + " entries, JSON only");
}
BENCHMARK(BM_ProfileFromJson)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

// A save followed by a load, as the game does them (without the store).
void BM_ProfileRoundTrip(benchmark::State& state) {
    const Player profile = LivedInProfile(Entries(state));
    for (auto _ : state) {
        auto loaded = DataManager::FromJson<Player>(DataManager::ToJson(profile));
        benchmark::DoNotOptimize(loaded);
    }
    state.SetLabel("profile-sized record, " + std::to_string(Entries(state)) + " entries, JSON only");
}
BENCHMARK(BM_ProfileRoundTrip)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

std::string LevelTable(int rows) {
    std::string text = "level,expRequired,cashReward,gemReward,title,multiplier\r\n";
    for (int i = 1; i <= rows; ++i) {
        text += std::to_string(i) + "," + std::to_string(i * i * 50) + "," + std::to_string(i * 120) + "," +
                std::to_string(i % 7) + ",\"Rank " + std::to_string(i) + ", sea\"," +
                std::to_string(1.0 + i * 0.05) + "\r\n";
    }
    return text;
}

void BM_CsvParse1000Rows(benchmark::State& state) {
    const std::string table = LevelTable(1000);
    for (auto _ : state) benchmark::DoNotOptimize(tavrin::CSVReader::Parse(table));
    state.counters["bytes"] = static_cast<double>(table.size());
    state.SetLabel("1,000 rows of level data");
}
BENCHMARK(BM_CsvParse1000Rows)->Unit(benchmark::kMicrosecond);

// ---- The game's own record, store and tables ----

// The real saved record of a player some hours in: balances and chests, statistics for every area,
// upgrade levels, feature flags and 8 allies.
tavrin::Player LivedInPlayer() {
    tavrin::Player p;
    p.playerId = "6f1c2a9e-3b7d-4e58-9a10-c4d2e8f07b31";
    p.playerName = "Captain Ravel";
    p.playerLevel = 27;
    p.playerExp = 184250;
    const auto entry = [](std::string key, std::string value) {
        auto e = std::make_shared<tavrin::AttributeData>();
        e->key = std::move(key);
        e->value = std::move(value);
        return e;
    };
    for (const char* key : {"cash", "skulls", "gems", "chest_T0", "chest_T1", "chest_T2", "chest_T3"})
        p.inventory.items.push_back(entry(key, std::to_string(std::string_view(key).size() * 1379)));
    for (const char* key : {"stat_totalKills", "stat_totalDied", "stat_levelUps", "stat_totalEarned",
                            "stat_questCompleted", "stat_totalSpend"})
        p.attributes.values.push_back(entry(key, "48213"));
    for (int area = 0; area < 12; ++area)
        p.attributes.values.push_back(
            entry(tavrin::profile_keys::StatTimeSpent(static_cast<tavrin::Area>(area)), "5321.75"));
    for (const char* upgrade :
         {"UpgradeDamage", "UpgradeHealthRegen", "UpgradeMaxHealth", "UpgradeMovementSpeed",
          "UpgradeShipDamage", "UpgradeShipHealthRegen", "UpgradeShipSpeed"})
        p.attributes.values.push_back(entry(upgrade, "7"));
    for (int i = 0; i < 12; ++i)
        p.attributes.values.push_back(entry("flag_tutorial_" + std::to_string(i), "1"));
    for (int i = 0; i < 8; ++i) {
        auto ally = std::make_shared<tavrin::AlliesData>();
        ally->allyNpcId = "ally_" + std::to_string(i);
        ally->uniqueAllyId = "u" + std::to_string(i);
        ally->hp = 12.5f * static_cast<float>(i);
        p.allies.allies.push_back(ally);
    }
    return p;
}

// One save of the record into a real store file (JSON text, one committed SQLite write).
void BM_SaveProfileToStore(benchmark::State& state) {
    bench::TempStore store("persistence_save");
    if (!store.prefs()) return state.SkipWithError("cannot open the store");
    tavrin::Player player = LivedInPlayer();
    for (auto _ : state) {
        ++player.playerExp;  // a new text each time, as a real save writes
        if (!DataManager::SaveData(player, "playerProfile")) return state.SkipWithError("save failed");
    }
    state.counters["bytes"] = static_cast<double>(DataManager::ToJson(player).size());
    state.SetLabel("the saved player record, real store");
}
BENCHMARK(BM_SaveProfileToStore)->Unit(benchmark::kMicrosecond);

// One load of the record from a real store file (read and parse).
void BM_LoadProfileFromStore(benchmark::State& state) {
    bench::TempStore store("persistence_load");
    if (!store.prefs()) return state.SkipWithError("cannot open the store");
    if (!DataManager::SaveData(LivedInPlayer(), "playerProfile")) return state.SkipWithError("save failed");
    for (auto _ : state) {
        auto loaded = DataManager::LoadData<tavrin::Player>("playerProfile");
        if (!loaded.ok()) return state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded);
    }
    state.SetLabel("the saved player record, real store");
}
BENCHMARK(BM_LoadProfileFromStore)->Unit(benchmark::kMicrosecond);

// Reading and parsing every table the game ships (assets/tables/*.csv), as start-up does.
void BM_ReadGameTables(benchmark::State& state) {
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(engine::text::Resources::Root() / "tables"))
        if (file.path().extension() == ".csv") names.push_back(file.path().stem().string());
    std::sort(names.begin(), names.end());
    if (names.empty()) return state.SkipWithError("no tables");
    size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const std::string& name : names) rows += tavrin::CSVReader::Read(name).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["tables"] = static_cast<double>(names.size());
    state.counters["rows"] = static_cast<double>(rows);
    state.SetLabel(std::to_string(names.size()) + " tables, " + std::to_string(rows) + " rows");
}
BENCHMARK(BM_ReadGameTables)->Unit(benchmark::kMicrosecond);

}  // namespace
