// The services object on a real headless engine: rewarded-video requests (unit rotation, pacing, the
// reward only through the callback, the house-ad overlay and its countdown), its survival across scene
// loads, and the analytics records the operations send.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/core/tavrin_game_manager.h"
#include "game/progression/player_profile.h"
#include "game/services/house_ad.h"
#include "game/services/services_manager.h"
#include "tests/game/progression/profile_fixture.h"
#include "tests/game/support/game_scene_fixture.h"

namespace tavrin::test {
namespace {

// Each test builds its services object in code on an engine with no launched scene. The base
// clears the rewarded-video provider, so a test that sets none gets the house-ad overlay, and one
// that sets a provider decides the outcome itself.
class ServicesTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        RecordAnalytics();
        engine_ = std::make_unique<engine::Engine>();
        loader_ = std::make_shared<FunctionSceneLoader>();
        // The second scene brings a services object of its own, so loading it puts a copy beside
        // the one that was kept.
        loader_->scenes["Other"] = [this](engine::Scene& scene) { AddServices(scene, {}); };
        engine_->SetSceneLoader(loader_);
    }

    // A services object with rewarded units of these ids, created inside a build batch of `scene`.
    static ServicesManager* AddServices(engine::Scene& scene, const std::vector<std::string>& units,
                                        bool batch = false) {
        // With `batch` true the caller already has a build batch open. This helper then neither
        // opens nor closes one, so the services object comes up together with the caller's other
        // objects.
        if (!batch) scene.BeginBuild();
        auto* services = scene.CreateObject("ServicesManager")->AddComponent<ServicesManager>();
        for (const std::string& id : units) services->rewardedUnits.push_back({"P_" + id, id, ""});
        if (!batch) scene.EndBuild();
        return services;
    }
    // The scene owns the object, so the reference holds only until the object is destroyed. The
    // one frame lets it start before the test uses it.
    ServicesManager& Make(const std::vector<std::string>& units = {"u1"}) {
        ServicesManager* s = AddServices(engine_->activeScene(), units);
        engine_->RunFrames(1);
        return *s;
    }
    // Requests a video whose callback counts into `calls`.
    static void Request(ServicesManager& s, int& calls, const std::string& placement = "RV_Test") {
        // The counter is captured by reference and may be raised frames later, so it has to
        // outlive any video still running. "A" is the name that turns up in the "AD A NOT READY"
        // log line.
        s.ShowRewardedVideo([&calls] { ++calls; }, "A", placement);
    }
    std::shared_ptr<FunctionSceneLoader> loader_;
};

TEST_F(ServicesTest, RequestsRotateThroughTheRewardedUnits) {
    ServicesManager& s = Make({"u1", "u2", "u3"});
    // Setting the flag by hand skips the pacing wait, which has its own test below.
    s.canShowAd = true;
    ServicesManager::SetRewardedVideoProvider(
        [](const std::string&, const std::string&) { return RewardedVideoOutcome::Reward; });
    int calls = 0;
    // Five requests over three units pass the end of the list once: after u3 the index returns to
    // 0 and u1 is used again. Each log line names the unit used and the index already moved on to
    // the next.
    for (int i = 0; i < 5; ++i) Request(s, calls);
    const std::vector<std::string> expected = {"u1, activeRvIndex = 1", "u2, activeRvIndex = 2",
                                               "u3, activeRvIndex = 0", "u1, activeRvIndex = 1",
                                               "u2, activeRvIndex = 2"};
    std::vector<std::string> seen;
    for (const auto& line : log_.Lines()) {
        const std::string prefix = "ServicesManager:ShowRewardedVideo = ";
        if (line.rfind(prefix, 0) == 0) seen.push_back(line.substr(prefix.size()));
    }
    EXPECT_EQ(seen, expected);

    // With no units configured a request still works (no unit id to name). A second services object
    // removes itself while the first is kept, so the first goes before the bare one is made.
    s.scene().Destroy(&s.gameObject());
    engine_->RunFrames(1);
    ServicesManager& bare = Make({});
    bare.canShowAd = true;
    Request(bare, calls);
    engine_->RunFrames(1);
    // `calls` is shared with the five requests above, whose reward may have been counted in the
    // meantime, so only a lower bound can be stated.
    EXPECT_GE(calls, 1);
}

