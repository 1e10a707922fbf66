// The death view on the armed hero's island, with the game's own view template: the death sequence shows
// it (and hides the currency display), its revive button asks the services for the rewarded video and
// only the video's reward brings the hero back where he fell; its home-port button loads the port scene
// cleanly when the scene is built, and otherwise refuses without touching the running game.
#include "engine/scene/instantiate.h"
#include "engine/scene/json_scene_loader.h"
#include "game/services/services_manager.h"
#include "tests/game/ui/canvas_fixture.h"

namespace tavrin::test {
namespace {

class ViewsDeathTest : public CanvasTest {
  protected:
    void SetUp() override {
        CanvasTest::SetUp();
        ServicesManager::SetRewardedVideoProvider({});
        const std::string death = ReadSourceText("assets/templates/ui/DeathView.json");
        ASSERT_FALSE(death.empty());
        WriteAsset("templates/ui/DeathView.json", death);
        BuildIslandWithCamera();
        AddHud();
        engine::Scene& scene = engine_->activeScene();
        scene.BeginBuild();
        engine::GameObject* currencies = scene.CreateObject("Currencies", hud_);
        currencies->AddComponent<engine::ui::RectTransform>();
        services_ = scene.CreateObject("ServicesManager")->AddComponent<ServicesManager>();
        services_->houseAdTemplate = "";
        deathObject_ = engine::Instantiate(scene, "ui/DeathView", {}, {}, nullptr);
        scene.EndBuild();
        ASSERT_NE(deathObject_, nullptr);
        deathView_ = deathObject_->GetComponent<engine::ui::CanvasGroup>();
        ASSERT_NE(deathView_, nullptr);
        revive_ = deathObject_->FindChild("Card/Revive")->GetComponent<engine::ui::Button>();
        home_ = deathObject_->FindChild("Card/HomePort")->GetComponent<engine::ui::Button>();
        ASSERT_NE(revive_, nullptr);
        ASSERT_NE(home_, nullptr);
        manager_->SetView(CanvasManager::kDeathView, deathView_);
        manager_->currencyUiParent = "Hud/Currencies";
        manager_->onDieReviveRvButton = engine::Ref<engine::ui::Button>(revive_);
        manager_->onDieHomePortButton = engine::Ref<engine::ui::Button>(home_);
        Run(0.6);
        ASSERT_NE(manager_->currencyCg.Get(), nullptr);
        ASSERT_FLOAT_EQ(view_->alpha, 1.0f);
    }
    void TearDown() override {
        ServicesManager::SetRewardedVideoProvider({});
        CanvasTest::TearDown();
    }

    // The hero dies as his health gives him up, and the death view has had time to fade in.
    PlayerController* Die() {
        PlayerController* hero = Hero();
        hero->transform().SetPosition({1.5f, 0.0f, 2.0f});
        TavrinGameManager::Instance()->OnPlayerDied();
        Run(0.6);
        return hero;
    }

