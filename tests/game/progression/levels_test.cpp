// Experience, level-ups and the level-up panel on a real scene: the hero, the bar, the panel, the
// services object, the real level table and a real store.
#include <string>
#include <vector>

#include "engine/core/tween.h"
#include "game/ui/canvas_manager.h"
#include "tests/game/progression/levels_fixture.h"

namespace tavrin::test {
namespace {

// Puts the profile at `level` with `exp` experience, as a saved profile of a player there would be.
void PlaceAt(PlayerProfile& p, int32_t level, int32_t exp) {
    p.player.playerLevel = level;
    p.player.playerExp = exp;
    p.UpdateCurrentLevel();
    p.SavePlayerProfile();
}

TEST_F(LevelsTest, CrossingTheThresholdLevelsUpAndTheBarMovesOnToTheNextLevel) {
    Launch();
    ASSERT_NE(PlayerProfile::Instance(), nullptr);
    ASSERT_NE(XPCanvas::Instance(), nullptr);
    ASSERT_NE(TavrinGameManager::Instance()->pcBase.Get(), nullptr);
    EXPECT_EQ(Text(xp().expText), "0/100");
    EXPECT_EQ(Text(xp().levelText), "1");
    EXPECT_FALSE(xp().openLevelUpUiButton->gameObject().activeSelf());

    // Level 4 spans 360 .. 520 in the table.
    PlaceAt(profile(), 4, 500);
    profile().AddExp(30);
    EXPECT_EQ(profile().player.playerExp, 530);
    EXPECT_EQ(profile().player.playerLevel, 4);  // 0.01 s later
    RunReal(0.6);                                // the level-up and the bar's 0.5 s tween
    EXPECT_EQ(profile().player.playerLevel, 5);
    EXPECT_EQ(Text(xp().expText), "10/190");
    EXPECT_EQ(Text(xp().levelText), "5");
    EXPECT_FLOAT_EQ(xp().xpSlider->minValue, 520.0f);
    EXPECT_FLOAT_EQ(xp().xpSlider->maxValue, 710.0f);
    EXPECT_FLOAT_EQ(xp().xpSlider->value(), 530.0f);

    // The reward for level 5 waits: recorded in the saved profile, offered on the heads-up button.
    EXPECT_EQ(RewardValue(5), "0");
    EXPECT_TRUE(prefs_->GetString("playerProfile").find("level_up_reward_5_collected") != std::string::npos);
    EXPECT_TRUE(xp().thereIsLevelUpRewardToBeRedeemed);
    EXPECT_TRUE(xp().levelUpHappened);
    EXPECT_EQ(xp().adLevelUpKey, "level_up_reward_5_collected");
    EXPECT_TRUE(xp().openLevelUpUiButton->gameObject().activeSelf());
    EXPECT_EQ(Count("Analytics design PlayerLevel:Level_5:"), 1);
}

TEST_F(LevelsTest, TheGameManagerFadesTheBar) {
    Launch();
    ASSERT_TRUE(TavrinGameManager::Hooks().fadeExperienceBar);
    TavrinGameManager::Hooks().fadeExperienceBar(0.0f, 0.2f);
    RunReal(0.3);
    EXPECT_FLOAT_EQ(xp().xpSliderCg->alpha, 0.0f);
    TavrinGameManager::Hooks().fadeExperienceBar(1.0f, 0.2f);
    RunReal(0.3);
    EXPECT_FLOAT_EQ(xp().xpSliderCg->alpha, 1.0f);
}

TEST_F(LevelsTest, TheGuardHoldsThreeSecondsEvenWhenItsClearingTimerIsLost) {
    Launch();
    PlaceAt(profile(), 2, 219);
    GainExp(1);
    EXPECT_EQ(profile().player.playerLevel, 3);
    // A second crossing inside the guard does not level up, nor play the level-up rise.
    xp().levelUpHappened = false;
    GainExp(profile().currentLevel->maxExp - profile().player.playerExp);
    EXPECT_EQ(profile().player.playerLevel, 3);
    EXPECT_FALSE(xp().levelUpHappened);

    // Every timer of the profile is gone (as if a scene start had cancelled it): the guard still ends
    // 3 s after the level-up, and the waiting experience levels up on the next AddExp.
    profile().CancelInvoke();
    RunReal(3.1);
    EXPECT_TRUE(profile().levelUpGuard);
    GainExp(0);
    EXPECT_EQ(profile().player.playerLevel, 4);
}

TEST_F(LevelsTest, ThePanelPausesShowsTheRewardAndPaysItOnce) {
    Launch();
    PlaceAt(profile(), 5, 709);
    GainExp(1);
    ASSERT_EQ(profile().player.playerLevel, 6);
    const int32_t cash = Cash();
    const int32_t gems = Gems();

    xp().openLevelUpUiButton->OnPointerClick();
    EXPECT_TRUE(xp().isPanelOpen);
    EXPECT_EQ(Scale(), 0.0f);
    RunReal(0.6);
    EXPECT_FLOAT_EQ(xp().levelUpCanvasGroup->alpha, 1.0f);  // the fade runs in real time
    EXPECT_TRUE(xp().levelUpCanvasGroup->blocksRaycasts);
    EXPECT_TRUE(xp().confettiExplosion->activeSelf());
    EXPECT_FALSE(xp().openLevelUpUiButton->gameObject().activeSelf());
    // Level 5 -> 6 as the table gives them; the level-5 row pays 180 coins.
    EXPECT_EQ(Text(xp().levelValueText), "6");
    EXPECT_EQ(Text(xp().previousLevelValueText), "5");
    EXPECT_EQ(Text(xp().healthValueText), "145");
    EXPECT_EQ(Text(xp().previousHealthValueText), "135");
    EXPECT_EQ(Text(xp().powerValueText), "14");
    EXPECT_EQ(Text(xp().previousPowerValueText), "13.1");
    EXPECT_EQ(Text(xp().coinsAmountText), "180");
    EXPECT_EQ(Text(xp().coinsAmountRVText), "540");

    xp().closeButton->OnPointerClick();
    EXPECT_EQ(Cash(), cash + 180);
    EXPECT_EQ(Gems(), gems + 2);
    EXPECT_EQ(RewardValue(6), "1");
    EXPECT_FALSE(xp().isPanelOpen);
    EXPECT_EQ(Scale(), 1.0f);
    EXPECT_EQ(Count("Analytics resource source Cash 180 Looting LevelUp"), 1);
    EXPECT_EQ(Count("Analytics resource source Gem 2 Looting LevelUp"), 1);
    EXPECT_EQ(Count("Attribution LevelUp = COMPLETED"), 2);
    EXPECT_EQ(Count("Attribution Level_6_reached = 6"), 1);

    // A second tap, the handlers called again, or the heads-up button: nothing more is paid.
    xp().closeButton->OnPointerClick();
    xp().OnCloseLevelUpPanelButtonClicked();
    xp().OnRvFinished();
    EXPECT_FALSE(xp().GiveCoinsReward(false));
    xp().LevelUpPanel();
    EXPECT_FALSE(xp().isPanelOpen);
    RunReal(0.6);
    EXPECT_EQ(Cash(), cash + 180);
    EXPECT_EQ(Gems(), gems + 2);
    EXPECT_EQ(Scale(), 1.0f);
    EXPECT_FLOAT_EQ(xp().levelUpCanvasGroup->alpha, 0.0f);
    EXPECT_FALSE(xp().thereIsLevelUpRewardToBeRedeemed);

    // After a restart the collected reward is not offered again.
    Launch();
    EXPECT_FALSE(xp().thereIsLevelUpRewardToBeRedeemed);
    EXPECT_FALSE(xp().openLevelUpUiButton->gameObject().activeSelf());
}

TEST_F(LevelsTest, SeveralPendingRewardsArePaidOldestFirstEachFromItsOwnRow) {
    Launch();
    PlaceAt(profile(), 3, 0);
    experience::RecordLevelUpReward(profile(), 2, false);
    experience::RecordLevelUpReward(profile(), 3, false);
    xp().CheckForLevelUps();
    ASSERT_EQ(xp().adLevelUpKey, "level_up_reward_2_collected");
    const int32_t cash = Cash();

    // The panel shows level 2, and the reward paid is the one shown (the level-1 row's 100), not that
    // of the current level's previous row (120).
    xp().LevelUpPanel();
    EXPECT_EQ(Text(xp().levelValueText), "2");
    EXPECT_EQ(Text(xp().coinsAmountText), "100");
    xp().OnCloseLevelUpPanelButtonClicked();
    EXPECT_EQ(Cash(), cash + 100);
    EXPECT_EQ(RewardValue(2), "1");
    EXPECT_EQ(RewardValue(3), "0");

    // 0.02 s later the next one is offered.
    RunReal(0.1);
    EXPECT_EQ(xp().adLevelUpKey, "level_up_reward_3_collected");
    EXPECT_TRUE(xp().openLevelUpUiButton->gameObject().activeSelf());
    xp().LevelUpPanel();
    EXPECT_EQ(Text(xp().coinsAmountText), "120");
    xp().OnCloseLevelUpPanelButtonClicked();
    EXPECT_EQ(Cash(), cash + 220);
    EXPECT_EQ(RewardValue(3), "1");
}

TEST_F(LevelsTest, ThePanelOpensOnlyForARewardThatWaitsAndPaysNothingWithoutItsRows) {
    Launch();
    const int32_t cash = Cash();
    // Nothing waits: the panel stays shut and the game runs on.
    xp().LevelUpPanel();
    EXPECT_FALSE(xp().isPanelOpen);
    EXPECT_EQ(Scale(), 1.0f);
    EXPECT_FALSE(xp().GiveCoinsReward(true));

    // A reward for level 0 has no row below it: shown, paid with nothing, and then not offered again.
    experience::RecordLevelUpReward(profile(), 0, false);
    xp().CheckForLevelUps();
    xp().LevelUpPanel();
    ASSERT_TRUE(xp().isPanelOpen);
    EXPECT_EQ(Text(xp().coinsAmountText), "0");
    xp().OnCloseLevelUpPanelButtonClicked();
    EXPECT_EQ(Cash(), cash);
    EXPECT_EQ(RewardValue(0), "1");
    EXPECT_EQ(Scale(), 1.0f);
    RunReal(0.1);
    EXPECT_FALSE(xp().thereIsLevelUpRewardToBeRedeemed);
}

TEST_F(LevelsTest, ClosingRestoresTheGameSpeedOrTheMenusStandstill) {
    struct Case {
        bool menuOpen;
        float globalTimescale;
        float expected;
    };
    for (const Case& c : {Case{false, 1.0f, 1.0f}, Case{false, 0.5f, 0.5f}, Case{true, 1.0f, 1e-7f}}) {
        SCOPED_TRACE(c.menuOpen ? "menu open" : "menu closed");
        LaunchFresh(
            SceneText(R"({ "name": "Menu", "components": [ { "type": "RectTransform" }, { "type": "Canvas" },
            { "type": "CanvasManager" } ] },)"));
        ASSERT_NE(CanvasManager::Instance(), nullptr);
        TavrinGameManager::Instance()->globalTimescale = c.globalTimescale;
        CanvasManager::Instance()->isUnifiedMenuOpen = c.menuOpen;
        experience::RecordLevelUpReward(profile(), 2, false);
        xp().CheckForLevelUps();
        xp().LevelUpPanel();
        EXPECT_EQ(Scale(), 0.0f);
        xp().OnCloseLevelUpPanelButtonClicked();
        EXPECT_FLOAT_EQ(Scale(), c.expected);
    }
}

TEST_F(LevelsTest, TheVideoTriplesTheRewardOnlyWhenItIsWatched) {
    struct Case {
        RewardedVideoOutcome outcome;
        bool paid;
    };
    for (const Case& c : {Case{RewardedVideoOutcome::Reward, true}, Case{RewardedVideoOutcome::Skip, false},
                          Case{RewardedVideoOutcome::NotReady, false}}) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        LaunchFresh();
        std::vector<std::string> requests;
        ServicesManager::SetRewardedVideoProvider([&](const std::string& id, const std::string& placement) {
            requests.push_back(id + " " + placement);
            return c.outcome;
        });
        PlaceAt(profile(), 5, 709);
        GainExp(1);
        xp().LevelUpPanel();
        const int32_t cash = Cash();
        const int32_t gems = Gems();
        xp().rvLevelUpButton->OnPointerClick();
        RunReal(0.1);  // the callback comes at the end of the frame
        EXPECT_EQ(requests, std::vector<std::string>{"B RV_LevelUp"});
        EXPECT_TRUE(services().canShowAd);  // the level-up offer is never held back by the pacing
        EXPECT_EQ(Cash(), cash + (c.paid ? 540 : 0));
        EXPECT_EQ(Gems(), gems + (c.paid ? 6 : 0));
        EXPECT_EQ(xp().isPanelOpen, !c.paid);
        EXPECT_EQ(RewardValue(6), c.paid ? "1" : "0");
        EXPECT_EQ(Count("Analytics resource source Cash 540 RV LevelUp"), c.paid ? 1 : 0);
        EXPECT_EQ(Scale(), c.paid ? 1.0f : 0.0f);
    }
}

