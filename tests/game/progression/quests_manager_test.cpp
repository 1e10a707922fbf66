// The active quests: the catalogue and who may draw from it, the first refill, progress from the game's
// events through the real hook slots, stored lists that are short or empty, and an exhausted catalogue.
#include <algorithm>
#include <functional>
#include <map>

#include "game/characters/npc_base.h"
#include "game/persistence/csv_reader.h"
#include "game/player/player_controller_base.h"
#include "game/progression/upgrade_database.h"
#include "tests/game/progression/quests_fixture.h"

namespace tavrin::test {
namespace {

TEST(QuestEligibility, OneLevelAheadUpToFifteenThenOnlyReachedLevels) {
    struct Case {
        int32_t reqLevel, playerLevel;
        bool eligible;
    };
    const Case cases[] = {{4, 3, true},    {5, 3, false},  {1, 1, true},    {2, 1, true},  {16, 15, true},
                          {17, 15, false}, {16, 16, true}, {17, 16, false}, {30, 40, true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsQuestEligible(c.reqLevel, c.playerLevel), c.eligible)
            << "ReqLevel " << c.reqLevel << " at level " << c.playerLevel;
}

// The shipped catalogue: every row loads, only kinds the game feeds are offered, and at every level
// there are more kinds than slots, so a refill always finds a quest.
TEST_F(QuestsTest, TheCatalogueOffersEnoughFedKindsAtEveryLevel) {
    Launch();
    const size_t rows = CSVReader::Read("QuestCatalogue").size();
    ASSERT_GT(rows, 0u);
    EXPECT_EQ(missions().csvQuests.size(), rows);
    const std::set<QuestType> fed = {QuestType::Hit,        QuestType::Damage, QuestType::Kill,
                                     QuestType::Travel,     QuestType::Spend,  QuestType::ShipKill,
                                     QuestType::ShipTravel, QuestType::Collect};
    std::set<std::string> ids;
    for (const GameQuestData& q : missions().csvQuests) {
        EXPECT_TRUE(fed.count(q.Type)) << q.Id << " is of a kind nothing feeds";
        EXPECT_GT(q.Target, 0) << q.Id;
        EXPECT_GT(q.RewardAmount(), 0) << q.Id;
        EXPECT_TRUE(ids.insert(q.Id).second) << "duplicate id " << q.Id;
    }
    for (int32_t level = 1; level <= 40; ++level) {
        std::set<QuestType> kinds;
        for (const GameQuestData& q : missions().csvQuests)
            if (IsQuestEligible(q.ReqLevel, level)) kinds.insert(q.Type);
        EXPECT_GT(kinds.size(), 3u) << "level " << level;
    }
}

TEST_F(QuestsTest, AFirstStartFillsThreeSlotsWithDifferentFreshKindsAndSavesThem) {
    Launch();
    EXPECT_TRUE(log_.Contains("No active quests found. Creating some..."));
    const auto& active = missions().activeQuests;
    ASSERT_EQ(active.size(), 3u);
    EXPECT_EQ(Types(active).size(), 3u);
    for (size_t i = 0; i < active.size(); ++i) {
        EXPECT_FALSE(active[i].IsPlaceholder());
        EXPECT_EQ(active[i].Progress, 0);
        EXPECT_FALSE(active[i].isCompleted || active[i].isClaimed);
        EXPECT_TRUE(IsQuestEligible(active[i].ReqLevel, 1));
        // Slot i shows quest i.
        EXPECT_EQ(slot(i).questData.Id, active[i].Id);
    }
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(stored[i].Id, active[i].Id);

    // A restart takes the stored list as it is.
    Launch();
    EXPECT_TRUE(log_.Contains("Active quests found. Loading..."));
    ASSERT_EQ(missions().activeQuests.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(missions().activeQuests[i].Id, stored[i].Id);
}

// Each event of play reaches its quest kind through the hook slot its owner calls.
TEST_F(QuestsTest, EveryEventKindFeedsItsQuestThroughTheRealHooks) {
    struct Case {
        const char* what;
        QuestType type;
        std::function<void()> event;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"a hit", QuestType::Hit, [] { NPCBase::Hooks().addQuestProgress("Hit", 1); }, 1},
        {"damage", QuestType::Damage, [] { NPCBase::Hooks().addQuestProgress("Damage", 37); }, 37},
        {"a kill", QuestType::Kill, [] { NPCBase::Hooks().addQuestProgress("Kill", 1); }, 1},
        {"a ship sunk", QuestType::ShipKill, [] { NPCBase::Hooks().addQuestProgress("ShipKill", 1); }, 1},
        {"a walk", QuestType::Travel,
         [] { PlayerControllerBase::Hooks().addTravelQuestProgress(PlayerControllerType::Human, 12); }, 12},
        {"a sail", QuestType::ShipTravel,
         [] { PlayerControllerBase::Hooks().addTravelQuestProgress(PlayerControllerType::Boat, 9); }, 9},
        {"an upgrade bought", QuestType::Spend, [] { UpgradeShopHooks().addSpendQuestProgress(150); }, 150},
    };
    Launch();
    for (const Case& c : cases) {
        // The kind under test next to a walk quest that must stay untouched by the other events.
        const QuestType other = c.type == QuestType::Travel ? QuestType::Kill : QuestType::Travel;
        missions().activeQuests = {Quest("q", c.type, 0, 1000), Quest("other", other, 0, 1000)};
        ASSERT_TRUE(c.event) << c.what;
        c.event();
        EXPECT_EQ(missions().activeQuests[0].Progress, c.expected) << c.what;
        EXPECT_EQ(missions().activeQuests[1].Progress, 0) << c.what;
        const auto stored = Stored();
        ASSERT_EQ(stored.size(), 2u) << c.what;
        EXPECT_EQ(stored[0].Progress, c.expected) << c.what << " is saved at once";
    }
}

TEST_F(QuestsTest, ProgressStopsAtTheTargetRaisesTheAlertEachTimeAndNeverGoesNegative) {
    Launch();
    missions().activeQuests = {Quest("kills", QuestType::Kill, 8, 10),
                               Quest("walk", QuestType::Travel, 3, 50)};
    EXPECT_FALSE(button().hasAlert);
    EXPECT_FALSE(button().newCompletedNotif->activeSelf());

    missions().AddToQuestProgress(QuestType::Kill, 7);
    EXPECT_EQ(missions().activeQuests[0].Progress, 10);
    EXPECT_TRUE(missions().activeQuests[0].isCompleted);
    EXPECT_TRUE(button().hasAlert);
    EXPECT_TRUE(button().newCompletedNotif->activeSelf());

    button().OnCloseQuestView();  // re-evaluated: the completed quest keeps the alert
    EXPECT_TRUE(button().hasAlert);
    missions().AddToQuestProgress(QuestType::Kill, 5);
    EXPECT_EQ(missions().activeQuests[0].Progress, 10);

    missions().AddToQuestProgress(QuestType::Travel, -20);
    EXPECT_EQ(missions().activeQuests[1].Progress, 0);

    // A kind with no quest changes nothing, and the list is still saved.
    prefs_->DeleteKey("missionData");
    missions().AddToQuestProgress(QuestType::ShipKill, 3);
    EXPECT_EQ(Stored().size(), 2u);
    EXPECT_EQ(Stored()[0].Progress, 10);
}

TEST_F(QuestsTest, TargetedProgressCountsBossQuestsOnlyInTheirArea) {
    Launch();
    GameQuestData boss = Quest("boss", QuestType::Boss, 0, 1);
    boss.NpcId = "kraken";
    boss.TargetArea = Area::Area2;  // the scene is Area1
    GameQuestData gems = Quest("gems", QuestType::Hit, 0, 5);
    gems.AttributeId = "gemsFound";
    missions().activeQuests = {boss, gems};

    missions().AddToQuestProgress("kraken", 1, QuestType::Boss);
    EXPECT_EQ(missions().activeQuests[0].Progress, 0);
    missions().AddToQuestProgress("kraken", 1, QuestType::Kill);
    EXPECT_EQ(missions().activeQuests[0].Progress, 0);
    missions().AddToQuestProgress("kraken", 1, QuestType::Any);
    EXPECT_TRUE(missions().activeQuests[0].isCompleted);

    missions().activeQuests[0] = boss;
    missions().activeQuests[0].TargetArea = Area::Area1;
    missions().AddToQuestProgress("kraken", 1, QuestType::Boss);
    EXPECT_TRUE(missions().activeQuests[0].isCompleted);

    missions().AddToQuestProgress("gemsFound", 2, true);
    missions().AddToQuestProgress(std::string("gems"), 1);
    EXPECT_EQ(missions().activeQuests[1].Progress, 3);
}

// A stored list shorter than the slots ("[]" or one quest) stays as it is until the window binds its
// slots; then the empty slots are topped up, keeping the stored quest and its progress.
TEST_F(QuestsTest, AShortStoredListIsToppedUpWhenTheWindowOpens) {
    for (size_t storedCount : {0u, 1u}) {
        SCOPED_TRACE(storedCount);
        std::vector<GameQuestData> stored;
        if (storedCount == 1) stored.push_back(Quest("kill_1", QuestType::Kill, 2, 5));
        Store(stored);
        Launch();
        EXPECT_EQ(missions().activeQuests.size(), storedCount);

        missions().ShowQuestWindow();
        RunReal(1.0);
        const auto& active = missions().activeQuests;
        ASSERT_EQ(active.size(), 3u);
        EXPECT_EQ(Types(active).size(), 3u);
        if (storedCount == 1) {
            EXPECT_EQ(active[0].Id, "kill_1");
            EXPECT_EQ(active[0].Progress, 2);
        }
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(slot(i).questData.Id, active[i].Id);
        EXPECT_EQ(Stored().size(), 3u);
        window().Close();
    }
}

// Quests stored beyond the slots could never be seen or claimed: only the first three are kept.
TEST_F(QuestsTest, AStoredListLongerThanTheSlotsKeepsItsFirstThree) {
    Store({Quest("kill_1", QuestType::Kill, 0, 5), Quest("travel_1", QuestType::Travel, 0, 100),
           Quest("hit_1", QuestType::Hit, 0, 15), Quest("damage_1", QuestType::Damage, 0, 300),
           Quest("spend_1", QuestType::Spend, 0, 100)});
    Launch();
    ASSERT_EQ(missions().activeQuests.size(), 3u);
    EXPECT_EQ(missions().activeQuests[2].Id, "hit_1");
    missions().AddToQuestProgress(QuestType::Damage, 50);
    EXPECT_EQ(Types(Stored()), (std::set<QuestType>{QuestType::Kill, QuestType::Travel, QuestType::Hit}));
}

// A catalogue with two kinds for three slots: the third slot stays empty (logged), nothing is indexed
// out of range, the list is saved. A malformed row is skipped with a message naming it.
TEST_F(QuestsTest, AnExhaustedCatalogueLeavesTheLastSlotEmpty) {
    WriteTable("TwoKinds",
               "Id,Desc,rewardValue,rewardType,Type,ReqLevel,Target\n"
               "kill_a,Defeat 3,30,0,3,1,3\n"
               "kill_b,Defeat 4,35,0,3,1,4\n"
               "walk_a,Walk 50,20,1,4,1,50\n"
               "broken,Walk far,lots,0,4,1,80\n");
    Launch(SceneText("TwoKinds"));
    EXPECT_EQ(missions().csvQuests.size(), 3u);
    EXPECT_TRUE(log_.Contains("row 4: column \"rewardValue\""));
    const auto& active = missions().activeQuests;
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(Types(active), (std::set<QuestType>{QuestType::Kill, QuestType::Travel}));
    EXPECT_TRUE(log_.Contains("no eligible quest left for slot 2"));
    EXPECT_TRUE(slot(2).questData.IsPlaceholder());
    EXPECT_FALSE(claimButton(2).interactable);
    EXPECT_EQ(Stored().size(), 2u);
}

// A re-picked catalogue row starts again from nothing, whatever its earlier copy reached.
TEST_F(QuestsTest, ARefillActivatesFreshCopiesOfTheCatalogueRows) {
    WriteTable("OneOfEach",
               "Id,Desc,rewardValue,rewardType,Type,ReqLevel,Target\n"
               "kill,Defeat 3,30,0,3,1,3\n"
               "walk,Walk 50,20,0,4,1,50\n"
               "hit,Hit 9,20,0,1,1,9\n"
               "spend,Spend 90,20,0,6,1,90\n");
    Launch(SceneText("OneOfEach"));
    for (int round = 0; round < 4; ++round) {
        for (GameQuestData& q : missions().activeQuests) {
            missions().AddToQuestProgress(q.Id, q.Target);
            EXPECT_TRUE(q.isCompleted);
        }
        for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(missions().ClaimQuest(i, 1));
        missions().RefreshMissions();
        RunReal(1.0);
        ASSERT_EQ(missions().activeQuests.size(), 3u);
        for (const GameQuestData& q : missions().activeQuests) {
            EXPECT_EQ(q.Progress, 0) << q.Id;
            EXPECT_FALSE(q.isCompleted || q.isClaimed) << q.Id;
        }
        for (const GameQuestData& row : missions().csvQuests) EXPECT_EQ(row.Progress, 0) << row.Id;
    }
}

}  // namespace
}  // namespace tavrin::test
