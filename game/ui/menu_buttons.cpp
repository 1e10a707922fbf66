// The unified menu and its tabs.
#include "game/ui/menu_buttons.h"

#include <functional>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/anim/animator.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller_base.h"
#include "game/progression/mission_manager.h"
#include "game/progression/player_profile.h"
#include "game/progression/upgrade_database.h"
#include "game/ui/canvas_group_fade.h"
#include "game/ui/canvas_manager.h"
#include "game/ui/currency_panel_ui.h"
#include "game/ui/open_url_btn.h"
#include "game/ui/quest_window.h"
#include "game/ui/settings_menu.h"
#include "game/ui/xp_canvas.h"

namespace tavrin {

namespace {

// Runs a tabbed menu laid over the gameplay view. A click on a tab marks it selected, then tells
// the UnifiedMenu singleton which view, chest screen, quest window and skin panel go with its
// type; views are switched through the canvas manager. Opening and closing are opposite sequences
// guarded by open_: they trade player control, the right-hand counters and the experience bar
// against the tab bar, and slow the world through a pause token. The quest window writes the time
// scale itself, so the menu puts its own value back after opening or closing that window.
void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.Get()) o->SetActive(shown);
}

// Clearing first makes a repeated call harmless: the button ends with fn as its one listener
// instead of firing it twice. It also drops listeners added elsewhere, so add extra ones after
// this has run. An unset button is skipped.
void Rewire(const engine::Ref<engine::ui::Button>& button, std::function<void()> fn) {
    engine::ui::Button* b = button.Get();
    if (!b) return;
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener(std::move(fn));
}

// Without a game manager in the scene the time scale falls back to 1, normal speed.
float GameTimescale() {
    const TavrinGameManager* gm = TavrinGameManager::Instance();
    return gm ? gm->globalTimescale : 1.0f;
}

}  // namespace

// ---- MenuButton ----

void MenuButton::VisitFields(engine::FieldVisitor& v) {
    v("mbType", mbType);
    v("b", b);
    v("animator", animator);
    v("notifObj", notifObj);
    v("on", on);
    v("off", off);
}

void MenuButton::Awake() {
    // A button assigned in the scene is kept; the search on the tab's own object only fills an
    // empty reference.
    if (!b) b = engine::Ref<engine::ui::Button>(gameObject().GetComponent<engine::ui::Button>());
    // The listener holds a Ref and tests it at each click instead of keeping a raw this, so a
    // click that comes after the tab is gone does nothing.
    const engine::Ref<MenuButton> self(this);
    Rewire(b, [self] {
        if (MenuButton* tab = self.Get()) tab->OnButtonClicked();
    });
    if (engine::Animator* a = animator.Get()) a->SetEnabled(true);
}

void MenuButton::Alert(bool state) {
    alert_ = state;
    if (engine::Animator* a = animator.Get()) a->SetBool(kAlertFlag, state);
    SetShown(notifObj, state);
}

bool MenuButton::isSelected() const {
    const engine::GameObject* o = on.Get();
    return o && o->activeSelf();
}

void MenuButton::SetSelected(bool selected) {
    SetShown(on, selected);
    SetShown(off, !selected);
}

// The tab is marked even when there is no menu or its view is unset; only the switch below needs
// the menu. All listed tabs are cleared first, this one included, so SetSelected(true) has to come
// after the loop.
void MenuButton::OnButtonClicked() {
    UnifiedMenu* menu = UnifiedMenu::Instance();
    if (menu)
        for (const auto& ref : menu->menuButtons)
            if (MenuButton* tab = ref.Get()) tab->SetSelected(false);
    SetSelected(true);
    if (!menu) return;
    // Five tabs share three views. Quests and Chests both show questsView and differ in whether
    // the quest window or the chest screen is up; Player and Weapons both show playerView and
    // differ in the skin panel. Each case therefore also puts away what another tab may have left
    // open.
    switch (mbType) {
        case MenuButtonType::Quests:
            menu->ShowView(menu->questsView.Get());
            menu->SetChestScreen(false);
            menu->OpenQuestWindow();
            break;
        case MenuButtonType::Chests:
            menu->ShowView(menu->questsView.Get());
            menu->CloseQuestWindow();
            menu->SetChestScreen(true);
            break;
        case MenuButtonType::Player:
            menu->ShowView(menu->playerView.Get());
            menu->SetChestScreen(false);
            menu->CloseQuestWindow();
            menu->ShowSkinPanels(true);
            break;
        case MenuButtonType::Weapons:
            menu->ShowView(menu->playerView.Get());
            menu->SetChestScreen(false);
            menu->CloseQuestWindow();
            menu->ShowSkinPanels(false);
            break;
        case MenuButtonType::Gems:
            menu->ShowView(menu->gemsView.Get());
            menu->SetChestScreen(false);
            menu->CloseQuestWindow();
            break;
    }
}