TEST_F(LevelsTest, AVideoThatEndsAfterThePanelClosedPaysNothing) {
    Launch();
    PlaceAt(profile(), 5, 709);
    GainExp(1);
    xp().LevelUpPanel();
    const int32_t cash = Cash();
    // The house-ad counts down while the panel is (in code) closed plainly under it.
    xp().rvLevelUpButton->OnPointerClick();
    ASSERT_NE(services().activeHouseAd(), nullptr);
    xp().OnCloseLevelUpPanelButtonClicked();
    EXPECT_EQ(Cash(), cash + 180);
    RunReal(3.5);
    EXPECT_EQ(services().activeHouseAd(), nullptr);
    EXPECT_TRUE(log_.Contains("ServicesManager:OnRvComplete"));
    EXPECT_EQ(Cash(), cash + 180);
    EXPECT_EQ(RewardValue(6), "1");
}

TEST_F(LevelsTest, APanelLeftOpenByARestartOffersItsRewardAgain) {
    Launch();
    PlaceAt(profile(), 1, 99);
    GainExp(1);
    xp().LevelUpPanel();
    ASSERT_TRUE(xp().isPanelOpen);
    const int32_t cash = Cash();

    Launch();
    EXPECT_EQ(profile().player.playerLevel, 2);
    EXPECT_FALSE(xp().isPanelOpen);
    EXPECT_EQ(Scale(), 1.0f);
    EXPECT_TRUE(xp().thereIsLevelUpRewardToBeRedeemed);
    xp().openLevelUpUiButton->OnPointerClick();
    xp().closeButton->OnPointerClick();
    EXPECT_EQ(Cash(), cash + 100);
}

