// The unified menu and the settings panel on the armed hero's island, built from the game's own
// templates (menu, settings panel, the gameplay view's buttons) over the canvas manager's heads-up
// canvas, with the real profile on a real store: opening the menu stands the world still and takes
// control, the tabs switch the menu's views, pauses nest (settings over the menu give back the menu's
// pause), and every switch is stored at once and shown and applied again after a restart.
#include "engine/audio/audio_system.h"
#include "engine/scene/instantiate.h"
#include "engine/ui/toggle.h"
#include "game/progression/mission_manager.h"
#include "game/ui/currency_panel_ui.h"
#include "game/ui/menu_buttons.h"
#include "game/ui/quest_window.h"
#include "game/ui/settings_menu.h"
#include "tests/game/ui/canvas_fixture.h"

namespace tavrin::test {
namespace {

constexpr float kMenuScale = UnifiedMenu::kMenuTimescale;

class MenuTest : public CanvasTest {
  protected:
    void SetUp() override {
        CanvasTest::SetUp();
        RegisterHudComponents();
        RegisterMenuComponents();
        RegisterMissionComponents();
        for (const char* name : {"UnifiedMenu", "SettingsPanel", "MenuHudButtons", "QuestButton"}) {
            const std::string text = ReadSourceText(std::string("assets/templates/ui/") + name + ".json");
            ASSERT_FALSE(text.empty()) << name;
            WriteAsset(std::string("templates/ui/") + name + ".json", text);
        }
        BuildScene();
    }

    // The island, the heads-up canvas and the menu templates, then the start has run.
    void BuildScene() {
        BuildIslandWithCamera();
        AddHud();
        engine::Scene& scene = engine_->activeScene();
        scene.BeginBuild();
        engine::GameObject* buttons = engine::Instantiate(scene, "ui/MenuHudButtons", {}, {}, hud_);
        engine::GameObject* menuObject = engine::Instantiate(scene, "ui/UnifiedMenu", {}, {}, nullptr);
        engine::GameObject* settingsObject = engine::Instantiate(scene, "ui/SettingsPanel", {}, {}, nullptr);
        scene.EndBuild();
        ASSERT_NE(buttons, nullptr);
        ASSERT_NE(menuObject, nullptr);
        ASSERT_NE(settingsObject, nullptr);
        menu_ = menuObject->GetComponent<UnifiedMenu>();
        settings_ = settingsObject->GetComponent<SettingsMenu>();
        ASSERT_NE(menu_, nullptr);
        ASSERT_NE(settings_, nullptr);
        Run(0.6);
        ASSERT_NE(menu_->openInventoryButton.Get(), nullptr) << "the menu finds the gameplay view's button";
        ASSERT_EQ(menu_->menuButtons.size(), 5u);
        ASSERT_EQ(settings_->settingsMenuToggles.size(), 3u);
    }

    MenuButton* Tab(MenuButtonType type) const { return menu_->Tab(type); }
    engine::ui::Toggle* Switch(MenuSetting ms) const {
        for (const auto& ref : settings_->settingsMenuToggles)
            if (ref && ref->menuSetting == ms) return ref->toggle.Get();
        return nullptr;
    }
    float Scale() const { return engine_->time().scale; }
    void Click(const engine::Ref<engine::ui::Button>& button) {
        ASSERT_NE(button.Get(), nullptr);
        button->Press();
    }
    // The stored profile's settings, read back from the store.
    GameSettings Stored() const {
        LoadResult<Player> loaded = PlayerProfile::Instance()->LoadPlayerData();
        EXPECT_TRUE(loaded.ok());
        return loaded.ok() ? loaded.value.gameSettings : GameSettings{};
    }

