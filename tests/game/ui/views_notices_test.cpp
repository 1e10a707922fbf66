// The canvas manager's notices and flights on the armed hero's island: quick view switches never leave
// two views shown, the top pop-up and banner fade as told (in real time), and collected currency flies to
// the counter of its type in the row that is shown.
#include "engine/anim/animator.h"
#include "engine/scene/instantiate.h"
#include "game/carry/carryable_type.h"
#include "game/poi/gate_unlock.h"
#include "game/ui/currency_panel_ui.h"
#include "game/ui/menu_buttons.h"
#include "tests/game/ui/canvas_fixture.h"

namespace tavrin::test {
namespace {

// Shared ground for the tests below: the island, the HUD and its play view, view_, which the
// manager holds as view 0. Further views are added by the tests that need them.
class ViewsNoticesTest : public CanvasTest {
  protected:
    void SetUp() override {
        CanvasTest::SetUp();
        BuildIslandWithCamera();
        AddHud();
    }
    // Registers a bare canvas as view number index. The index also sets the drawing order, so view
    // 3 gets sorting order 13 and lies above view 2 at 12.
    engine::ui::CanvasGroup* AddView(const char* name, int index) {
        engine::GameObject* object = engine_->activeScene().CreateObject(name);
        object->AddComponent<engine::ui::RectTransform>();
        object->AddComponent<engine::ui::Canvas>()->sortingOrder = 10 + index;
        auto* group = object->AddComponent<engine::ui::CanvasGroup>();
        manager_->SetView(index, group);
        return group;
    }
    // A view counts as touchable only with both flags set, so a view with just one of them passes
    // as not touchable.
    static bool Touchable(const engine::ui::CanvasGroup& group) {
        return group.interactable && group.blocksRaycasts;
    }
};

// Switches views faster than their fades run and checks that a fade left over from an earlier
// switch neither revives an old view nor dims the new one.
TEST_F(ViewsNoticesTest, QuickSwitchesLeaveOnlyTheLastViewShown) {
    engine::ui::CanvasGroup* player = AddView("PlayerView", 2);
    engine::ui::CanvasGroup* gems = AddView("GemsView", 3);
    // Setting view 3 stretches the list to four slots, 0 to 3. Nobody filled slot 1, so it reads
    // as null.
    ASSERT_EQ(manager_->allViewsCG.size(), 4u);
    EXPECT_EQ(manager_->View(1), nullptr);
    Run(0.6);
    engine_->time().scale = 1e-7f;  // as under the unified menu
    // 0 -> 2 -> 3 within the show delay: the fade-in pending for view 2 never fires.
    manager_->ShowView(2);
    // A wait of 0.05 s is shorter than the show delay, so view 3 is asked for while the fade-in of
    // view 2 is still waiting.
    Run(0.05);
    manager_->ShowView(3);
    for (int frame = 0; frame < 40; ++frame) {
        engine_->RunFrames(1);
        // Checked in every frame, since two views touchable for a moment in mid-switch would no
        // longer show in the end state below.
        EXPECT_FALSE(Touchable(*player) && Touchable(*gems)) << frame;
    }
    EXPECT_FLOAT_EQ(player->alpha, 0.0f);
    EXPECT_FALSE(Touchable(*player));
    EXPECT_FLOAT_EQ(gems->alpha, 1.0f);
    EXPECT_TRUE(Touchable(*gems));
    EXPECT_FLOAT_EQ(view_->alpha, 0.0f);

    // Straight back to a view whose fade-out is still running: its fade-in wins and it stays shown.
    manager_->ShowView(0);
    Run(0.05);
    manager_->ShowView(3);
    Run(0.05);
    manager_->ShowView(0);
    // Long enough for the pending fade-in of view 0 to have begun; the comparison below starts
    // from the alpha reached here.
    Run(0.16);
    // From the fade-in on, the view only grows more opaque: its own earlier fade-out no longer pulls it.
    float last = view_->alpha;
    for (int frame = 0; frame < 40; ++frame) {
        engine_->RunFrames(1);
        // Equal values are allowed, because the alpha stands still once it has reached 1. A
        // fade-out still at work would make it drop in some frame.
        EXPECT_GE(view_->alpha, last) << frame;
        last = view_->alpha;
    }
    EXPECT_FLOAT_EQ(view_->alpha, 1.0f);
    EXPECT_TRUE(Touchable(*view_));
    EXPECT_FLOAT_EQ(gems->alpha, 0.0f);
    EXPECT_FALSE(Touchable(*gems));

    // An index without a view is refused and changes nothing.
    log_.Mark();
    // The list ends at slot 3, so 7 lies outside it; the active view must still be the one shown
    // last.
    manager_->ShowView(7);
    EXPECT_TRUE(log_.Contains("there is no view 7"));
    EXPECT_EQ(manager_->activeCg.Get(), view_);
}

// Adds a pop-up and a banner to the HUD and hands their parts to the manager, which reaches them
// only through these references.
class ViewsTopNoticesTest : public ViewsNoticesTest {
  protected:
    void SetUp() override {
        ViewsNoticesTest::SetUp();
        engine::Scene& scene = engine_->activeScene();
        engine::GameObject* popup = scene.CreateObject("TopPopup", hud_);
        popup->AddComponent<engine::ui::RectTransform>();
        popup_ = popup->AddComponent<engine::ui::CanvasGroup>();
        // The pop-up is made transparent by hand. The banner's alpha is left as created, so that
        // the first check of the pop-up test can show the manager clearing it.
        popup_->alpha = 0.0f;
        background_ = popup->AddComponent<engine::ui::Image>();
        top_ = scene.CreateObject("Top", popup)->AddComponent<engine::ui::Text>();
        bottom_ = scene.CreateObject("Bottom", popup)->AddComponent<engine::ui::Text>();
        engine::GameObject* banner = scene.CreateObject("TopBanner", hud_);
        banner->AddComponent<engine::ui::RectTransform>();
        banner_ = banner->AddComponent<engine::ui::CanvasGroup>();
        bannerText_ = scene.CreateObject("Text", banner)->AddComponent<engine::ui::Text>();
        manager_->topPopupCG = engine::Ref<engine::ui::CanvasGroup>(popup_);
        manager_->topPopupBackground = engine::Ref<engine::ui::Image>(background_);
        manager_->topPopupTopText = engine::Ref<engine::ui::Text>(top_);
        manager_->topPopupBottomText = engine::Ref<engine::ui::Text>(bottom_);
        manager_->topBannerCG = engine::Ref<engine::ui::CanvasGroup>(banner_);
        manager_->topBannerText = engine::Ref<engine::ui::Text>(bannerText_);
        // Two different names, so that a test can tell from the sprite which of the two looks a
        // pop-up was given.
        manager_->redSprite = "red";
        manager_->blueSprite = "blue";
        Run(0.1);
    }
    engine::ui::CanvasGroup* popup_ = nullptr;
    engine::ui::Image* background_ = nullptr;
    engine::ui::Text* top_ = nullptr;
    engine::ui::Text* bottom_ = nullptr;
    engine::ui::CanvasGroup* banner_ = nullptr;
    engine::ui::Text* bannerText_ = nullptr;
};

TEST_F(ViewsTopNoticesTest, ThePopupFadesInAndOutInRealTime) {
    EXPECT_FLOAT_EQ(banner_->alpha, 0.0f) << "the start makes the banner transparent";
    // With game time stopped, a fade that ran on scaled time would never move, so each alpha
    // reached below proves real time.
    engine_->time().scale = 0.0f;
    // The first flag picks the red look over the blue one; the second makes the pop-up fade out by
    // itself. Here the checks fall at 0.25 s (fully shown), 2.85 s (still held) and 3.35 s (gone).
    manager_->ShowTopPopupWithText("RUSH OVER", "All enemies defeated", true, true);
    EXPECT_EQ(top_->text, "RUSH OVER");
    EXPECT_EQ(bottom_->text, "All enemies defeated");
    EXPECT_EQ(background_->sprite, "red");
    EXPECT_EQ(background_->color, manager_->redColor);
    Run(0.25);
    EXPECT_FLOAT_EQ(popup_->alpha, 1.0f);
    Run(2.6);
    EXPECT_FLOAT_EQ(popup_->alpha, 1.0f) << "held for 3 s";
    Run(0.5);
    EXPECT_FLOAT_EQ(popup_->alpha, 0.0f);

    // A newer pop-up that stays is not cut short by an older one's fade-out.
    manager_->ShowTopPopupWithText("A", "first", false, true);
    Run(2.0);
    // The second pop-up comes 2 s into the first one's hold. By the check, 5 s after the first was
    // shown, that one's fade-out would long have ended, so an alpha of 1 means it was dropped.
    manager_->ShowTopPopupWithText("B", "second", false, false);
    EXPECT_EQ(background_->sprite, "blue");
    EXPECT_EQ(background_->color, manager_->blueColor);
    Run(3.0);
    EXPECT_FLOAT_EQ(popup_->alpha, 1.0f);
    EXPECT_EQ(top_->text, "B");
    // A pop-up shown without the closing flag stays until this call, which needs no more than 0.25
    // s to hide it.
    manager_->FadeOutTopPopup();
    Run(0.25);
    EXPECT_FLOAT_EQ(popup_->alpha, 0.0f);

    // The second argument is the alpha to fade to, not a time. The banner is slower than the
    // pop-up: part of the way at 0.25 s, done by 0.55 s.
    manager_->ShowTopBanner("BOUNTY ACCEPTED", 1.0f);
    EXPECT_EQ(bannerText_->text, "BOUNTY ACCEPTED");
    Run(0.25);
    EXPECT_GT(banner_->alpha, 0.2f);
    EXPECT_LT(banner_->alpha, 1.0f);
    Run(0.3);
    EXPECT_FLOAT_EQ(banner_->alpha, 1.0f);
    // The same call hides the banner when it is given 0 as the target alpha.
    manager_->ShowTopBanner("", 0.0f);
    Run(0.55);
    EXPECT_FLOAT_EQ(banner_->alpha, 0.0f);
}

// Gives the HUD two currency rows, both with a gems counter but only the right one with cash. That
// lets the tests tell which row was chosen and what happens when the chosen row lacks the type.
class ViewsFlyingTest : public ViewsNoticesTest {
  protected:
    void SetUp() override {
        ViewsNoticesTest::SetUp();
        // FlyingGems is given the name of a template, so the icon has to exist as an asset before
        // the tests call it.
        WriteAsset("templates/ui/FlyGem.json", R"({ "name": "FlyGem",
            "components": [ { "type": "RectTransform", "fields": { "sizeDelta": [40, 40] } }, { "type": "Image" } ] })");
        engine::Scene& scene = engine_->activeScene();
        scene.BeginBuild();
        rightRow_ = AddRow("Right");
        topRow_ = AddRow("Up");
        // The two gems counters sit at clearly different offsets, (-80, -300) here and (-400, -80)
        // in the top row, so an icon that flew to the wrong one misses the landing check.
        rightGems_ = AddCounter(*rightRow_, "Gems", CarryableType::Gems, PanelPosition::Right, {-80, -300});
        AddCounter(*rightRow_, "Cash", CarryableType::Cash, PanelPosition::Right, {-80, -200});
        topGems_ = AddCounter(*topRow_, "Gems", CarryableType::Gems, PanelPosition::Top, {-400, -80});
        scene.EndBuild();
        manager_->currencyRightCg = engine::Ref<engine::ui::CanvasGroup>(rightRow_);
        manager_->currencyUpCg = engine::Ref<engine::ui::CanvasGroup>(topRow_);
        Run(0.6);
    }
    engine::ui::CanvasGroup* AddRow(const char* name) {
        engine::GameObject* row = engine_->activeScene().CreateObject(name, hud_);
        row->AddComponent<engine::ui::RectTransform>()->Stretch();
        return row->AddComponent<engine::ui::CanvasGroup>();
    }
    CurrencyPanelUi* AddCounter(engine::ui::CanvasGroup& row, const char* name, CarryableType type,
                                PanelPosition position, engine::Vector2 at) {
        engine::GameObject* object = engine_->activeScene().CreateObject(name, &row.gameObject());
        auto* rect = object->AddComponent<engine::ui::RectTransform>();
        // Equal anchors pin the counter to a single point of its row, and the offset is measured
        // from there; the negative values lead back from (1, 1) into the row.
        rect->anchorMin = rect->anchorMax = {1, 1};
        rect->anchoredPosition = at;
        auto* counter = object->AddComponent<CurrencyPanelUi>();
        counter->carryableType = type;
        counter->panelPosition = position;
        return counter;
    }
    // Runs until every icon has landed and shrunk (the last leaves at 0.27 s, flies at most 0.6 s and
    // shrinks for 0.2 s); each one must then stand on the counter.
    void ExpectLandOn(const std::vector<engine::GameObject*>& icons, const CurrencyPanelUi& counter) {
        // The slowest icon needs 0.27 + 0.6 + 0.2 = 1.07 s, so 1.15 s covers it. The icons live
        // for 3 s after landing, so the plain pointers read below still hold.
        Run(1.15);
        for (engine::GameObject* icon : icons) {
            const engine::Vector3 d = icon->transform().position() - counter.transform().position();
            EXPECT_LT(d.Magnitude(), 0.5f);
            EXPECT_LT(icon->transform().localScale().x, 0.01f) << "shrunk away on landing";
        }
    }
    engine::ui::CanvasGroup* rightRow_ = nullptr;
    engine::ui::CanvasGroup* topRow_ = nullptr;
    CurrencyPanelUi* rightGems_ = nullptr;
    CurrencyPanelUi* topGems_ = nullptr;
};

// Follows one flight from spawn to destruction, then repeats it with the right row faded to see
// the target change.
TEST_F(ViewsFlyingTest, TenIconsFlyToTheCounterOfTheShownRowAndAreDestroyed) {
    const engine::Vector3 centre = manager_->transform().position();
    std::vector<engine::GameObject*> icons = manager_->FlyingGems("ui/FlyGem", CarryableType::Gems);
    ASSERT_EQ(icons.size(), 10u);
    for (engine::GameObject* icon : icons) {
        EXPECT_EQ(icon->parent(), &manager_->gameObject());
        // Icons start scattered around the manager's own position; the extra 0.01 only allows for
        // rounding.
        EXPECT_LE((icon->transform().position() - centre).Magnitude(),
                  CanvasManager::kFlyingSpawnRadius + 0.01f);
    }
    // Staggered: at 0.2 s the first is on its way and the last (0.27 s later) has not left yet.
    const engine::Vector3 firstStart = icons.front()->transform().position();
    const engine::Vector3 lastStart = icons.back()->transform().position();
    Run(0.2);
    EXPECT_GT((icons.front()->transform().position() - firstStart).Magnitude(), 1.0f);
    EXPECT_LT((icons.back()->transform().position() - lastStart).Magnitude(), 0.01f);
    ExpectLandOn(icons, *rightGems_);
    // Taken while the icons are alive. The plain pointers dangle after the destruction, whereas a
    // Ref can be asked whether its object still exists.
    std::vector<engine::Ref<engine::GameObject>> refs(icons.begin(), icons.end());
    // By now 0.2 + 1.15 + 3.5 = 4.85 s have passed since the spawn. The last icon lands by 0.87 s
    // and is due to go at 3.87 s.
    Run(3.5);
    for (const engine::Ref<engine::GameObject>& ref : refs)
        EXPECT_FALSE(ref) << "destroyed 3 s after landing";

    // With the right row hidden (the unified menu is open) they go to the top row.
    rightRow_->alpha = 0.5f;
    // Half transparent already counts as not shown: the row's alpha is 0.5, not 0, and the icons
    // still go to the top row.
    icons = manager_->FlyingGems("ui/FlyGem", CarryableType::Gems);
    ASSERT_EQ(icons.size(), 10u);
    ExpectLandOn(icons, *topGems_);

    // No counter of that type in the shown row: nothing flies.
    log_.Mark();
    // The right row does have a cash counter, but it is still faded and is not used as a fallback.
    // The result is an empty list and a log line, not icons without a target.
    EXPECT_TRUE(manager_->FlyingGems("ui/FlyGem", CarryableType::Cash).empty());
    EXPECT_TRUE(log_.Contains("no top counter of type 0"));
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

// Runs on stopped game time like the pop-up test, and uses the banner shown by the first call as
// the starting point for the completion sequence.
TEST_F(ViewsTopNoticesTest, TheCompleteBannerGrowsItsCheckThenHidesAndTheSecondBannerDropsIn) {
    engine::GameObject* check = engine_->activeScene().CreateObject("Check", &banner_->gameObject());
    check->AddComponent<engine::ui::RectTransform>();
    manager_->checkImageTopBanner = engine::Ref<engine::ui::Image>(check->AddComponent<engine::ui::Image>());
    engine_->time().scale = 0.0f;
    // Here the second argument is a delay in seconds, unlike the target alpha of ShowTopBanner.
    // Text and alpha stay untouched until it has passed.
    manager_->ShowTopBannerV2("AREA CLEARED", 1.0f);
    Run(0.9);
    EXPECT_NE(bannerText_->text, "AREA CLEARED") << "nothing before the delay";
    EXPECT_FLOAT_EQ(banner_->alpha, 0.0f);
    // Now 1.1 s after the call, so the drop has been running for about 0.1 s and the scale is
    // still well on its way from 3 down to 1.
    Run(0.2);
    EXPECT_EQ(bannerText_->text, "AREA CLEARED");
    EXPECT_GT(banner_->transform().localScale().x, 1.5f) << "drops in from three times its size";
    Run(1.1);
    EXPECT_FLOAT_EQ(banner_->transform().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(banner_->alpha, 1.0f);

    // The check is set to zero size at once and then grows, which is why it is read before any
    // frame has run.
    manager_->ShowCompleteTopBanner();
    EXPECT_FLOAT_EQ(check->transform().localScale().x, 0.0f);
    Run(0.55);
    EXPECT_FLOAT_EQ(check->transform().localScale().x, 1.0f);
    Run(1.9);  // 2.45 s from the start
    EXPECT_FLOAT_EQ(check->transform().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(banner_->alpha, 1.0f);
    // At 3.05 s from the start both the check and the banner are gone; at 2.45 s both were still
    // fully shown.
    Run(0.6);
    EXPECT_FLOAT_EQ(check->transform().localScale().x, 0.0f);
    EXPECT_FLOAT_EQ(banner_->alpha, 0.0f);
}

// An alert lives in two places, on the tab and on the inventory button, and the test shows that
// clearing the second leaves the first alone.
TEST_F(ViewsNoticesTest, AnAlertMarksItsTabAndTheInventoryButtonUntilNoAlert) {
    engine::Scene& scene = engine_->activeScene();
    scene.BeginBuild();
    engine::GameObject* inventory = scene.CreateObject("Inventory", hud_);
    inventory->AddComponent<engine::ui::RectTransform>();
    auto* button = inventory->AddComponent<engine::ui::Button>();
    auto* animator = inventory->AddComponent<engine::Animator>();
    // The manager switches this flag on the button's animator, so the parameter is declared here
    // for the checks to read.
    animator->AddParameter({std::string(CanvasManager::kAlertFlag), engine::AnimatorParameterType::Bool});
    engine::GameObject* marker = scene.CreateObject("Marker", inventory);
    std::vector<MenuButton*> tabs;
    // Two tabs share the type Chests so that the test can see where the search stops; the Quests
    // tab in front must be passed over.
    for (MenuButtonType type : {MenuButtonType::Quests, MenuButtonType::Chests, MenuButtonType::Chests}) {
        engine::GameObject* tab = scene.CreateObject("Tab", hud_);
        tab->AddComponent<engine::ui::RectTransform>();
        tab->AddComponent<engine::ui::Button>();
        MenuButton* menuButton = tab->AddComponent<MenuButton>();
        menuButton->mbType = type;
        tabs.push_back(menuButton);
    }
    scene.EndBuild();
    manager_->openInventoryButton = engine::Ref<engine::ui::Button>(button);
    manager_->notificationObjectOnInventoryButton = engine::Ref<engine::GameObject>(marker);
    // The list order decides which tab counts as the first of its type, so tabs[1] comes before
    // tabs[2].
    for (MenuButton* tab : tabs) manager_->menuButtons.emplace_back(tab);
    // Called after the references are set, since it hides the marker through them.
    manager_->Initialisation();
    EXPECT_FALSE(marker->activeSelf()) << "hidden at start";

    // The return value of the search shows only on the tabs; the animator flag and the marker are
    // set for the button as a whole.
    manager_->ThereIsAnAlert(MenuButtonType::Chests);
    EXPECT_FALSE(tabs[0]->hasAlert());
    EXPECT_TRUE(tabs[1]->hasAlert());
    EXPECT_FALSE(tabs[2]->hasAlert()) << "only the first tab of the type";
    EXPECT_TRUE(animator->GetBool(CanvasManager::kAlertFlag));
    EXPECT_TRUE(marker->activeSelf());

    manager_->NoAlert();
    EXPECT_FALSE(animator->GetBool(CanvasManager::kAlertFlag));
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_TRUE(tabs[1]->hasAlert()) << "the tabs keep their own alerts";

    // A type no tab has still marks the inventory button.
    manager_->ThereIsAnAlert(MenuButtonType::Gems);
    EXPECT_TRUE(marker->activeSelf());
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

// The debug button starts hidden; without a debug panel it changes nothing. With one it shows the
// panel's view and leaves the player in control, and the panel's back button returns to play.
TEST_F(ViewsNoticesTest, TheDebugButtonIsHiddenAndShowsOnlyAPanelThatExists) {
    Run(0.5);
    ASSERT_EQ(manager_->activeCg.Get(), view_);
    engine::Scene& scene = engine_->activeScene();
    scene.BeginBuild();
    engine::GameObject* debugObject = scene.CreateObject("DebugButton", hud_);
    debugObject->AddComponent<engine::ui::RectTransform>();
    auto* debug = debugObject->AddComponent<engine::ui::Button>();
    scene.EndBuild();
    manager_->debugViewBtn = engine::Ref<engine::ui::Button>(debug);
    // Initialisation is run again after the button is assigned, because that is where it gets
    // hidden.
    manager_->Initialisation();
    EXPECT_FALSE(debugObject->activeSelf());

    log_.Mark();
    // The handlers are called directly here because the button is inactive; neither may leave the
    // play view while there is no panel.
    manager_->OnDebugViewButton();
    EXPECT_TRUE(log_.Contains(CanvasManager::kNoDebugPanelLog));
    EXPECT_EQ(manager_->activeCg.Get(), view_);
    manager_->OnBackButtonDebugView();
    EXPECT_EQ(manager_->activeCg.Get(), view_);

    // The panel is both registered as view 11 and assigned to debugViewCg below, the reference
    // that belongs to the debug button.
    engine::ui::CanvasGroup* panel = AddView("DebugPanel", 11);
    scene.BeginBuild();
    engine::GameObject* backObject = scene.CreateObject("Back", &panel->gameObject());
    backObject->AddComponent<engine::ui::RectTransform>();
    auto* back = backObject->AddComponent<engine::ui::Button>();
    scene.EndBuild();
    manager_->debugViewCg = engine::Ref<engine::ui::CanvasGroup>(panel);
    manager_->backButtonDebugView = engine::Ref<engine::ui::Button>(back);
    // A further run picks up the panel and its back button. It hides the debug button again, so
    // having a panel does not reveal it.
    manager_->Initialisation();
    EXPECT_FALSE(debugObject->activeSelf());
    EXPECT_FALSE(debug->isActiveAndEnabled());
    debugObject->SetActive(true);  // as a tool that shows it does
    // Set to false first, so that the true read after the press can only come from the button's
    // handler.
    Hero()->isControllable = false;
    debug->Press();
    EXPECT_EQ(manager_->activeCg.Get(), panel);
    EXPECT_TRUE(Hero()->isControllable);
    Run(0.5);
    EXPECT_FLOAT_EQ(panel->alpha, 1.0f);
    EXPECT_TRUE(Touchable(*panel));
    EXPECT_FALSE(Touchable(*view_));
    back->Press();
    Run(0.5);
    EXPECT_EQ(manager_->activeCg.Get(), view_);
    EXPECT_FLOAT_EQ(panel->alpha, 0.0f);
    EXPECT_FLOAT_EQ(view_->alpha, 1.0f);
}

// Follows one press of the claim button through all it sets off: the view, the experience bar, the
// gate, the key sound and the currency row.
TEST_F(ViewsNoticesTest, ClaimingTheKeyReturnsToPlayAndOpensTheGate) {
    engine::ui::CanvasGroup* keyView = AddView("KeyRewardView", CanvasManager::kKeyRewardView);
    engine::Scene& scene = engine_->activeScene();
    scene.BeginBuild();
    engine::GameObject* claimObject = scene.CreateObject("Claim", &keyView->gameObject());
    claimObject->AddComponent<engine::ui::RectTransform>();
    auto* claim = claimObject->AddComponent<engine::ui::Button>();
    scene.CreateObject("Gate")->AddComponent<GateUnlock>();
    engine::GameObject* rowObject = scene.CreateObject("RightRow", hud_);
    rowObject->AddComponent<engine::ui::RectTransform>();
    auto* rightRow = rowObject->AddComponent<engine::ui::CanvasGroup>();
    scene.EndBuild();
    // Starts hidden, so that an alpha of 1 at the end shows that the claim brought the row back.
    rightRow->alpha = 0.0f;
    manager_->currencyRightCg = engine::Ref<engine::ui::CanvasGroup>(rightRow);
    manager_->claimKeyButton = engine::Ref<engine::ui::Button>(claim);
    manager_->Initialisation();
    std::vector<float> barFades;
    // Records the target alpha of each fade and drops the second argument, so the check below
    // covers both the value and the number of calls.
    TavrinGameManager::Hooks().fadeExperienceBar = [&](float alpha, float) { barFades.push_back(alpha); };
    fx_->keySound = "key";
    Run(0.6);

    manager_->ShowView(CanvasManager::kKeyRewardView);
    // Lets the key view finish fading in, so that the press finds it shown and touchable.
    Run(0.6);
    log_.Mark();
    claim->Press();
    // The active view changes within the press itself, while the alphas follow over time and are
    // checked only after the next wait.
    EXPECT_EQ(manager_->activeCg.Get(), view_);
    EXPECT_EQ(barFades, std::vector<float>{1.0f});
    EXPECT_TRUE(log_.Contains(GateUnlock::kOpenGateLog));
    // The key sound is asked for (the test assets hold no clip, so the manager says so).
    EXPECT_TRUE(log_.Contains("PlaySoundFX:key") || log_.Contains("no clip \"key\""));
    Run(0.6);
    EXPECT_FLOAT_EQ(rightRow->alpha, 1.0f);
    EXPECT_FLOAT_EQ(keyView->alpha, 0.0f);
    EXPECT_FLOAT_EQ(view_->alpha, 1.0f);
}

}  // namespace
}  // namespace tavrin::test
