// The unified menu: the tabbed inventory screen over the heads-up display (player and skins, gems,
// quests, chests, ship skins). Opening it stands the world still and takes control from the player;
// closing it gives both back. Each tab is a MenuButton.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace engine {
class Animator;
class GameObject;
}  // namespace engine

namespace engine::ui {
class Button;
class CanvasGroup;
class Text;
}  // namespace engine::ui

namespace tavrin {

class CurrencyPanelUi;
class QuestWindow;

enum class MenuButtonType : int32_t {
    Gems = 0,
    Quests = 1,
    Player = 2,
    Chests = 3,
    Weapons = 4,
};

class MenuButton : public engine::Component {
    ENGINE_COMPONENT(MenuButton)

  public:
    static constexpr std::string_view kAlertFlag = "hasAlert";

    // ---- Fields, in declaration order ----
    MenuButtonType mbType = MenuButtonType::Player;
    engine::Ref<engine::ui::Button> b;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::GameObject> notifObj;
    engine::Ref<engine::GameObject> on;
    engine::Ref<engine::GameObject> off;

    void VisitFields(engine::FieldVisitor& v) override;

    // Awake: takes the button of its own object and makes OnButtonClicked its only listener.
    void Awake() override;

    // Selects this tab (every other tab shows its unselected look) and shows its view.
    void OnButtonClicked();
    // Shows or clears the alert marker (and the animator's "hasAlert").
    void Alert(bool state);
    bool hasAlert() const { return alert_; }
    // This tab shows its selected look.
    bool isSelected() const;
    void SetSelected(bool selected);

  private:
    bool alert_ = false;
};

class UnifiedMenu : public engine::Component, public engine::SceneSingleton<UnifiedMenu> {
    ENGINE_COMPONENT(UnifiedMenu)

  public:
    static constexpr float kMenuTimescale = 1e-7f;
    static constexpr float kFadeDuration = 0.5f;  // real time: tab bar, counter rows, experience bar
    static constexpr std::string_view kOpenLog = "Unified menu opened";
    static constexpr std::string_view kCloseLog = "Unified menu closed";

    // ---- Fields, in declaration order ----
    // The tabs, in bar order.
    std::vector<engine::Ref<MenuButton>> menuButtons;
    // The views of the menu: the player view (player and ship skins), the gems view, and the quests and
    // chests view.
    engine::Ref<engine::ui::CanvasGroup> playerView;
    engine::Ref<engine::ui::CanvasGroup> gemsView;
    engine::Ref<engine::ui::CanvasGroup> questsView;
    // Inside the player view: the human skins and the ship skins; inside the quests view: the chest
    // screen (shown by the Chests tab, hidden by the Quests tab).
    engine::Ref<engine::GameObject> humanSkinsPanel;
    engine::Ref<engine::GameObject> shipSkinsPanel;
    engine::Ref<engine::GameObject> chestScreen;
    // The tab bar, the counter row at the top, and the view's captions.
    engine::Ref<engine::ui::CanvasGroup> bottomMenuCg;
    engine::Ref<engine::ui::CanvasGroup> currencyUpCg;
    std::vector<engine::Ref<CurrencyPanelUi>> currencyPanelsUi;
    engine::Ref<engine::ui::Text> playerLevelText;
    // Buttons: opens the menu (on the gameplay view), closes it, and the two settings buttons (one
    // on the gameplay view, one in the menu).
    engine::Ref<engine::ui::Button> openInventoryButton;
    engine::Ref<engine::ui::Button> closeButton;
    engine::Ref<engine::ui::Button> settingsButtonOnGameplayView;
    engine::Ref<engine::ui::Button> settingsButtonInventoryView;
    // Read-only mirror of the world's time scale after each frame (for scripts and checks).
    float worldTimescale = 1.0f;

    void VisitFields(engine::FieldVisitor& v) override;

    // Start: every view and the tab bar transparent and not taking touches, the top counter row hidden,
    // the gameplay settings button shown and the menu's hidden; the buttons wired (idempotent).
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // What CanvasManager::OnOpenInventoryButton carries out (callers go through the canvas manager):
    // opens the menu on the Player tab: a waiting level-up reward shows its panel first; the player
    // loses control; the tab bar and top counters fade in, the right counters and the experience bar
    // out; the world stands still (time scale 1e-7).
    void OnOpenInventoryButton();
    // What CanvasManager::CloseDownTheUnifiedMenuSystem carries out: closes the menu (and the quest
    // window and chest screen in it): the tab bar fades out, the time scale returns to the game's, the
    // player is controllable again and the gameplay view comes back.
    void CloseDownTheUnifiedMenuSystem();
    bool isOpen() const { return open_; }

    // Shows one of the menu's views through the canvas manager's view switch (every other view fades
    // out and stops taking touches); the player's controllability is not touched.
    void ShowView(engine::ui::CanvasGroup* view);
    engine::ui::CanvasGroup* shownView() const { return shown_.Get(); }

    // The quest window of the scene (also while hidden), or null.
    QuestWindow* FindQuestWindow() const;
    // The tab of that type, or null.
    MenuButton* Tab(MenuButtonType type) const;

    // Used by the tabs.
    void OpenQuestWindow();
    void CloseQuestWindow();
    void SetChestScreen(bool shown);
    void ShowSkinPanels(bool humanSkins);

  private:
    void Wire();
    void SetSettingsButtons(bool inMenu);
    void RefreshPlayerCaption();
    // The canvas manager's index of one of the menu's views, or -1.
    int ViewIndex(const engine::ui::CanvasGroup* view) const;

    bool open_ = false;
    int pauseToken_ = 0;
    engine::Ref<engine::ui::CanvasGroup> shown_;
};

// Registers the unified menu, its tabs, the settings panel, its switches and the link button.
void RegisterMenuComponents();

}  // namespace tavrin
