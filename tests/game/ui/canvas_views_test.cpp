// The canvas manager's views and weapon buttons on the armed hero's island: the gameplay view fades in
// at start, a view switch cross-fades in real time (also while paused) and hands over touches, the
// player's control and the missions' panel; the manager's weapon buttons get their Init and clickable
// state per scene kind.
#include "game/progression/mission_manager.h"
#include "tests/game/ui/canvas_fixture.h"

namespace tavrin::test {
namespace {

class CanvasViewsTest : public CanvasTest {
  protected:
    void SetUp() override {
        CanvasTest::SetUp();
        BuildIslandWithCamera();
        AddHud();
        // A second full-screen view (as the death view will be), listed after the gameplay view.
        engine::GameObject* other = engine_->activeScene().CreateObject("DeathView");
        other->AddComponent<engine::ui::RectTransform>();
        other->AddComponent<engine::ui::Canvas>()->sortingOrder = 10;
        death_ = other->AddComponent<engine::ui::CanvasGroup>();
        manager_->allViewsCG.emplace_back(death_);
    }
    static bool Touchable(const engine::ui::CanvasGroup& group) {
        return group.interactable && group.blocksRaycasts;
    }
    engine::ui::CanvasGroup* death_ = nullptr;
};

TEST_F(CanvasViewsTest, AtStartEveryViewIsHiddenAndTheGameplayViewFadesIn) {
    log_.Mark();
    engine_->RunFrames(1);
    EXPECT_TRUE(log_.Contains("Switch to view: Hud"));
    EXPECT_EQ(manager_->activeCg.Get(), view_);
    EXPECT_FLOAT_EQ(view_->alpha, 0.0f);
    EXPECT_FALSE(view_->interactable);
    EXPECT_FLOAT_EQ(death_->alpha, 0.0f);
    EXPECT_FALSE(Touchable(*death_));
    Run(0.16);
    EXPECT_TRUE(Touchable(*view_));
    EXPECT_LT(view_->alpha, 0.5f);
    Run(0.35);
    EXPECT_FLOAT_EQ(view_->alpha, 1.0f);
    EXPECT_FLOAT_EQ(death_->alpha, 0.0f);
    // Switching to the view already shown changes nothing.
    manager_->EnableViewCanvasGroup(view_, true, false);
    Run(0.5);
    EXPECT_FLOAT_EQ(view_->alpha, 1.0f);
    EXPECT_TRUE(Touchable(*view_));
    EXPECT_TRUE(Hero()->isControllable);
}

TEST_F(CanvasViewsTest, ASwitchCrossFadesInRealTimeAndHandsOverTouchesAndControl) {
    // The missions' panel follows the gameplay view.
    engine::GameObject* missionsObject = engine_->activeScene().CreateObject("Missions");
    auto* missions = missionsObject->AddComponent<MissionManager>();
    auto* missionsGroup = missionsObject->AddComponent<engine::ui::CanvasGroup>();
    missions->missionCanvasGroup = engine::Ref<engine::ui::CanvasGroup>(missionsGroup);
    Run(0.5);
    Hero()->isFingerUp = true;
    engine_->time().scale = 0.0f;  // paused, as a modal screen sets it
    manager_->EnableViewCanvasGroup(death_, true, false);
    EXPECT_FALSE(Hero()->isControllable);
    EXPECT_FALSE(Hero()->isFingerUp);
    EXPECT_FALSE(Touchable(*view_));
    EXPECT_FALSE(Touchable(*death_));
    Run(0.1);
    EXPECT_FALSE(Touchable(*death_)) << "the new view waits 0.15 s";
    EXPECT_LT(view_->alpha, 1.0f);
    Run(0.4);
    EXPECT_FLOAT_EQ(view_->alpha, 0.0f);
    EXPECT_FLOAT_EQ(death_->alpha, 1.0f);
    EXPECT_TRUE(Touchable(*death_));
    EXPECT_EQ(manager_->activeCg.Get(), death_);
    EXPECT_FLOAT_EQ(missionsGroup->alpha, 0.0f);

    // Back to play, keeping the other view's alpha (cgToOmit): it stops taking touches all the same.
    manager_->EnableViewCanvasGroup(view_, true, true, death_);
    Run(0.5);
    EXPECT_TRUE(Hero()->isControllable);
    EXPECT_FLOAT_EQ(view_->alpha, 1.0f);
    EXPECT_FLOAT_EQ(missionsGroup->alpha, 1.0f);
    EXPECT_FLOAT_EQ(death_->alpha, 1.0f);
    EXPECT_FALSE(Touchable(*death_));

    // Two switches within the delay: only the later view ends up shown.
    manager_->EnableViewCanvasGroup(death_);
    engine_->RunFrames(3);
    manager_->EnableViewCanvasGroup(view_);
    Run(0.6);
    EXPECT_FLOAT_EQ(view_->alpha, 1.0f);
    EXPECT_TRUE(Touchable(*view_));
    EXPECT_FLOAT_EQ(death_->alpha, 0.0f);
    EXPECT_FALSE(Touchable(*death_));
}

class CanvasWeaponButtonsTest : public CanvasTest {};

TEST_F(CanvasWeaponButtonsTest, OnAnIslandTheListedButtonsBecomeClickableAndSwitchTheWeapons) {
    BuildIslandWithCamera();
    AddHud();
    // A button outside the manager's list is not one of the gameplay view's.
    engine::GameObject* stray = engine_->activeScene().CreateObject("Stray");
    ActivateWeaponButton* strayButton = AddButton(*stray, "StrayGun", WeaponType::Gun);
    Run(0.1);
    EXPECT_FALSE(swordButton_->b->interactable);
    // The controller's start, 0.4 s on, goes through the manager's list.
    Run(0.5);
    EXPECT_TRUE(swordButton_->b->interactable);
    EXPECT_TRUE(gunButton_->b->interactable);
    EXPECT_FALSE(strayButton->b->interactable);
    EXPECT_EQ(Hero()->frontTrigger.Get(), Trigger("Sword"));
    EXPECT_FLOAT_EQ(swordButton_->transform().localScale().x, ActivateWeaponButton::kSelectedScale);
    EXPECT_FLOAT_EQ(gunButton_->transform().localScale().x, ActivateWeaponButton::kUnselectedScale);

    // A press, as a finger gives it (through the view's groups), selects the gun.
    gunButton_->b->Press();
    EXPECT_EQ(Hero()->frontTrigger.Get(), Trigger("Gun"));
    EXPECT_FLOAT_EQ(gunButton_->transform().localScale().x, ActivateWeaponButton::kSelectedScale);
    EXPECT_FLOAT_EQ(swordButton_->transform().localScale().x, ActivateWeaponButton::kUnselectedScale);
    // While another view is shown the gameplay view's buttons take no presses.
    engine::GameObject* other = engine_->activeScene().CreateObject("Menu");
    auto* menu = other->AddComponent<engine::ui::CanvasGroup>();
    manager_->allViewsCG.emplace_back(menu);
    manager_->EnableViewCanvasGroup(menu);
    swordButton_->b->Press();
    EXPECT_EQ(Hero()->frontTrigger.Get(), Trigger("Gun"));
}

TEST_F(CanvasWeaponButtonsTest, OnTheOpenSeaTheButtonsAreHiddenAndTakeNoPresses) {
    BuildIslandWithCamera();
    TavrinGameManager::Instance()->activeArea = Area::OpenSeaWater;
    AddHud();
    Run(0.6);
    for (ActivateWeaponButton* button : {swordButton_, gunButton_}) {
        EXPECT_FALSE(button->gameObject().activeSelf());
        EXPECT_FALSE(button->b->IsInteractable());
    }
    const engine::Component* front = Hero()->frontTrigger.Get();
    gunButton_->b->Press();
    EXPECT_EQ(Hero()->frontTrigger.Get(), front);
}

TEST(CanvasWeaponButtonsPlug, WithoutACanvasManagerTheSceneButtonsAreTheList) {
    RegisterCanvasComponents();
    engine::Engine engine;
    engine::GameObject* object = engine.activeScene().CreateObject("Button");
    ActivateWeaponButton* button = object->AddComponent<ActivateWeaponButton>();
    const std::vector<ActivateWeaponButton*> buttons = ActivateWeaponButton::Buttons(engine);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons.front(), button);
}

}  // namespace
}  // namespace tavrin::test
