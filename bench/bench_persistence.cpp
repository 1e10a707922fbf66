// Save-format and table costs: a profile-sized record to JSON and back, and a 1,000-row table parse.
#include <benchmark/benchmark.h>

#include <string>

#include "game/persistence/csv_reader.h"
#include "game/persistence/data_manager.h"
#include "tests/game/persistence/profile_record.h"

namespace {

using tavrin::DataManager;
using tavrin::test::Player;

// A profile as a player has it some hours in: `entries` inventory entries and 1.5 times as many
// statistics, plus 8 allies.
Player LivedInProfile(int entries) {
    // The example must come with inventory, attributes and allies already allocated, since they
    // are dereferenced below without a check.
    Player p = tavrin::test::ExampleProfile();
    p.playerId = "6f1c2a9e-3b7d-4e58-9a10-c4d2e8f07b31";
    p.playerName = "Captain Ravel";
    p.playerLevel = 27;
    p.playerExp = 184250;
    for (int i = 0; i < entries; ++i) {
        // The remainder keeps amounts below 5000 while varying their digits: entry 1 gets 137,
        // entry 37 gets 5069 % 5000 = 69.
        p.inventory->items.push_back(
            tavrin::test::Entry("item_" + std::to_string(i), std::to_string(i * 137 % 5000)));
    }
    // Multiplies before dividing, so the half is not lost early: 10 entries give 15 statistics,
    // and 15 give 22.
    for (int i = 0; i < entries * 3 / 2; ++i) {
        // std::to_string writes six decimals, so statistic 3 is stored as "1.110000" under
        // "stat_Area3_metric3".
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
    // Serialises once more after the timed loop, just to report the size.
    state.counters["bytes"] = static_cast<double>(DataManager::ToJson(profile).size());
}
BENCHMARK(BM_ProfileToJson)->Arg(10)->Arg(20)->Arg(40);

void BM_ProfileFromJson(benchmark::State& state) {
    // Made before the loop, so only parsing is timed.
    const std::string json = DataManager::ToJson(LivedInProfile(Entries(state)));
    for (auto _ : state) benchmark::DoNotOptimize(DataManager::FromJson<Player>(json));
    state.counters["bytes"] = static_cast<double>(json.size());
}
BENCHMARK(BM_ProfileFromJson)->Arg(10)->Arg(20)->Arg(40);

// A save followed by a load, as the game does them (without the store).
void BM_ProfileRoundTrip(benchmark::State& state) {
    const Player profile = LivedInProfile(Entries(state));
    for (auto _ : state) {
        // The JSON text is a temporary made anew on each pass, so its allocation and release count
        // towards the round trip.
        auto loaded = DataManager::FromJson<Player>(DataManager::ToJson(profile));
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_ProfileRoundTrip)->Arg(10)->Arg(20)->Arg(40);

// Builds a header and `rows` lines ending in CRLF. The title is quoted and holds a comma, so the
// parser has to handle quoting on each data row. Row 1 reads 1,50,120,1,"Rank 1, sea",1.050000.
// With a 32-bit int, i * i * 50 overflows from row 6554 on.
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
}
BENCHMARK(BM_CsvParse1000Rows)->Unit(benchmark::kMicrosecond);

}  // namespace