// ---- UnifiedMenu ----

void UnifiedMenu::VisitFields(engine::FieldVisitor& v) {
    v("menuButtons", menuButtons);
    v("playerView", playerView);
    v("gemsView", gemsView);
    v("questsView", questsView);
    v("humanSkinsPanel", humanSkinsPanel);
    v("shipSkinsPanel", shipSkinsPanel);
    v("chestScreen", chestScreen);
    v("bottomMenuCg", bottomMenuCg);
    v("currencyUpCg", currencyUpCg);
    v("currencyPanelsUi", currencyPanelsUi);
    v("playerLevelText", playerLevelText);
    v("openInventoryButton", openInventoryButton);
    v("closeButton", closeButton);
    v("settingsButtonOnGameplayView", settingsButtonOnGameplayView);
    v("settingsButtonInventoryView", settingsButtonInventoryView);
    // The private open_ is visited under the name isOpen.
    v("isOpen", open_);
    v("worldTimescale", worldTimescale);
}

void UnifiedMenu::Start() {
    // The alpha is set directly, without a fade, so nothing of the menu shows at scene start.
    // Touches are switched off as well, because a transparent group could otherwise still take
    // them from the gameplay view.
    for (engine::ui::CanvasGroup* view : {playerView.Get(), gemsView.Get(), questsView.Get()})
        if (view) {
            view->alpha = 0.0f;
            SetCanvasGroupTouchable(*view, false);
        }
    if (engine::ui::CanvasGroup* bar = bottomMenuCg.Get()) {
        bar->alpha = 0.0f;
        SetCanvasGroupTouchable(*bar, false);
    }
    if (engine::ui::CanvasGroup* top = currencyUpCg.Get()) top->alpha = 0.0f;
    SetChestScreen(false);
    SetSettingsButtons(false);
    Wire();
}

void UnifiedMenu::LateUpdate() {
    // Copied in LateUpdate, so a change made later in the same frame shows up here one frame
    // later.
    worldTimescale = engine().time().scale;
}

void UnifiedMenu::OnDestroy() {
    // A menu destroyed while open gives its pause back here; otherwise the token would stay on the
    // engine's pause stack with nobody left to pop it. Token 0 means no pause is held.
    if (pauseToken_ != 0) engine().pauses().Pop(engine().time(), pauseToken_);
    pauseToken_ = 0;
}

void UnifiedMenu::Wire() {
    // The menu opens and closes through the canvas manager, as every other caller does.
    Rewire(openInventoryButton, [] {
        if (CanvasManager* canvas = CanvasManager::Instance())
            canvas->OnOpenInventoryButton();
        else
            spdlog::warn("Inventory button: the scene has no canvas manager");
    });
    Rewire(closeButton, [] {
        if (CanvasManager* canvas = CanvasManager::Instance())
            canvas->CloseDownTheUnifiedMenuSystem();
        else
            spdlog::warn("Menu close button: the scene has no canvas manager");
    });
    auto openSettings = [] {
        if (SettingsMenu* settings = SettingsMenu::Instance())
            settings->OpenSettingsMenu();
        else
            spdlog::warn("Settings button: the scene has no settings panel");
    };
    Rewire(settingsButtonOnGameplayView, openSettings);
    Rewire(settingsButtonInventoryView, openSettings);
}

// One flag drives both buttons in opposite directions, so the gameplay button and the menu button
// are not shown together.
void UnifiedMenu::SetSettingsButtons(bool inMenu) {
    if (engine::ui::Button* b = settingsButtonInventoryView.Get()) b->gameObject().SetActive(inMenu);
    if (engine::ui::Button* b = settingsButtonOnGameplayView.Get()) b->gameObject().SetActive(!inMenu);
}

