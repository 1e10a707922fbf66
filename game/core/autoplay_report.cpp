// The automatic player's progress lines and report.
#include "game/core/autoplay_report.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "engine/text/format.h"

namespace tavrin {

namespace {

// Minutes are not folded into hours, so 3725 seconds reads "62:05". The small addition keeps a sum
// of many steps that ends just short of a whole second, such as 179.9999999, from being cut down
// to "02:59".
std::string Clock(double seconds) {
    const auto total = static_cast<int64_t>(seconds + 1e-6);
    const int64_t minutes = total / 60, rest = total % 60;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(minutes),
                  static_cast<long long>(rest));
    return buffer;
}

// Rounds the value itself, not its text, so the report still holds a number: 61.24 becomes 61.2.
double Tenths(double v) {
    return std::round(v * 10) / 10;
}

// The match is exact, including case, so the name must be spelled as it was when it was put into
// stationsUnlocked.
bool Unlocked(const AutoplayStats& stats, const std::string& name) {
    return std::find(stats.stationsUnlocked.begin(), stats.stationsUnlocked.end(), name) !=
           stats.stationsUnlocked.end();
}

}  // namespace

// Level and balances are the world's values at this moment, while kills, stations, quests and
// upgrades are the run's totals from the stats. The arguments are matched by position to {0}
// through {11}, so a new figure must be added in both places.
std::string AutoplayProgressLine(const AutoplaySample& sample, const AutoplayWorld& world,
                                 const AutoplayStats& stats) {
    return engine::text::Format(
        "autoplay {0} level {1} cash {2} skulls {3} gems {4} kills {5} stations {6}/{7} quests {8} upgrades "
        "{9} "
        "objects {10} rss {11:F1} MB",
        Clock(sample.seconds), world.level, world.cash, world.skulls, world.gems, stats.kills,
        static_cast<int64_t>(stats.stationsUnlocked.size()), stats.stationCount, stats.questsClaimed,
        stats.upgradesBought, sample.objects, sample.rssMegabytes);
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    // The first two numbers are the total and the resident size, both in pages; the first is read
    // only to reach the second.
    if (!(statm >> size >> resident)) return 0;
    const long page = sysconf(_SC_PAGESIZE);
    // Pages to megabytes: 15360 pages of 4096 bytes give 60. The 4096 stands in when the system
    // does not report a page size.
    return static_cast<double>(resident) * static_cast<double>(page > 0 ? page : 4096) / (1024.0 * 1024.0);
}

// Each goal is checked on its own, so one run can miss several, and they are listed in this fixed
// order. The level is the one the world holds now; the other checks use the run's totals.
std::vector<std::string> MissedPlaythroughGoals(const AutoplayWorld& world, const AutoplayStats& stats,
                                                const std::string& shopStation) {
    std::vector<std::string> missed;
    if (!Unlocked(stats, shopStation)) missed.push_back("the shop (" + shopStation + ") was not unlocked");
    if (stats.upgradesBought < 1) missed.push_back("no upgrade was bought");
    if (stats.questsClaimed < 1) missed.push_back("no quest was claimed");
    if (world.level < 3) missed.push_back("level " + std::to_string(world.level) + " reached, 3 needed");
    if (stats.kills < 20) missed.push_back(std::to_string(stats.kills) + " kills, 20 needed");
    return missed;
}

nlohmann::json AutoplayReportJson(const AutoplayRunFigures& run, const AutoplayWorld& world,
                                  const AutoplayStats& stats) {
    nlohmann::json j;
    j["scene"] = run.scene;
    j["seed"] = run.seed;
    j["simulatedSeconds"] = Tenths(run.simulatedSeconds);
    j["wallSeconds"] = std::round(run.wallSeconds * 1000) / 1000;
    // 600 simulated seconds in 48 real ones give 12.5. A run with no measured wall time reports 0
    // instead of dividing by zero.
    j["speedFactor"] = Tenths(run.wallSeconds > 0 ? run.simulatedSeconds / run.wallSeconds : 0.0);
    j["level"] = world.level;
    j["balances"] = {{"cash", world.cash}, {"skulls", world.skulls}, {"gems", world.gems}};
    j["kills"] = stats.kills;
    j["deaths"] = stats.deaths;
    j["revives"] = stats.revives;
    j["stationsUnlocked"] = stats.stationsUnlocked;
    j["stationCount"] = stats.stationCount;
    j["upgradesBought"] = stats.upgradesBought;
    j["questsClaimed"] = stats.questsClaimed;
    j["levelUpRewardsClaimed"] = stats.levelUpsClaimed;
    j["taps"] = stats.taps;
    j["goalsGivenUp"] = stats.stuck;
    // Made an array explicitly, because a default json value is null and a run without timeline
    // entries would then report null instead of an empty list.
    nlohmann::json timeline = nlohmann::json::array();
    for (const auto& m : stats.timeline) timeline.push_back({{"seconds", Tenths(m.time)}, {"goal", m.what}});
    j["timeline"] = timeline;
    j["objects"] = {{"start", run.start.objects}, {"end", run.end.objects}, {"peak", run.peakObjects}};
    j["rssMegabytes"] = {{"start", Tenths(run.start.rssMegabytes)},
                         {"end", Tenths(run.end.rssMegabytes)},
                         {"peak", Tenths(run.peakRssMegabytes)}};
    j["activeQuests"] = world.quests;
    // No station name is passed, so the shop check here uses the default from the declaration.
    j["playthroughGoalsMissed"] = MissedPlaythroughGoals(world, stats);
    return j;
}

}  // namespace tavrin