TEST_F(LevelsTest, TheLastLevelsShowMaxAndTheLevel20RewardIsOffered) {
    Launch();
    // Reaching level 20 records its reward, and it is offered (the levels 0 .. 20 are looked at).
    PlaceAt(profile(), 19, 11029);
    GainExp(1);
    RunReal(0.6);
    ASSERT_EQ(profile().player.playerLevel, 20);
    EXPECT_EQ(Text(xp().expText), "MAX LEVEL");
    EXPECT_EQ(Text(xp().levelText), "20");
    EXPECT_FLOAT_EQ(xp().xpSlider->value(), xp().xpSlider->maxValue);
    EXPECT_EQ(xp().adLevelUpKey, "level_up_reward_20_collected");
    const int32_t cash = Cash();
    xp().LevelUpPanel();
    xp().OnCloseLevelUpPanelButtonClicked();
    EXPECT_EQ(Cash(), cash + 1450);  // the level-19 row

    // A reward recorded above the display's levels is kept but never offered.
    experience::RecordLevelUpReward(profile(), 21, false);
    RunReal(0.1);
    EXPECT_FALSE(xp().thereIsLevelUpRewardToBeRedeemed);

    // A table that ends below 20: at its last level the bar shows "MAX LEVEL" and no experience is added.
    profile().levelData.resize(5);
    PlaceAt(profile(), 5, 600);
    GainExp(50);
    RunReal(0.6);
    EXPECT_EQ(profile().player.playerExp, 600);
    EXPECT_EQ(Text(xp().expText), "MAX LEVEL");
    EXPECT_EQ(Text(xp().levelText), "5");
}