    ServicesManager* services_ = nullptr;
    engine::GameObject* deathObject_ = nullptr;
    engine::ui::CanvasGroup* deathView_ = nullptr;
    engine::ui::Button* revive_ = nullptr;
    engine::ui::Button* home_ = nullptr;
};

TEST_F(ViewsDeathTest, DeathShowsTheDeathViewAndOnlyTheVideoRewardRevives) {
    // Hidden and not touchable in play: a press on the revive button does nothing.
    EXPECT_FLOAT_EQ(deathView_->alpha, 0.0f);
    std::vector<std::string> requests;
    RewardedVideoOutcome outcome = RewardedVideoOutcome::Skip;
    ServicesManager::SetRewardedVideoProvider([&](const std::string& id, const std::string& placement) {
        requests.push_back(id + " " + placement);
        return outcome;
    });
    services_->canShowAd = true;
    revive_->Press();
    EXPECT_TRUE(requests.empty());

    PlayerController* dead = Die();
    EXPECT_EQ(manager_->activeCg.Get(), deathView_);
    EXPECT_FLOAT_EQ(deathView_->alpha, 1.0f);
    EXPECT_TRUE(deathView_->interactable && deathView_->blocksRaycasts);
    EXPECT_FLOAT_EQ(view_->alpha, 0.0f);
    EXPECT_FALSE(view_->interactable);
    EXPECT_FLOAT_EQ(manager_->currencyCg->alpha, 0.0f);
    const engine::Vector3 fellAt = TavrinGameManager::Instance()->deathPos;

    // Within the pacing the request shows nothing; skipped or missing videos grant nothing.
    services_->canShowAd = false;
    revive_->Press();
    services_->canShowAd = true;
    outcome = RewardedVideoOutcome::Skip;
    revive_->Press();
    outcome = RewardedVideoOutcome::NotReady;
    revive_->Press();
    Run(0.3);
    EXPECT_EQ(requests, (std::vector<std::string>{"A RV_ResurrectPlayer", "A RV_ResurrectPlayer"}));
    EXPECT_EQ(Hero(), dead);
    EXPECT_TRUE(dead->IsDead());
    EXPECT_EQ(manager_->activeCg.Get(), deathView_);

    // Watched: the callback (at the end of the frame) brings a fresh hero where he fell.
    outcome = RewardedVideoOutcome::Reward;
    log_.Mark();
    revive_->Press();
    EXPECT_EQ(Hero(), dead) << "nothing happens before the reward arrives";
    engine_->RunFrames(2);
    PlayerController* risen = Hero();
    ASSERT_NE(risen, nullptr);
    EXPECT_NE(risen, dead);
    EXPECT_FALSE(risen->IsDead());
    EXPECT_NEAR((risen->transform().position() - fellAt).Magnitude(), 0.0f, 0.01f);
    EXPECT_TRUE(log_.Contains(TavrinGameManager::kResurrectLog));
    EXPECT_EQ(manager_->activeCg.Get(), view_);
    Run(0.6);
    EXPECT_FLOAT_EQ(view_->alpha, 1.0f);
    EXPECT_TRUE(view_->interactable);
    EXPECT_FLOAT_EQ(deathView_->alpha, 0.0f);
    EXPECT_FALSE(deathView_->blocksRaycasts);
    EXPECT_FLOAT_EQ(manager_->currencyCg->alpha, 1.0f);

    // The hidden death view takes no second tap, and a stray second reward raises nobody twice.
    revive_->Press();
    EXPECT_EQ(requests.size(), 3u);
    TavrinGameManager::Instance()->ResurrectPlayer();
    engine_->RunFrames(2);
    EXPECT_EQ(Hero(), risen);

    // A second death shows the view again and the same button revives again.
    Run(0.5);
    Die();
    EXPECT_TRUE(risen->IsDead());
    EXPECT_EQ(manager_->activeCg.Get(), deathView_);
    EXPECT_FLOAT_EQ(deathView_->alpha, 1.0f);
    revive_->Press();
    engine_->RunFrames(2);
    ASSERT_NE(Hero(), nullptr);
    EXPECT_NE(Hero(), risen);
    EXPECT_FALSE(Hero()->IsDead());
    EXPECT_EQ(requests.size(), 4u);
}

TEST_F(ViewsDeathTest, TheWiringIsIdempotent) {
    int requests = 0;
    ServicesManager::SetRewardedVideoProvider([&](const std::string&, const std::string&) {
        ++requests;
        return RewardedVideoOutcome::Skip;
    });
    services_->canShowAd = true;
    manager_->Initialisation();
    manager_->Initialisation();
    Die();
    revive_->Press();
    EXPECT_EQ(requests, 1);
}

TEST_F(ViewsDeathTest, HomePortRefusesAnUnbuiltSceneAndLoadsABuiltOneCleanly) {
    WriteAsset("scenes/build.json", R"({ "scenes": ["HcGame_LVL1"] })");
    Die();
    // A real-time tween of the running game: a refused load leaves it alone.
    bool ran = false;
    engine_->tweens().DelayedCall(0.5f, [&] { ran = true; });
    log_.Mark();
    home_->Press();
    engine_->RunFrames(2);
    EXPECT_TRUE(log_.Contains("the scene \"HcGame_Port\" is not built yet"));
    EXPECT_FALSE(log_.Contains("Loading scene"));
    EXPECT_EQ(engine_->activeScene().name(), scene_.manager->scene().name());
    EXPECT_EQ(manager_->activeCg.Get(), deathView_);
    Run(0.6);
    EXPECT_TRUE(ran);

    // With the port in the build list the game manager loads it cleanly (tweens killed).
    WriteAsset("scenes/HcGame_Port.json", R"({ "name": "HcGame_Port", "objects": [ { "name": "Quay" } ] })");
    WriteAsset("scenes/build.json", R"({ "scenes": ["HcGame_Port"] })");
    if (auto* loader = dynamic_cast<engine::JsonSceneLoader*>(engine_->sceneLoader())) loader->ClearCache();
    ran = false;
    engine_->tweens().DelayedCall(0.5f, [&] { ran = true; });
    log_.Mark();
    home_->Press();
    EXPECT_TRUE(log_.Contains("<color=yellow> Loading scene: HcGame_Port </color>"));
    engine_->RunFrames(2);
    EXPECT_EQ(engine_->activeScene().name(), "HcGame_Port");
    EXPECT_NE(engine_->activeScene().Find("Quay"), nullptr);
    Run(0.6);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tavrin::test