void UnifiedMenu::RefreshPlayerCaption() {
    engine::ui::Text* text = playerLevelText.Get();
    const PlayerProfile* profile = PlayerProfile::Instance();
    if (!text || !profile) return;
    // At level 3 with 250 points this reads "LEVEL 3  ·  250 XP". It is written only when the menu
    // opens, so points gained while it is open appear at the next opening.
    text->text = fmt::format("LEVEL {}  ·  {} XP", profile->player.playerLevel, profile->player.playerExp);
}

void UnifiedMenu::OnOpenInventoryButton() {
    // A second call while open would repeat the fades and jump back to the Player tab.
    if (open_) return;
    if (XPCanvas* xp = XPCanvas::Instance(); xp && xp->thereIsLevelUpRewardToBeRedeemed) xp->LevelUpPanel();

    CanvasManager* canvas = CanvasManager::Instance();
    engine::ui::CanvasGroup* view = playerView.Get();
    ShowView(view);
    if (PlayerControllerBase* pc = ActivePlayerController()) {
        pc->isControllable = false;
        pc->isFingerUp = false;
    }
    SetSettingsButtons(true);
    if (engine::ui::CanvasGroup* top = currencyUpCg.Get()) FadeCanvasGroup(*top, 1.0f, kFadeDuration);
    for (const auto& ref : currencyPanelsUi)
        if (CurrencyPanelUi* counter = ref.Get()) counter->UpdateData();
    if (canvas)
        if (engine::ui::CanvasGroup* right = canvas->currencyRightCg.Get())
            FadeCanvasGroup(*right, 0.0f, kFadeDuration);
    if (auto& fadeBar = TavrinGameManager::Hooks().fadeExperienceBar) fadeBar(0.0f, kFadeDuration);
    RefreshPlayerCaption();
    engine::ui::CanvasGroup* bar = bottomMenuCg.Get();
    if (bar) SetCanvasGroupTouchable(*bar, true);
    // Set before the Player tab is clicked below: that click runs CloseQuestWindow, which writes
    // the menu's time scale back only while open_ is true.
    open_ = true;
    if (canvas) canvas->isUnifiedMenuOpen = true;
    if (MenuButton* player = Tab(MenuButtonType::Player)) player->OnButtonClicked();
    // (Selecting the equipped skin in the skin shop joins here once skins are part of the game.)
    if (canvas) canvas->RaiseChestAlertIfDue();
    if (bar) FadeCanvasGroup(*bar, 1.0f, kFadeDuration);
    // The test keeps the menu to one token, to match the single Pop on closing. At 1e-7, ten real
    // minutes move the world by about 0.00006 seconds.
    if (pauseToken_ == 0) pauseToken_ = engine().pauses().Push(engine().time(), kMenuTimescale);
    spdlog::info("{}", kOpenLog);
}

void UnifiedMenu::CloseDownTheUnifiedMenuSystem() {
    if (!open_) return;
    // Runs while open_ is still true, so it may write the menu's time scale once more. The Pop and
    // Reset below must come later, or the game would stay almost frozen after closing.
    CloseQuestWindow();
    SetChestScreen(false);
    engine::ui::CanvasGroup* bar = bottomMenuCg.Get();
    if (bar) {
        FadeCanvasGroup(*bar, 0.0f, kFadeDuration);
        SetCanvasGroupTouchable(*bar, false);
    }
    if (pauseToken_ != 0) engine().pauses().Pop(engine().time(), pauseToken_);
    pauseToken_ = 0;
    // The menu is the outermost modal: whatever ran inside it, play resumes at the game's time scale.
    engine().pauses().Reset(engine().time(), GameTimescale());
    open_ = false;
    CanvasManager* canvas = CanvasManager::Instance();
    if (canvas) canvas->isUnifiedMenuOpen = false;
    SetSettingsButtons(false);
    if (engine::ui::CanvasGroup* top = currencyUpCg.Get()) FadeCanvasGroup(*top, 0.0f, kFadeDuration);
    if (canvas)
        if (engine::ui::CanvasGroup* right = canvas->currencyRightCg.Get())
            FadeCanvasGroup(*right, 1.0f, kFadeDuration);
    if (auto& fadeBar = TavrinGameManager::Hooks().fadeExperienceBar) fadeBar(1.0f, kFadeDuration);
    // Control returns to whichever controller is active now, which need not be the one that lost
    // it on opening.
    if (PlayerControllerBase* pc = ActivePlayerController()) pc->isControllable = true;
    // The gameplay view comes back; the switch fades the menu's views out with every other.
    shown_ = {};
    if (canvas) canvas->EnableViewCanvasGroup(canvas->View(CanvasManager::kGameplayView));
    spdlog::info("{}", kCloseLog);
}

