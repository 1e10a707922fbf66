// The automatic player's choice of goal on states built by hand, and its watch for walks that get nowhere.
#include <gtest/gtest.h>

#include "game/core/autoplay_plan.h"

namespace tavrin {
namespace {

using engine::Vector3;
using Kind = AutoplayGoalKind;

// A hero of level 1 in the middle of an island with the first island's four stations (cheapest first)
// and two camps: a weak one in the east, a strong one in the west.
AutoplayWorld Island() {
    AutoplayWorld w;
    w.heroFound = true;
    w.hero = Vector3(0, 0, -5);
    w.health = w.maxHealth = 100;
    w.level = 1;
    w.stations = {{"Armory", Vector3(4.8f, 0, -6.2f), true, 50, 50, true, false},
                  {"GoldMine", Vector3(-7.6f, 0, 1.4f), true, 150, 150, false, false},
                  {"SkullMarket", Vector3(7.6f, 0, 7.6f), true, 250, 250, false, false},
                  {"Dock", Vector3(0, 0, 16.2f), true, 500, 500, false, true}};
    AutoplayWorld::Camp east;
    east.name = "EastCamp";
    east.center = Vector3(13.5f, 0, -6.5f);
    east.alertRadius = 3.5f;
    east.leaveRadius = 7;
    east.minLevel = 1;
    east.maxLevel = 2;
    east.enemies = {Vector3(12, 0, -7), Vector3(15, 0, -5)};
    east.alive = 2;
    AutoplayWorld::Camp west = east;
    west.name = "WestGrove";
    west.center = Vector3(-14, 0, -3.5f);
    west.minLevel = west.maxLevel = 5;
    west.enemies = {Vector3(-14, 0, -3)};
    west.alive = 1;
    w.camps = {east, west};
    return w;
}

struct GoalCase {
    const char* name;
    void (*setUp)(AutoplayWorld&);
    Kind kind;
    const char* subject;  // checked when not null
};

const GoalCase kGoalCases[] = {
    {"nothing pays off yet: the weak camp", [](AutoplayWorld&) {}, Kind::Fight, "EastCamp"},
    {"dead: the death view first",
     [](AutoplayWorld& w) {
         w.dead = true;
         w.shopOpen = true;
     },
     Kind::Revive, nullptr},
    {"a video plays: wait",
     [](AutoplayWorld& w) {
         w.videoPlaying = true;
         w.questToClaim = true;
     },
     Kind::Video, nullptr},
    {"the open shop before a quest",
     [](AutoplayWorld& w) {
         w.shopOpen = true;
         w.questToClaim = true;
     },
     Kind::Shop, nullptr},
    {"the level-up reward before a quest",
     [](AutoplayWorld& w) {
         w.levelUpButtonShown = true;
         w.questToClaim = true;
     },
     Kind::LevelUp, nullptr},
    {"a quest to claim before walking anywhere",
     [](AutoplayWorld& w) {
         w.questToClaim = true;
         w.cash = 500;
     },
     Kind::Quest, nullptr},
    {"cash for the armory: pay it", [](AutoplayWorld& w) { w.cash = 60; }, Kind::PayStation, "Armory"},
    {"stations in price order: the mine after the armory",
     [](AutoplayWorld& w) {
         w.stations[0].locked = false;
         w.cash = 400;
     },
     Kind::PayStation, "GoldMine"},
    {"a part-paid station counts what is left",
     [](AutoplayWorld& w) {
         w.stations[0].locked = false;
         w.stations[1].remaining = 20;
         w.cash = 25;
     },
     Kind::PayStation, "GoldMine"},
    {"the shop once opened and never seen: visit it",
     [](AutoplayWorld& w) {
         w.stations[0].locked = false;
         w.cash = 30;
     },
     Kind::VisitShop, "Armory"},
    {"an enemy at hand beats the station",
     [](AutoplayWorld& w) {
         w.cash = 60;
         w.hero = Vector3(11, 0, -7);
     },
     Kind::Fight, "EastCamp"},
    {"a pickup at hand before the camp",
     [](AutoplayWorld& w) {
         w.loot = {Vector3(2, 0, -5), Vector3(-20, 0, 0)};
     },
     Kind::Loot, nullptr},
    {"the camp before far pickups", [](AutoplayWorld& w) { w.loot = {Vector3(0, 0, 12)}; }, Kind::Fight,
     "EastCamp"},
    {"far pickups while the camps refill",
     [](AutoplayWorld& w) {
         w.loot = {Vector3(0, 0, 12)};
         w.camps[0].enemies.clear();
         w.camps[0].alive = 0;
     },
     Kind::Loot, nullptr},
    {"pickups inside a strong camp are left",
     [](AutoplayWorld& w) {
         w.loot = {Vector3(-13, 0, -3)};
         w.camps[0].enemies.clear();
         w.camps[0].alive = 0;
     },
     Kind::Fight, "EastCamp"},
    {"pickups on the open dock are left (standing there sails away)",
     [](AutoplayWorld& w) {
         w.stations[3].locked = false;
         w.loot = {Vector3(0.5f, 0, 16)};
         w.camps[0].enemies.clear();
         w.camps[0].alive = 0;
     },
     Kind::Fight, "EastCamp"},
    {"a stronger hero takes on the strong camp first when nearer",
     [](AutoplayWorld& w) {
         w.level = 5;
         w.hero = Vector3(-8, 0, -3);
     },
     Kind::Fight, "WestGrove"},
    {"low on health: heal away from the camps",
     [](AutoplayWorld& w) {
         w.health = 30;
         w.cash = 60;
     },
     Kind::Heal, nullptr},
};

TEST(AutoplayGoal, ChoosesByPriority) {
    for (const GoalCase& c : kGoalCases) {
        SCOPED_TRACE(c.name);
        AutoplayWorld w = Island();
        c.setUp(w);
        AutoplayMemory memory;
        const AutoplayGoal goal = ChooseAutoplayGoal(w, memory);
        EXPECT_EQ(AutoplayGoalName(goal.kind), std::string(AutoplayGoalName(c.kind)));
        if (c.subject) {
            EXPECT_EQ(goal.subject, c.subject);
        }
    }
}

TEST(AutoplayGoal, HealsUntilTheHealthIsBackAndKeepsOffStationRings) {
    AutoplayWorld w = Island();
    AutoplayMemory memory;
    w.health = 30;
    AutoplayGoal goal = ChooseAutoplayGoal(w, memory);
    ASSERT_EQ(goal.kind, Kind::Heal);
    for (const auto& s : w.stations) EXPECT_GT(GroundDistance(goal.target, s.position), 2.0f) << s.name;
    for (const auto& camp : w.camps)
        EXPECT_GT(GroundDistance(goal.target, camp.center), camp.leaveRadius) << camp.name;
    // Above the retreat threshold but not yet healed: still away.
    w.health = 60;
    EXPECT_EQ(ChooseAutoplayGoal(w, memory).kind, Kind::Heal);
    w.health = 90;
    EXPECT_EQ(ChooseAutoplayGoal(w, memory).kind, Kind::Fight);
    // Coming down again to the same 60 does not send him away: only below the threshold.
    w.health = 60;
    EXPECT_EQ(ChooseAutoplayGoal(w, memory).kind, Kind::Fight);
}

TEST(AutoplayGoal, ShopVisitsFollowWhatTheShopOffered) {
    AutoplayWorld w = Island();
    w.stations[0].locked = false;
    AutoplayMemory memory;
    memory.cheapestUpgrade = 40;
    struct Case {
        int32_t cash;
        int32_t bought;
        Kind kind;
    } cases[] = {
        {39, 0, Kind::Fight},        // not affordable
        {45, 0, Kind::VisitShop},    // two upgrades per open station ...
        {45, 2, Kind::Fight},        // ... then the next station's price is kept
        {145, 2, Kind::Fight},       // 145 - 40 < 150
        {150, 2, Kind::PayStation},  // the station comes first
        {800, 5, Kind::PayStation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cash " << c.cash << " bought " << c.bought);
        w.cash = c.cash;
        memory.upgradesBought = c.bought;
        EXPECT_EQ(AutoplayGoalName(ChooseAutoplayGoal(w, memory).kind),
                  std::string(AutoplayGoalName(c.kind)));
    }
    // Everything open and cash to spare: upgrades.
    for (auto& s : w.stations) s.locked = false;
    w.cash = 100;
    memory.upgradesBought = 30;
    EXPECT_EQ(ChooseAutoplayGoal(w, memory).kind, Kind::VisitShop);
}

TEST(AutoplayGoal, BlockedTargetsWaitTheirTimeLongerEachTime) {
    AutoplayWorld w = Island();
    w.cash = 60;
    AutoplayMemory memory;
    const Vector3 armory = w.stations[0].position;
    memory.Block(armory, 0, 20);
    w.now = 10;
    EXPECT_EQ(ChooseAutoplayGoal(w, memory).kind, Kind::Fight);
    w.now = 20.5;
    const AutoplayGoal goal = ChooseAutoplayGoal(w, memory);
    EXPECT_EQ(goal.kind, Kind::PayStation);
    EXPECT_EQ(goal.subject, "Armory");
    // Given up again (a step off counts as the same place): 40 s, then 80 s.
    memory.Block(armory + Vector3(0.3f, 0, 0), 21, 20);
    EXPECT_TRUE(memory.IsBlocked(armory, 60.5));
    EXPECT_FALSE(memory.IsBlocked(armory, 61.5));
    memory.Block(armory, 62, 20);
    EXPECT_TRUE(memory.IsBlocked(armory, 141.5));
    EXPECT_FALSE(memory.IsBlocked(armory, 142.5));
    // Without escalation the wait is the one given, and other places are not touched.
    memory.Block(armory, 150, 8, false);
    EXPECT_FALSE(memory.IsBlocked(armory, 158.5));
    EXPECT_FALSE(memory.IsBlocked(w.stations[1].position, 150));
    EXPECT_EQ(memory.blocked.size(), 1u);
}

TEST(AutoplayStuckWatch, ReportsOnlyWalksThatGetNowhere) {
    // Samples every quarter second; the watch looks back two seconds.
    struct Case {
        const char* name;
        float stepX;  // metres per sample across the target line
        float stepZ;  // metres per sample toward the target
        bool stuck;
    } cases[] = {
        {"standing still", 0, 0, true},
        {"walking at the target", 0, 1.5f, false},
        {"sliding along a shore", 1.0f, 0, false},
        {"creeping", 0.01f, 0.02f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StuckWatch watch;
        const Vector3 target(0, 0, 100);
        int reportedAt = -1;
        for (int i = 0; i <= 12 && reportedAt < 0; ++i) {
            const Vector3 hero(c.stepX * static_cast<float>(i), 0, c.stepZ * static_cast<float>(i));
            if (watch.Sample(i * 0.25, hero, target)) reportedAt = i;
        }
        // A report needs a whole window of samples.
        EXPECT_EQ(reportedAt, c.stuck ? 8 : -1);
    }
}

TEST(AutoplayStuckWatch, StartsAgainForANewTargetAndAfterAReport) {
    StuckWatch watch;
    const Vector3 a(0, 0, 10), b(10, 0, 0);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(watch.Sample(i * 0.25, Vector3(), a));
    // Another target: the history starts again, and the report comes a whole window later.
    for (int i = 8; i < 16; ++i) EXPECT_FALSE(watch.Sample(i * 0.25, Vector3(), b)) << i;
    EXPECT_TRUE(watch.Sample(4.0, Vector3(), b));
    // After a report the next one needs another full window.
    for (int i = 17; i < 25; ++i) EXPECT_FALSE(watch.Sample(i * 0.25, Vector3(), b)) << i;
    EXPECT_TRUE(watch.Sample(6.25, Vector3(), b));
}

}  // namespace
}  // namespace tavrin