TEST_F(ServicesTest, AnUnforcedRequestWaitsForAMinuteOfRealTimeAndTheRewardComesAtTheEndOfTheFrame) {
    ServicesManager& s = Make();
    int asked = 0;
    ServicesManager::SetRewardedVideoProvider([&](const std::string&, const std::string&) {
        ++asked;
        return RewardedVideoOutcome::Reward;
    });
    // The pacing counts unscaled time: a paused game does not hold it back.
    engine_->time().scale = 0.0f;
    // Half the wait only, so the request that follows comes too early and must not even reach the
    // provider.
    engine_->RunFor(30.0);
    int calls = 0;
    Request(s, calls, "RV_Mission");
    engine_->RunFrames(2);
    EXPECT_FALSE(s.canShowAd);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(calls, 0);

    // Together with the first 30 seconds this makes 60.5, just past the minute.
    engine_->RunFor(30.5);
    EXPECT_TRUE(s.canShowAd);
    // The counter stops at the interval and does not run on with the extra time.
    EXPECT_FLOAT_EQ(s.currentIntervalTime, s.minAdInterval);
    Request(s, calls, "RV_Mission");
    // One question, not two: the early request was dropped, not kept until the wait was over. The
    // provider is asked inside the request, and only the callback is put off.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(calls, 0);  // not inside the request: at the end of the frame
    engine_->RunFrames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Count("Analytics ad show rewarded MaxMediation RV_Mission"), 1);
    EXPECT_EQ(Count("Analytics ad reward-received rewarded ApplovinMax u1"), 1);

    s.ResetAdCounters();
    EXPECT_FALSE(s.canShowAd);
    EXPECT_EQ(s.currentIntervalTime, 0.0f);
}

TEST_F(ServicesTest, OnlyAWatchedVideoCallsBackAndOnlyOnce) {
    struct Case {
        RewardedVideoOutcome outcome;
        int calls;
        const char* log;
    };
    // Each outcome gets a services object of its own, and the recorded events are cleared, so the
    // counts below belong to one outcome.
    for (const Case& c :
         {Case{RewardedVideoOutcome::Reward, 1, "VIDEO AD COMPLETED. Giving reward."},
          Case{RewardedVideoOutcome::Skip, 0, "closed before the end; no reward"},
          Case{RewardedVideoOutcome::NotReady, 0, "ServicesManager:ShowRewardedVideo: AD A NOT READY"}}) {
        SCOPED_TRACE(c.log);
        ServicesManager& s = Make();
        s.canShowAd = true;
        ServicesManager::SetRewardedVideoProvider(
            [&](const std::string&, const std::string&) { return c.outcome; });
        events_.clear();
        log_.Mark();
        int calls = 0;
        Request(s, calls);
        engine_->RunFrames(1);
        EXPECT_EQ(calls, c.calls);
        EXPECT_TRUE(log_.Contains(c.log));
        EXPECT_EQ(Count("Analytics ad failed-show rewarded MaxMediation RV_Test"),
                  c.outcome == RewardedVideoOutcome::NotReady ? 1 : 0);
        // A video that starts sends two records, one ending in the area and one in the player
        // level, and the prefix matches both. A skipped video did start, so it counts 2 as well.
        EXPECT_EQ(Count("Analytics design RV_Initiated:RV_Test:"),
                  c.outcome == RewardedVideoOutcome::NotReady ? 0 : 2);
        // A completion with no new request pays nothing more.
        s.GiveRewardEditor();
        engine_->RunFrames(1);
        EXPECT_EQ(calls, c.calls);
        // The old object has to be gone before the next pass calls Make, because a second services
        // object removes itself and the test would hold a reference to it.
        engine_->activeScene().Destroy(&s.gameObject());
        engine_->RunFrames(1);
    }
}

