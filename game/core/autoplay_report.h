// What the automatic player reports: one progress line per simulated minute, the closing JSON report,
// and the check of the first island's playthrough goals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/core/autoplay.h"

namespace tavrin {

// Figures of the process and the run at one moment.
struct AutoplaySample {
    double seconds = 0;   // simulated (unscaled) seconds
    int64_t objects = 0;  // live objects in both scenes
    double rssMegabytes = 0;
};

// "autoplay 03:00 level 2 cash 140 skulls 3 gems 0 kills 14 stations 2/4 quests 1 upgrades 1 objects 812
// rss 61.2 MB"
std::string AutoplayProgressLine(const AutoplaySample& sample, const AutoplayWorld& world,
                                 const AutoplayStats& stats);

// The resident set of this process in megabytes (from /proc/self/statm; 0 where it cannot be read).
double ResidentMegabytes();

// The goals a playthrough of the first island must reach: the shop (the station named `shopStation`)
// open, an upgrade bought, a quest claimed, level 3, 20 kills. Returns the ones missed, each as a
// sentence naming the goal and what was reached instead; empty when all were met.
std::vector<std::string> MissedPlaythroughGoals(const AutoplayWorld& world, const AutoplayStats& stats,
                                                const std::string& shopStation = "Armory");

struct AutoplayRunFigures {
    double simulatedSeconds = 0;
    double wallSeconds = 0;
    AutoplaySample start;
    AutoplaySample end;
    int64_t peakObjects = 0;
    double peakRssMegabytes = 0;
    uint64_t seed = 0;
    std::string scene;
};

// The closing report: run figures, balances, level, kills, stations, upgrades, quests, deaths, the
// timeline of first-reached goals, objects and memory, and the playthrough goals missed.
nlohmann::json AutoplayReportJson(const AutoplayRunFigures& run, const AutoplayWorld& world,
                                  const AutoplayStats& stats);

}  // namespace tavrin
