// The automatic player's progress line (read by tools/soak) and the playthrough check's messages.
#include <gtest/gtest.h>

#include "game/core/autoplay_report.h"

namespace tavrin {
namespace {

// Checks the text and verdicts made from an automatic run's figures, with no engine or scene
// involved. Reached gives stats that, together with a world at level 3, miss no playthrough goal,
// and each test then changes just the fields it is about. The same world and stats feed the
// progress line, the list of missed goals and the JSON report, so a changed wording, limit or
// rounding fails here.
AutoplayStats Reached() {
    AutoplayStats s;
    s.kills = 20;
    s.questsClaimed = 1;
    s.upgradesBought = 1;
    s.stationsUnlocked = {"Armory"};
    s.stationCount = 4;
    return s;
}

TEST(AutoplayReport, ProgressLineCarriesTheFiguresTheSoakReads) {
    AutoplayWorld w;
    w.level = 2;
    w.cash = 140;
    w.skulls = 3;
    AutoplayStats s = Reached();
    s.kills = 14;
    s.stationsUnlocked = {"Armory", "GoldMine"};
    AutoplaySample sample;
    // The tiny excess must not show: 180.0000002 s still prints as 03:00.
    sample.seconds = 180.0000002;
    sample.objects = 812;
    sample.rssMegabytes = 61.23;
    EXPECT_EQ(AutoplayProgressLine(sample, w, s),
              "autoplay 03:00 level 2 cash 140 skulls 3 gems 0 kills 14 stations 2/4 quests 1 upgrades 1 "
              "objects 812 "
              "rss 61.2 MB");
    // Minutes run on instead of turning into hours: 7200 / 60 gives 120:00. rfind with a start of
    // 0 can match only at the beginning, so this compares a prefix.
    sample.seconds = 7200;
    EXPECT_EQ(AutoplayProgressLine(sample, w, s).rfind("autoplay 120:00 level 2 ", 0), 0u);
}

TEST(AutoplayReport, EachMissedPlaythroughGoalIsNamed) {
    struct Case {
        const char* name;
        void (*spoil)(AutoplayWorld&, AutoplayStats&);
        std::vector<std::string> missed;
    } cases[] = {
        {"all met", [](AutoplayWorld&, AutoplayStats&) {}, {}},
        {"shop",
         [](AutoplayWorld&, AutoplayStats& s) { s.stationsUnlocked = {"GoldMine"}; },
         {"the shop (Armory) was not unlocked"}},
        {"upgrade",
         [](AutoplayWorld&, AutoplayStats& s) { s.upgradesBought = 0; },
         {"no upgrade was bought"}},
        {"quest", [](AutoplayWorld&, AutoplayStats& s) { s.questsClaimed = 0; }, {"no quest was claimed"}},
        {"level and kills",
         [](AutoplayWorld& w, AutoplayStats& s) {
             // One short of each limit, 2 against 3 and 19 against 20. Both messages must come,
             // the level first.
             w.level = 2;
             s.kills = 19;
         },
         {"level 2 reached, 3 needed", "19 kills, 20 needed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoplayWorld w;
        w.level = 3;
        AutoplayStats s = Reached();
        // World and stats are built afresh for each row, so one row's damage cannot leak into the
        // next.
        c.spoil(w, s);
        EXPECT_EQ(MissedPlaythroughGoals(w, s), c.missed);
    }
}

TEST(AutoplayReport, ReportHoldsTheRunAndTheTimeline) {
    AutoplayWorld w;
    w.level = 3;
    w.cash = 75;
    AutoplayStats s = Reached();
    s.timeline = {{4.23, "Armory unlocked"}, {80.06, "level 3"}};
    AutoplayRunFigures run;
    run.simulatedSeconds = 900;
    run.wallSeconds = 20;
    run.seed = 1;
    run.scene = "HcGame_LVL1";
    run.start.objects = 2400;
    run.end.objects = 1500;
    run.peakObjects = 2500;
    const nlohmann::json j = AutoplayReportJson(run, w, s);
    // 900 simulated seconds in 20 real ones give 45.
    EXPECT_EQ(j["speedFactor"], 45.0);
    EXPECT_EQ(j["level"], 3);
    EXPECT_EQ(j["balances"]["cash"], 75);
    EXPECT_EQ(j["stationsUnlocked"], nlohmann::json::array({"Armory"}));
    ASSERT_EQ(j["timeline"].size(), 2u);
    EXPECT_EQ(j["timeline"][0]["goal"], "Armory unlocked");
    // The timeline keeps one decimal: 4.23 becomes 4.2.
    EXPECT_DOUBLE_EQ(j["timeline"][0]["seconds"].get<double>(), 4.2);
    EXPECT_EQ(j["objects"]["peak"], 2500);
    EXPECT_TRUE(j["playthroughGoalsMissed"].empty());
}

}  // namespace
}  // namespace tavrin