TEST_F(LevelsTest, AProfileWithoutARowForItsLevelNeitherLevelsUpNorBreaksTheBar) {
    Launch();
    // Level 0 has no row while level 1 does: experience is added, nothing levels up, the bar is left.
    profile().player.playerLevel = 0;
    profile().UpdateCurrentLevel();
    ASSERT_FALSE(profile().currentLevel);
    const std::string before = Text(xp().expText);
    GainExp(500);
    RunReal(0.6);
    EXPECT_EQ(profile().player.playerExp, 500);
    EXPECT_EQ(profile().player.playerLevel, 0);
    EXPECT_EQ(Text(xp().expText), before);
}

TEST_F(LevelsTest, RewardKeysAndAmounts) {
    struct KeyCase {
        std::string key;
        std::optional<int32_t> level;
    };
    for (const KeyCase& c : std::vector<KeyCase>{{"level_up_reward_7_collected", 7},
                                                 {"level_up_reward_20_collected", 20},
                                                 {"x12y34", 12},
                                                 {"no digits", std::nullopt},
                                                 {"level_up_reward_99999999999_collected", std::nullopt}}) {
        EXPECT_EQ(experience::LevelFromRewardKey(c.key), c.level) << c.key;
    }
    EXPECT_EQ(experience::LevelUpRewardKey(6), "level_up_reward_6_collected");

    Launch();
    const auto plain = experience::RewardForLevel(profile(), 6, false);
    const auto rv = experience::RewardForLevel(profile(), 6, true);
    ASSERT_TRUE(plain && rv);
    EXPECT_EQ(plain->cash, 180);
    EXPECT_EQ(plain->gems, 2);
    EXPECT_EQ(rv->cash, 540);
    EXPECT_EQ(rv->gems, 6);
    EXPECT_FALSE(experience::RewardForLevel(profile(), 1, false));  // no level-0 row

    // A collected reward is never reopened by a later pending record.
    experience::RecordLevelUpReward(profile(), 4, true);
    experience::RecordLevelUpReward(profile(), 4, false);
    EXPECT_EQ(RewardValue(4), "1");
    EXPECT_EQ(experience::FindPendingLevelUpReward(profile()), nullptr);
}

}  // namespace
}  // namespace tavrin::test