TEST_F(ServicesTest, TheHouseAdCountsDownInRealTimeAndRewardsUnlessClosed) {
    ServicesManager& s = Make();
    s.canShowAd = true;
    engine_->time().scale = 0.0f;  // a modal paused the game
    int calls = 0;
    Request(s, calls, "RV_LevelUp");
    // The overlay exists as soon as the request returns. The frame after it is for the countdown
    // text.
    HouseAd* ad = s.activeHouseAd();
    ASSERT_NE(ad, nullptr);
    engine_->RunFrames(1);
    EXPECT_EQ(ad->countdownText->text, "Reward in 3...");
    EXPECT_EQ(ad->placementText->text, "RV_LevelUp");
    engine_->RunFor(1.0);
    EXPECT_EQ(ad->countdownText->text, "Reward in 2...");
    EXPECT_EQ(calls, 0);
    // With the second already run this makes 3.1, just past the three-second countdown.
    engine_->RunFor(2.1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.activeHouseAd(), nullptr);
    // The overlay must leave the scene too, not just be forgotten by the services object.
    EXPECT_EQ(engine_->FindObjectsOfType<HouseAd>().size(), 0u);

    // Closed early: no reward, now or later.
    Request(s, calls, "RV_LevelUp");
    ASSERT_NE(s.activeHouseAd(), nullptr);
    engine_->RunFor(1.0);
    s.activeHouseAd()->closeButton->OnPointerClick();
    // Longer than a full countdown, so a reward that was merely late would show up. The 1 expected
    // below is still the one from the first video.
    engine_->RunFor(4.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.activeHouseAd(), nullptr);

    // One video at a time: a second request while it shows takes over the reward.
    int first = 0;
    int second = 0;
    Request(s, first);
    Request(s, second);
    EXPECT_EQ(engine_->FindObjectsOfType<HouseAd>().size(), 1u);
    // Long enough for a full countdown even when counted from the second request. The first
    // caller's callback is replaced and never runs.
    engine_->RunFor(3.5);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(ServicesTest, TheFirstServicesObjectSurvivesSceneLoadsAndLaterCopiesGo) {
    ServicesManager& kept = Make();
    kept.canShowAd = true;
    ASSERT_EQ(ServicesManager::Instance(), &kept);
    ASSERT_TRUE(engine_->LoadSceneNow("Other"));
    // These frames give the copy from the new scene time to remove itself.
    engine_->RunFrames(2);
    EXPECT_EQ(ServicesManager::Instance(), &kept);
    EXPECT_EQ(engine_->FindObjectsOfType<ServicesManager>().size(), 1u);
    // A new services object starts with this flag false, so true shows that the kept object's
    // state came through the load.
    EXPECT_TRUE(kept.canShowAd);
    // Its house-ad works in the new scene too.
    int calls = 0;
    Request(kept, calls);
    engine_->RunFor(3.5);
    EXPECT_EQ(calls, 1);
}

TEST_F(ServicesTest, AnalyticsOperationsSendTheirRecords) {
    engine::Scene& scene = engine_->activeScene();
    scene.BeginBuild();
    // The game manager and the profile are built in the same batch because the records draw on
    // them: the level-finish call names no area or time, yet reports Area2 and 93.
    auto* gm = scene.CreateObject("GameManager")->AddComponent<TavrinGameManager>();
    gm->activeArea = Area::Area2;
    scene.CreateObject("PlayerProfile")->AddComponent<PlayerProfile>();
    ServicesManager* s = AddServices(scene, {"u1"}, /*batch=*/true);
    scene.EndBuild();
    engine_->RunFrames(1);
    // The fraction shows that seconds are cut, not rounded: 93.6 is sent as 93, and 12.9 in the
    // second case as 12.
    PlayerProfile::Instance()->RaiseStatistic("stat_Area2_timeSpent", 93.6);
    // Drops whatever was recorded during start-up.
    events_.clear();

    struct Case {
        std::function<void()> call;
        std::vector<std::string> sent;
    };
    // `sent` is the full list in order, so an extra record fails a case as surely as a missing
    // one, and an empty list means the call sends nothing. LogKillEvent takes the experience first
    // and the cash second but sends the cash record first. The level-up calls add an attribution
    // record to the resource one.
    const std::vector<Case> cases = {
        {[&] { s->LogLevelFinishEvent(false, true); },
         {"Analytics progression fail Area2 LevelProgression 93"}},
        {[&] { s->ProgressEvent(AnalyticsEvent::Status::Complete, "Area3", 12.9); },
         {"Analytics progression complete Area3 LevelProgression 12", "Attribution Area3 = COMPLETED"}},
        {[&] { s->LogNonUniqueLevelStartEventCount(Area::Port); }, {"Analytics design AreaAttempt:Port = 1"}},
        {[&] { s->LogRvInitiatedDesignEvent("LevelUp", "Area2", 4); }, {}},
        {[&] { s->LogLevelUpEvent(540, "LevelUp", "RV"); },
         {"Analytics resource source Cash 540 RV LevelUp", "Attribution LevelUp = COMPLETED"}},
        {[&] { s->LogLevelUpGemsEvent(6, "LevelUp", "RV"); },
         {"Analytics resource source Gem 6 RV LevelUp", "Attribution LevelUp = COMPLETED"}},
        {[&] { s->LogKillEvent(14, 8, "HumanoidKill"); },
         {"Analytics resource source Cash 8 Looting HumanoidKill",
          "Analytics resource source Xp 14 Looting HumanoidKill"}},
        {[&] { s->LogShopSinkUpgrade(250, "HumanoidUpgradeDamage"); },
         {"Analytics resource sink Cash 250 Shop HumanoidUpgradeDamage"}},
        {[&] { s->LogSkinShopSinkUpgrade(30, "ShipSkin", "Gem"); },
         {"Analytics resource sink Gem 30 Skins ShipSkin"}},
        {[&] { s->LogMissionRvClaim("Xp", 80, "Mission"); }, {"Analytics resource source Xp 80 RV Mission"}},
        {[&] { s->LogRvInitiatedDesignEventOnRvStartSuccess("RV_Ally", "Area2", 7); },
         {"Analytics design RV_Initiated:RV_Ally:Area2", "Analytics design RV_Initiated:RV_Ally:Level_7"}},
        {[&] { s->LogPlayerLevelDesignEvent("Area2", 5); },
         {"Analytics design PlayerLevel:Level_5:Area2 = 0"}},
        {[&] { s->SendAttributionEvent("Level_3_reached", "3"); }, {"Attribution Level_3_reached = 3"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Without this, each case would also see the records of the cases before it.
        events_.clear();
        cases[i].call();
        EXPECT_EQ(events_, cases[i].sent) << "case " << i;
    }
    EXPECT_EQ(s->GetAnalyticsRemoteConfigs(), "");
}

}  // namespace
}  // namespace tavrin::test