    UnifiedMenu* menu_ = nullptr;
    SettingsMenu* settings_ = nullptr;
};

TEST_F(MenuTest, OpeningStandsTheWorldStillAndTakesControlClosingGivesBothBack) {
    TavrinGameManager::Instance()->globalTimescale = 0.8f;
    engine_->time().scale = 0.8f;
    PlayerController* hero = Hero();
    hero->isFingerUp = true;
    EXPECT_FALSE(menu_->settingsButtonInventoryView->gameObject().activeSelf());
    EXPECT_TRUE(menu_->settingsButtonOnGameplayView->gameObject().activeSelf());

    Click(menu_->openInventoryButton);
    EXPECT_FLOAT_EQ(Scale(), kMenuScale);
    EXPECT_FALSE(hero->isControllable);
    EXPECT_FALSE(hero->isFingerUp);
    EXPECT_TRUE(menu_->isOpen());
    EXPECT_TRUE(manager_->isUnifiedMenuOpen);
    // The fades run in real time although the world stands still.
    Run(0.6);
    EXPECT_FLOAT_EQ(menu_->bottomMenuCg->alpha, 1.0f);
    EXPECT_TRUE(menu_->bottomMenuCg->interactable && menu_->bottomMenuCg->blocksRaycasts);
    EXPECT_FLOAT_EQ(menu_->currencyUpCg->alpha, 1.0f);
    EXPECT_FLOAT_EQ(menu_->playerView->alpha, 1.0f);
    EXPECT_TRUE(menu_->playerView->interactable);
    EXPECT_FLOAT_EQ(view_->alpha, 0.0f) << "the gameplay view is gone behind the menu";
    EXPECT_TRUE(Tab(MenuButtonType::Player)->isSelected());
    EXPECT_TRUE(menu_->settingsButtonInventoryView->gameObject().activeSelf());
    EXPECT_FALSE(menu_->settingsButtonOnGameplayView->gameObject().activeSelf());
    // A second open changes nothing (no second pause on the stack).
    menu_->OnOpenInventoryButton();
    EXPECT_EQ(engine_->pauses().Depth(), 1u);

    Click(menu_->closeButton);
    EXPECT_FLOAT_EQ(Scale(), 0.8f) << "the game's time scale, not 1";
    EXPECT_TRUE(hero->isControllable);
    EXPECT_FALSE(menu_->isOpen());
    EXPECT_FALSE(manager_->isUnifiedMenuOpen);
    EXPECT_EQ(engine_->pauses().Depth(), 0u);
    EXPECT_FALSE(menu_->bottomMenuCg->interactable || menu_->bottomMenuCg->blocksRaycasts);
    Run(0.6);
    EXPECT_FLOAT_EQ(menu_->bottomMenuCg->alpha, 0.0f);
    EXPECT_FLOAT_EQ(menu_->playerView->alpha, 0.0f);
    EXPECT_FALSE(menu_->playerView->blocksRaycasts);
    EXPECT_FLOAT_EQ(view_->alpha, 1.0f);
    EXPECT_EQ(manager_->activeCg.Get(), view_);
    EXPECT_TRUE(menu_->settingsButtonOnGameplayView->gameObject().activeSelf());
}

TEST_F(MenuTest, EachTabShowsItsViewAndOnlyItsOwnSelectedLook) {
    Click(menu_->openInventoryButton);
    Run(0.6);
    struct Case {
        MenuButtonType tab;
        engine::ui::CanvasGroup* view;
        bool chestScreen;
        bool humanSkins;  // checked on the player view only
    };
    const std::vector<Case> cases = {
        {MenuButtonType::Gems, menu_->gemsView.Get(), false, false},
        {MenuButtonType::Weapons, menu_->playerView.Get(), false, false},
        {MenuButtonType::Chests, menu_->questsView.Get(), true, false},
        {MenuButtonType::Player, menu_->playerView.Get(), false, true},
        {MenuButtonType::Chests, menu_->questsView.Get(), true, false},
        {MenuButtonType::Gems, menu_->gemsView.Get(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tab));
        MenuButton* tab = Tab(c.tab);
        ASSERT_NE(tab, nullptr);
        Click(tab->b);
        // Two quick switches never leave two views showing: only the newest fades in.
        Run(0.6);
        for (const auto& ref : menu_->menuButtons) {
            EXPECT_EQ(ref->isSelected(), ref.Get() == tab);
            EXPECT_EQ(ref->off->activeSelf(), ref.Get() != tab);
        }
        for (engine::ui::CanvasGroup* v :
             {menu_->playerView.Get(), menu_->gemsView.Get(), menu_->questsView.Get()}) {
            EXPECT_FLOAT_EQ(v->alpha, v == c.view ? 1.0f : 0.0f) << v->gameObject().name();
            EXPECT_EQ(v->blocksRaycasts, v == c.view) << v->gameObject().name();
        }
        EXPECT_EQ(menu_->chestScreen->activeSelf(), c.chestScreen);
        if (c.view == menu_->playerView.Get()) {
            EXPECT_EQ(menu_->humanSkinsPanel->activeSelf(), c.humanSkins);
            EXPECT_EQ(menu_->shipSkinsPanel->activeSelf(), !c.humanSkins);
        }
        // A tab switch keeps the world still and the hero out of control.
        EXPECT_FLOAT_EQ(Scale(), kMenuScale);
        EXPECT_FALSE(Hero()->isControllable);
    }
    // Tabs switched within the view delay: only the last one's view ends up shown.
    Click(Tab(MenuButtonType::Player)->b);
    engine_->RunFrames(3);
    Click(Tab(MenuButtonType::Gems)->b);
    Run(0.6);
    EXPECT_FLOAT_EQ(menu_->gemsView->alpha, 1.0f);
    EXPECT_FLOAT_EQ(menu_->playerView->alpha, 0.0f);
    EXPECT_FALSE(menu_->playerView->interactable);

    // Alerts show their marker only while raised.
    MenuButton* chests = Tab(MenuButtonType::Chests);
    chests->Alert(true);
    EXPECT_TRUE(chests->notifObj->activeSelf());
    chests->Alert(false);
    EXPECT_FALSE(chests->notifObj->activeSelf());
}

TEST_F(MenuTest, SettingsPauseNestsOverTheMenuAndAloneReturnsToTheGameTimescale) {
    TavrinGameManager::Instance()->globalTimescale = 0.8f;
    engine_->time().scale = 0.8f;

    // Alone: pause, then the game's time scale.
    Click(menu_->settingsButtonOnGameplayView);
    EXPECT_TRUE(settings_->isOpen());
    EXPECT_FLOAT_EQ(Scale(), kMenuScale);
    Run(0.6);
    EXPECT_FLOAT_EQ(settings_->cg->alpha, 1.0f);
    EXPECT_TRUE(settings_->cg->interactable && settings_->cg->blocksRaycasts);
    Click(settings_->button);
    EXPECT_FLOAT_EQ(Scale(), 0.8f);
    EXPECT_FALSE(settings_->cg->interactable || settings_->cg->blocksRaycasts);
    Run(0.6);
    EXPECT_FLOAT_EQ(settings_->cg->alpha, 0.0f);

    // From the menu: closing the panel gives back the menu's pause, the world does not run behind it.
    Click(menu_->openInventoryButton);
    Run(0.6);
    Click(menu_->settingsButtonInventoryView);
    EXPECT_EQ(engine_->pauses().Depth(), 2u);
    Run(0.6);
    Click(settings_->button);
    EXPECT_FLOAT_EQ(Scale(), kMenuScale);
    EXPECT_TRUE(menu_->isOpen());
    EXPECT_FALSE(Hero()->isControllable);
    const engine::Vector3 before = Hero()->transform().position();
    Run(1.0);
    EXPECT_NEAR((Hero()->transform().position() - before).Magnitude(), 0.0f, 1e-4f);
    Click(menu_->closeButton);
    EXPECT_FLOAT_EQ(Scale(), 0.8f);
    EXPECT_EQ(engine_->pauses().Depth(), 0u);
}

// Every way into and out of the menu is the canvas manager's: its entry points open and close it, and
// each of the menu's views is one of its views, switched by its one view switch.
TEST_F(MenuTest, TheCanvasManagerOpensClosesAndSwitchesEveryMenuView) {
    TavrinGameManager::Instance()->globalTimescale = 0.8f;
    engine_->time().scale = 0.8f;
    EXPECT_EQ(manager_->View(CanvasManager::kPlayerView), menu_->playerView.Get());
    EXPECT_EQ(manager_->View(CanvasManager::kGemsView), menu_->gemsView.Get());
    EXPECT_EQ(manager_->View(CanvasManager::kQuestsView), menu_->questsView.Get());
    EXPECT_EQ(manager_->openInventoryButton.Get(), menu_->openInventoryButton.Get());

    log_.Mark();
    manager_->OnOpenInventoryButton();
    EXPECT_TRUE(menu_->isOpen());
    EXPECT_FLOAT_EQ(Scale(), kMenuScale);
    EXPECT_EQ(manager_->activeCg.Get(), menu_->playerView.Get());
    EXPECT_TRUE(log_.Contains("Switch to view: PlayerView"));
    Run(0.6);

    struct Case {
        MenuButtonType tab;
        engine::ui::CanvasGroup* view;
    };
    for (const Case& c : {Case{MenuButtonType::Gems, menu_->gemsView.Get()},
                          Case{MenuButtonType::Chests, menu_->questsView.Get()},
                          Case{MenuButtonType::Weapons, menu_->playerView.Get()}}) {
        Click(Tab(c.tab)->b);
        EXPECT_EQ(manager_->activeCg.Get(), c.view) << static_cast<int>(c.tab);
        EXPECT_EQ(menu_->shownView(), c.view);
    }
    // A menu view switched to within the delay of the gameplay view's return never shows: closing and
    // reopening at once leaves only the reopened menu's view.
    manager_->CloseDownTheUnifiedMenuSystem();
    EXPECT_FALSE(menu_->isOpen());
    EXPECT_FLOAT_EQ(Scale(), 0.8f);
    EXPECT_EQ(manager_->activeCg.Get(), view_);
    engine_->RunFrames(3);
    manager_->OnOpenInventoryButton();
    Run(0.6);
    EXPECT_FLOAT_EQ(view_->alpha, 0.0f);
    EXPECT_FALSE(view_->blocksRaycasts);
    EXPECT_FLOAT_EQ(menu_->playerView->alpha, 1.0f);
    manager_->CloseDownTheUnifiedMenuSystem();
    Run(0.6);
    EXPECT_FLOAT_EQ(view_->alpha, 1.0f);
    for (engine::ui::CanvasGroup* v :
         {menu_->playerView.Get(), menu_->gemsView.Get(), menu_->questsView.Get()}) {
        EXPECT_FLOAT_EQ(v->alpha, 0.0f) << v->gameObject().name();
        EXPECT_FALSE(v->blocksRaycasts) << v->gameObject().name();
    }
}

// A quest that can be claimed marks the menu's Quests tab and the inventory button; closing the quest
// view with nothing to claim clears every mark.
TEST_F(MenuTest, AClaimableQuestMarksTheQuestsTabAndTheInventoryButton) {
    engine::Scene& scene = engine_->activeScene();
    scene.BeginBuild();
    engine::GameObject* questObject = engine::Instantiate(scene, "ui/QuestButton", {}, {}, hud_);
    scene.EndBuild();
    ASSERT_NE(questObject, nullptr);
    auto* quests = questObject->GetComponent<QuestButton>();
    engine::GameObject* marker = scene.Find("Hud/MenuButtons/Inventory/Notif");
    ASSERT_NE(quests, nullptr);
    ASSERT_NE(marker, nullptr);
    manager_->notificationObjectOnInventoryButton = engine::Ref<engine::GameObject>(marker);
    Tab(MenuButtonType::Gems)->Alert(true);
    manager_->Initialisation();
    EXPECT_FALSE(marker->activeSelf());
    for (const auto& tab : menu_->menuButtons) EXPECT_FALSE(tab->hasAlert()) << "cleared at start";

    quests->OnCompletedTask();
    EXPECT_TRUE(quests->hasAlert);
    EXPECT_TRUE(Tab(MenuButtonType::Quests)->hasAlert());
    EXPECT_TRUE(Tab(MenuButtonType::Quests)->notifObj->activeSelf());
    EXPECT_FALSE(Tab(MenuButtonType::Chests)->hasAlert());
    EXPECT_TRUE(marker->activeSelf());

    // No mission manager: nothing is left to claim.
    Tab(MenuButtonType::Chests)->Alert(true);
    quests->OnCloseQuestView();
    EXPECT_FALSE(quests->hasAlert);
    for (const auto& tab : menu_->menuButtons) EXPECT_FALSE(tab->hasAlert()) << static_cast<int>(tab->mbType);
    EXPECT_FALSE(marker->activeSelf());
}

TEST_F(MenuTest, SwitchesAreStoredAtOnceAppliedAndShownAgainAfterARestart) {
    // A new profile has every setting on, and the switches show it.
    for (MenuSetting ms : {MenuSetting::Music, MenuSetting::SFX, MenuSetting::Vibration})
        EXPECT_TRUE(Switch(ms)->isOn()) << MenuSettingName(ms);
    Click(menu_->settingsButtonOnGameplayView);
    Run(0.6);

    log_.Mark();
    Switch(MenuSetting::SFX)->OnPointerClick();
    Switch(MenuSetting::Vibration)->OnPointerClick();
    EXPECT_FALSE(Stored().isSFX) << "stored at once, before the panel closes";
    EXPECT_FALSE(Stored().isHapticOn);
    EXPECT_TRUE(Stored().isMusicOn);
    EXPECT_TRUE(engine::AudioSystem::Of(*engine_).groupMuted(engine::AudioGroup::Sfx));
    EXPECT_FALSE(haptics::IsHapticOn());
    // One log line and one change each: showing the value on the switch does not notify again.
    EXPECT_EQ(log_.Count("Set to false <color=green>SFX</color>"), 1u);
    EXPECT_EQ(log_.Count("Set to false <color=green>Vibration</color>"), 1u);
    EXPECT_FALSE(Switch(MenuSetting::SFX)->isOn());

    // Back on.
    Switch(MenuSetting::Vibration)->OnPointerClick();
    EXPECT_TRUE(Stored().isHapticOn);
    EXPECT_TRUE(haptics::IsHapticOn());
    EXPECT_EQ(log_.Count("Set to true <color=green>Vibration</color>"), 1u);
    Click(settings_->button);

    // A restart: a new engine on the same store starts with the stored values on the switches.
    NewEngine();
    engine::AudioSystem::Of(*engine_).SetGroupMuted(engine::AudioGroup::Sfx, false);
    BuildScene();
    EXPECT_FALSE(Switch(MenuSetting::SFX)->isOn());
    EXPECT_TRUE(Switch(MenuSetting::Music)->isOn());
    EXPECT_TRUE(Switch(MenuSetting::Vibration)->isOn());
    EXPECT_FALSE(PlayerProfile::Instance()->player.gameSettings.isSFX);
    EXPECT_TRUE(engine::AudioSystem::Of(*engine_).groupMuted(engine::AudioGroup::Sfx)) << "applied at start";
    engine::ui::Text* state = settings_->settingsMenuToggles[1]->stateText.Get();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text, "OFF");
}

}  // namespace
}  // namespace tavrin::test
