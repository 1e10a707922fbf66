// Claiming through the quest window: the reward is paid once — also against a second tap, a late video
// reward and a restart in the middle of the refill — doubled only by a watched video, and the slot
// refills with another kind; the window pauses the world and its two ways of closing.
#include <optional>

#include "engine/ui/canvas_group.h"
#include "tests/game/progression/quests_fixture.h"

namespace tavrin::test {
namespace {

class QuestsClaimTest : public QuestsTest {
  protected:
    // Three stored quests; slot 0's 40-cash kill quest is complete.
    void LaunchWithCompletedQuest(const std::string& extra = "") {
        Store({Quest("kill_1", QuestType::Kill, 5, 5, 40), Quest("travel_1", QuestType::Travel, 10, 100, 30),
               Quest("hit_1", QuestType::Hit, 0, 15, 25)});
        Launch(SceneText("QuestCatalogue", extra));
    }
    static constexpr const char* kServices =
        R"({ "name": "Services", "components": [ { "type": "ServicesManager", "fields": { "canShowAd": true } } ] },)";
};

TEST_F(QuestsClaimTest, ClaimPaysOnceAndTheSlotRefillsWithAnotherKind) {
    LaunchWithCompletedQuest();
    // The stored completed quest raises the alert 0.1 s after the start.
    EXPECT_TRUE(button().hasAlert);
    const int32_t cashBefore = Cash();

    button().button->Press();
    EXPECT_TRUE(window().isOpen());
    EXPECT_EQ(engine_->time().scale, 0.0f);
    EXPECT_TRUE(claimButton(0).interactable);
    EXPECT_FALSE(claimButton(1).interactable);
    EXPECT_EQ(slot(0).rewardLabel->text, "x40");
    EXPECT_EQ(slot(1).questProgValueLabel->text, "10 / 100");

    claimButton(0).Press();
    EXPECT_EQ(Cash(), cashBefore + 40);
    EXPECT_EQ(QuestsClaimed(), 1.0);
    // Recorded and stored at the claim, before the refill.
    EXPECT_TRUE(missions().activeQuests[0].isClaimed);
    EXPECT_TRUE(Stored()[0].isClaimed);
    EXPECT_TRUE(slot(0).questData.IsPlaceholder());
    EXPECT_FALSE(claimButton(0).interactable);
    EXPECT_FALSE(claim2xButton(0).interactable);
    EXPECT_FALSE(window().closeBtn->interactable);

    // Second taps, on either button or straight on the views, pay nothing.
    claimButton(0).Press();
    claim2xButton(0).Press();
    slot(0).OnClaimRegular(1);
    slot(0).OnClaimRegular(2);
    EXPECT_EQ(missions().ClaimQuest(0, 1), std::nullopt);
    EXPECT_EQ(Cash(), cashBefore + 40);
    EXPECT_EQ(QuestsClaimed(), 1.0);

    RunReal(1.4);
    const auto& active = missions().activeQuests;
    ASSERT_EQ(active.size(), 3u);
    EXPECT_NE(active[0].Type, QuestType::Kill);
    EXPECT_EQ(Types(active).size(), 3u);
    EXPECT_FALSE(active[0].isClaimed || active[0].isCompleted);
    EXPECT_EQ(active[1].Id, "travel_1");
    EXPECT_EQ(slot(0).questData.Id, active[0].Id);
    EXPECT_EQ(Stored()[0].Id, active[0].Id);
    EXPECT_TRUE(window().closeBtn->interactable);
    RunReal(1.0);
    EXPECT_FLOAT_EQ(slot(0).fadeGroup->alpha, 1.0f);
    EXPECT_EQ(Cash(), cashBefore + 40);

    window().closeBtn->Press();
    EXPECT_FALSE(window().gameObject().activeSelf());
    EXPECT_EQ(engine_->time().scale, 1.0f);
    EXPECT_FALSE(button().hasAlert);
    EXPECT_FALSE(button().newCompletedNotif->activeSelf());
}

// The app goes away 0.3 s into the refill: the claim was stored, so the relaunch pays nothing again,
// raises no alert for it, and the window refills the slot when it opens.
TEST_F(QuestsClaimTest, ARestartInTheMiddleOfTheRefillCannotPayAgain) {
    LaunchWithCompletedQuest();
    const int32_t cashBefore = Cash();
    missions().ShowQuestWindow();
    claimButton(0).Press();
    RunReal(0.3);
    ASSERT_EQ(Cash(), cashBefore + 40);

    Launch();
    EXPECT_EQ(Cash(), cashBefore + 40);
    EXPECT_EQ(QuestsClaimed(), 1.0);
    ASSERT_TRUE(missions().activeQuests[0].isClaimed);
    EXPECT_FALSE(button().hasAlert);
    EXPECT_EQ(missions().ClaimQuest(0, 1), std::nullopt);

    missions().ShowQuestWindow();
    EXPECT_TRUE(slot(0).questData.IsPlaceholder());
    EXPECT_FALSE(claimButton(0).interactable);
    claimButton(0).Press();
    RunReal(1.0);
    const auto& active = missions().activeQuests;
    ASSERT_EQ(active.size(), 3u);
    EXPECT_NE(active[0].Type, QuestType::Kill);
    EXPECT_FALSE(active[0].isClaimed);
    EXPECT_EQ(slot(0).questData.Id, active[0].Id);
    EXPECT_EQ(Cash(), cashBefore + 40);
    EXPECT_EQ(QuestsClaimed(), 1.0);
}

// The doubled reward comes only from the video's reward callback: a skipped video pays nothing, and a
// reward that arrives after a plain claim finds the slot empty.
TEST_F(QuestsClaimTest, TheDoubledClaimPaysOnlyThroughAWatchedVideo) {
    struct Case {
        const char* what;
        RewardedVideoOutcome outcome;
        bool plainClaimFirst;
        int32_t paid;
        bool claimed;
    };
    const Case cases[] = {
        {"watched", RewardedVideoOutcome::Reward, false, 80, true},
        {"skipped", RewardedVideoOutcome::Skip, false, 0, false},
        {"not ready", RewardedVideoOutcome::NotReady, false, 0, false},
        {"reward after a plain claim", RewardedVideoOutcome::Reward, true, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs_->DeleteAll();
        LaunchWithCompletedQuest(kServices);
        int requests = 0;
        std::string placement, identifier;
        ServicesManager::SetRewardedVideoProvider([&](const std::string& id, const std::string& where) {
            ++requests;
            identifier = id;
            placement = where;
            return c.outcome;
        });
        const int32_t cashBefore = Cash();
        missions().ShowQuestWindow();
        ASSERT_TRUE(claim2xButton(0).gameObject().activeSelf());
        claim2xButton(0).Press();
        if (c.plainClaimFirst) claimButton(0).Press();
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(identifier, "C");
        EXPECT_EQ(placement, "RV_Mission");
        RunReal(0.2);
        EXPECT_EQ(Cash(), cashBefore + c.paid);
        EXPECT_EQ(QuestsClaimed(), c.claimed ? 1.0 : 0.0);
        EXPECT_EQ(missions().activeQuests[0].isClaimed, c.claimed);
        ServicesManager::SetRewardedVideoProvider({});
    }
}

TEST_F(QuestsClaimTest, AnExperienceRewardGoesToTheProfile) {
    Store({Quest("walk_2", QuestType::Travel, 200, 200, 27.9f, QuestRewardType::Xp)});
    Launch();
    const int32_t expBefore = profile().player.playerExp;
    missions().ShowQuestWindow();
    EXPECT_TRUE(slot(0).xpIcon->activeSelf());
    EXPECT_FALSE(slot(0).cashIcon->activeSelf());
    EXPECT_EQ(slot(0).rewardLabel->text, "x27");
    claimButton(0).Press();
    EXPECT_EQ(profile().player.playerExp, expBefore + 27);
    EXPECT_EQ(QuestsClaimed(), 1.0);
}

// Close ends the menu around the window (the world runs again at the game's time scale); Close2, a tab
// switch inside the menu, closes the window only.
TEST_F(QuestsClaimTest, CloseRestoresTheGameTimeScaleAndClose2LeavesIt) {
    LaunchWithCompletedQuest();
    TavrinGameManager::Instance()->globalTimescale = 0.8f;
    missions().ShowQuestWindow();
    EXPECT_EQ(engine_->time().scale, 0.0f);
    window().Close2();
    EXPECT_FALSE(window().isOpen());
    EXPECT_TRUE(window().activeQuests.empty());
    EXPECT_EQ(engine_->time().scale, 0.0f);
    EXPECT_TRUE(button().hasAlert);  // the completed quest still waits

    missions().ShowQuestWindow();
    window().Close();
    EXPECT_FLOAT_EQ(engine_->time().scale, 0.8f);
    EXPECT_FLOAT_EQ(window().fadeGroup->alpha, 0.0f);
}

}  // namespace
}  // namespace tavrin::test