int UnifiedMenu::ViewIndex(const engine::ui::CanvasGroup* view) const {
    // Tested first because an unset view field also reads as null and would otherwise match a null
    // argument.
    if (!view) return -1;
    if (view == playerView.Get()) return CanvasManager::kPlayerView;
    if (view == gemsView.Get()) return CanvasManager::kGemsView;
    if (view == questsView.Get()) return CanvasManager::kQuestsView;
    return -1;
}

void UnifiedMenu::ShowView(engine::ui::CanvasGroup* view) {
    // A view the scene left unset changes nothing: the view shown before stays up and shown_ keeps
    // its value.
    if (!view) return;
    CanvasManager* canvas = CanvasManager::Instance();
    if (!canvas) {
        spdlog::warn("UnifiedMenu: no canvas manager to show the view {}", view->gameObject().name());
        return;
    }
    // The view takes its place in the canvas manager's list when the scene left it empty, so the next
    // switch fades it out with every other view.
    if (const int index = ViewIndex(view); index >= 0 && !canvas->View(index)) canvas->SetView(index, view);
    shown_ = engine::Ref<engine::ui::CanvasGroup>(view);
    canvas->EnableViewCanvasGroup(view);
}

QuestWindow* UnifiedMenu::FindQuestWindow() const {
    // The true argument includes inactive objects. Close2 deactivates the window, so a search
    // among active objects would miss it once it has been closed.
    return engine().FindObjectOfType<QuestWindow>(true);
}

MenuButton* UnifiedMenu::Tab(MenuButtonType type) const {
    // If two tabs have the same type, the first in bar order is taken.
    for (const auto& ref : menuButtons)
        if (MenuButton* tab = ref.Get(); tab && tab->mbType == type) return tab;
    return nullptr;
}

void UnifiedMenu::OpenQuestWindow() {
    MissionManager* missions = MissionManager::Instance();
    if (!missions) {
        spdlog::warn("Quests tab: the scene has no mission manager");
        return;
    }
    // The window's close button closes the whole menu around it (QuestWindow::Close).
    missions->ShowQuestWindow();
    // The window sets its own pause; inside the menu the menu's pause holds.
    if (open_) engine().time().scale = kMenuTimescale;
}

void UnifiedMenu::CloseQuestWindow() {
    QuestWindow* window = FindQuestWindow();
    // Stopping here for a closed window matters, because Close2 also makes the quest button clear
    // the alert markers of the tabs, which a plain tab change should not do.
    if (!window || !window->isOpen()) return;
    // Close2 and not Close: with the menu open, Close asks the canvas manager to close the whole
    // menu, which would lead back into this method.
    window->Close2();
    // A window opened from the gameplay view before the menu has set the scale to 0, and Close2
    // leaves it there.
    if (open_) engine().time().scale = kMenuTimescale;
}

void UnifiedMenu::SetChestScreen(bool shown) {
    SetShown(chestScreen, shown);
}

void UnifiedMenu::ShowSkinPanels(bool humanSkins) {
    // Taking both states from one flag keeps the two panels from overlapping in the player view.
    SetShown(humanSkinsPanel, humanSkins);
    SetShown(shipSkinsPanel, !humanSkins);
}

void RegisterMenuComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<MenuButton>();
    registry.Register<UnifiedMenu>();
    registry.Register<SettingsMenu>();
    registry.Register<SettingsMenuToggle>();
    registry.Register<OpenUrlBtn>();
    haptics::PlugIntoGame();
}

}  // namespace tavrin
