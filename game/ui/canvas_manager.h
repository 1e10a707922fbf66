// CanvasManager: the controller of an area scene's heads-up display: its views and their cross-fades,
// the gameplay view's weapon buttons, the death view's buttons, the floating hit numbers, the top pop-up
// and banner, the currency icons that fly to the counters, the counters' refresh, the menu alerts, and
// the entry points of the unified menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/tween.h"
#include "engine/math/vector.h"
#include "engine/text/random.h"
#include "game/carry/currency_display.h"

namespace engine {
class Transform;
}  // namespace engine

namespace engine::ui {
class Button;
class CanvasGroup;
class Image;
class Text;
}  // namespace engine::ui

namespace tavrin {

class ActivateWeaponButton;
class CurrencyPanelUi;
class FloatingText;
class MenuButton;
enum class CarryableType : int32_t;
enum class MenuButtonType : int32_t;

// One per area scene, on the heads-up canvas. Views are addressed by their index in allViewsCG
// (0: gameplay); the gameplay view is also the parent of every floating text. It is the scene's
// CurrencyDisplay: the carrier asks it to redraw the counters after every balance change.
class CanvasManager : public engine::Component,
                      public engine::SceneSingleton<CanvasManager>,
                      public CurrencyDisplay {
    ENGINE_COMPONENT(CanvasManager)

  public:
    static constexpr int kGameplayView = 0;
    static constexpr int kPlayerView = 2;
    static constexpr int kGemsView = 3;
    static constexpr int kQuestsView = 7;
    static constexpr int kKeyRewardView = 9;
    static constexpr int kDeathView = 10;
    static constexpr const char* kHomePortScene = "HcGame_Port";
    static constexpr const char* kReviveIdentifier = "A";
    static constexpr const char* kRevivePlacement = "RV_ResurrectPlayer";
    static constexpr float kCurrencyFadeDuration = 0.2f;
    static constexpr float kRightRowFade = 0.5f;
    static constexpr float kKeySoundVolume = 1.0f;
    static constexpr float kTopPopupFade = 0.2f;
    static constexpr float kTopPopupHoldSeconds = 3.0f;
    static constexpr float kTopBannerFade = 0.5f;
    static constexpr float kTopBannerV2Scale = 3.0f;
    static constexpr float kTopBannerV2ScaleTime = 1.0f;
    static constexpr float kTopBannerV2Fade = 0.2f;
    static constexpr float kCheckGrow = 0.5f;
    static constexpr float kCheckHold = 2.5f;
    static constexpr const char* kAlertFlag = "hasAlert";
    static constexpr int kFlyingIconCount = 10;
    static constexpr float kFlyingSpawnRadius = 25.0f;
    static constexpr float kFlyingStagger = 0.03f;
    static constexpr float kFlyingShrink = 0.2f;
    static constexpr float kFlyingDestroyAfter = 3.0f;
    static constexpr float kRightRowShownAlpha = 0.9f;
    static constexpr float kViewFadeDuration = 0.3f;  // real time
    static constexpr float kViewShowDelay = 0.15f;    // real time
    static constexpr const char* kSwitchViewLog = "Switch to view: {}";
    static constexpr const char* kNoDebugPanelLog = "CanvasManager: the debug panel is not in this build yet";
    // Floating texts above this many at once recycle the oldest one, so a long fight keeps a fixed
    // number of objects.
    static constexpr int32_t kDefaultMaxFloatingTexts = 32;
    static constexpr uint64_t kJitterSeed = 0x5EEDF10A7ull;

    // ---- Fields, in declaration order ----
    // The full-screen views by index (0 gameplay, 2 player, 3 gems, 7 quests and chests, 9 key reward,
    // 10 death); indices whose view is not in the scene stay empty.
    std::vector<engine::Ref<engine::ui::CanvasGroup>> allViewsCG;
    // The view last switched to.
    engine::Ref<engine::ui::CanvasGroup> activeCg;
    // The whole display, the currency rows, the joystick knob and the menu's tab bar.
    engine::Ref<engine::ui::CanvasGroup> wholeCanvasCG;
    // The currency display faded on death and resurrection: the group the start adds to the object
    // named currencyUiParent (kept when the object already has one).
    engine::Ref<engine::ui::CanvasGroup> currencyCg;
    std::string currencyUiParent = "CurrencyUiParent";
    // The currency counters RefreshCurrencies redraws (empty: every counter of the scene).
    std::vector<engine::Ref<CurrencyPanelUi>> currencyPanelsUi;
    engine::Ref<engine::ui::CanvasGroup> currencyUpCg;
    engine::Ref<engine::ui::CanvasGroup> currencyRightCg;
    engine::Ref<engine::ui::CanvasGroup> circleKnobCanvasGroup;
    engine::Ref<engine::ui::CanvasGroup> bottomMenuCg;
    bool isUnifiedMenuOpen = false;
    // The weapon buttons of the gameplay view, in order; the first one initialises the weapons.
    std::vector<engine::Ref<ActivateWeaponButton>> weaponButtons;
    // Template of a floating text: a canvas group with a FloatingText and its text inside.
    std::string floatingTextTemplate;
    int32_t maxFloatingTexts = kDefaultMaxFloatingTexts;
    // The death view's buttons: home to the port, and revive for a rewarded video.
    engine::Ref<engine::ui::Button> onDieHomePortButton;
    engine::Ref<engine::ui::Button> onDieReviveRvButton;
    // The key reward view's claim button.
    engine::Ref<engine::ui::Button> claimKeyButton;
    // The top pop-up: two texts over a background drawn red or blue (sprite and colour).
    engine::Ref<engine::ui::CanvasGroup> topPopupCG;
    engine::Ref<engine::ui::Text> topPopupTopText;
    engine::Ref<engine::ui::Text> topPopupBottomText;
    engine::Ref<engine::ui::Image> topPopupBackground;
    std::string redSprite = "rounded";
    std::string blueSprite = "rounded";
    engine::Color redColor{0.78f, 0.16f, 0.16f, 0.94f};
    engine::Color blueColor{0.13f, 0.36f, 0.78f, 0.94f};
    // The top banner.
    engine::Ref<engine::ui::Image> checkImageTopBanner;
    engine::Ref<engine::ui::Text> topBannerText;
    engine::Ref<engine::ui::CanvasGroup> topBannerCG;
    // The cash text RefreshCurrencyTab writes.
    engine::Ref<engine::ui::Text> currencyText;
    // The unified menu's tabs (empty: every tab of the scene), the inventory button and its alert marker.
    std::vector<engine::Ref<MenuButton>> menuButtons;
    engine::Ref<engine::ui::Button> openInventoryButton;
    engine::Ref<engine::GameObject> notificationObjectOnInventoryButton;
    // Templates of the icons FlyingGems sends to the counters.
    std::string flyingGemTemplate;
    std::string flyingCoinsTemplate;
    // The debug button (hidden at start; the ad-creative tool may show it), the debug panel's back
    // button, and the debug panel's own view (empty until the panel is part of the game).
    engine::Ref<engine::ui::Button> debugViewBtn;
    engine::Ref<engine::ui::Button> backButtonDebugView;
    engine::Ref<engine::ui::CanvasGroup> debugViewCg;

    void VisitFields(engine::FieldVisitor& v) override;

    // Start (after the scene's game initialisation): the unified menu's views fill their empty places of
    // the list; every view transparent and not interactable, then
    // view 0 fades in; the wiring below runs, the top banner turns transparent, and the weapon buttons
    // take the state of the scene's kind.
    void Start() override;

    // The button wiring (each button first loses its listeners, so a second run changes nothing): the
    // menu alerts cleared (a chest alert is raised only when a chest is waiting), the inventory button
    // opens the unified menu, the currency display's group, the death view's and key view's buttons,
    // and the debug buttons (the debug button hidden).
    void Initialisation();

    // The unified menu's entry points: every button and window opens and closes the menu here. The
    // scene's UnifiedMenu carries them out (time scale, controllability, tab bar, counter rows, views);
    // without one they are logged and do nothing.
    void OnOpenInventoryButton();
    void CloseDownTheUnifiedMenuSystem();

    // The debug button: the debug panel's view is shown and the player stays controllable. Without a
    // debug panel it is logged and nothing changes. The back button returns to the gameplay view.
    void OnDebugViewButton();
    void OnBackButtonDebugView();

    // CurrencyDisplay. RefreshCurrencies: every counter (currencyPanelsUi, or the scene's) counts to its
    // balance. RefreshUI does the same, so a caller that only saved a balance still sees it counted.
    void RefreshUI() override;
    void RefreshCurrencies() override;
    // The death view's buttons. Home port: the game manager loads "HcGame_Port" cleanly; a scene that is
    // not built is logged and refused, and the death view stays. Revive: asks the services for the
    // rewarded video "A" / "RV_ResurrectPlayer"; only its reward callback resurrects the player (and
    // only while this scene's manager still exists).
    void OnHomePortButton();
    void OnReviveButton();
    // The key reward view's claim: back to the gameplay view, the experience bar fades in (0.2 s), the
    // scene's gate opens, the right counter row fades in (0.5 s) and the key sound plays.
    void OnClaimKeyButton();

    // Switches the visible view: every other view stops taking touches and fades out (cgToOmit keeps its
    // alpha), and 0.15 s later the new one fades in and takes touches, all in real time; the missions'
    // group fades in with the gameplay view and out with every other. With
    // setPlayerToControllable the active controller's isControllable becomes setPlayerTo (false also
    // clears isFingerUp). Switching to the view already shown does nothing.
    void EnableViewCanvasGroup(engine::ui::CanvasGroup* cgToShow, bool setPlayerToControllable = false,
                               bool setPlayerTo = false, engine::ui::CanvasGroup* cgToOmit = nullptr);
    // The view of that index, or null.
    engine::ui::CanvasGroup* View(int index) const;
    // Puts a view into the list at `index` (the list grows with empty entries as needed); views built
    // by other components (menus) register themselves this way. The view starts hidden unless it is
    // the active one.
    void SetView(int index, engine::ui::CanvasGroup* view);
    // Switches to the view of that index (an empty index is logged and ignored).
    void ShowView(int index, bool setPlayerToControllable = false, bool setPlayerTo = false);

    // The currency display (currencyCg) fades to `alpha` over `duration` real seconds; nothing without
    // one.
    void FadeCurrencyDisplay(float alpha, float duration);

    // The top pop-up: texts set, background red or blue, faded in over 0.2 s; with doFadeOut it fades
    // out over 0.2 s after 3 s (real time; a newer pop-up cancels an older one's fade-out).
    void ShowTopPopupWithText(const std::string& topText, const std::string& bottomText, bool isRed,
                              bool doFadeOut);
    void FadeOutTopPopup();
    // The top banner: text set, faded to `fadeTo` over 0.5 s.
    void ShowTopBanner(const std::string& text, float fadeTo);
    // After `delay` real seconds: text set, the banner scales from 3 down to its size over 1 s and fades
    // in over 0.2 s.
    void ShowTopBannerV2(const std::string& text, float delay);
    // The check image grows from 0 to 1 over 0.5 s; 2.5 s later it shrinks to 0 over 0.5 s and the banner
    // fades out over 0.2 s.
    void ShowCompleteTopBanner();
    // The profile's cash in currencyText.
    void RefreshCurrencyTab();

    // Alerts: the first menu button of the type raises its alert, the inventory button's animator gets
    // "hasAlert" and its marker shows. NoAlert clears the inventory button's (tabs keep theirs).
    void ThereIsAnAlert(MenuButtonType btnType);
    void NoAlert();
    // Only the inventory button's mark (animator "hasAlert" and marker): a waiting level-up reward.
    void MarkInventoryButton(bool state);
    // The menu's tabs: menuButtons, or every tab of the scene when the list is empty.
    std::vector<MenuButton*> MenuButtons() const;
    // Raises the Chests alert when a chest is waiting to be opened. Chests are not part of the game
    // yet, so nothing is ever waiting and nothing is raised.
    void RaiseChestAlertIfDue();

    // Ten icons of `iconTemplate` fly from around the manager to the counter of `ct`: the right row's
    // while that row is shown (alpha at least 0.9), else the top row's. Each jumps there (height 2..55,
    // 0.4..0.6 s, 0.03 s apart), shrinks away on landing and is destroyed 3 s later. Without a counter
    // of that type in the row nothing flies. Returns the icons made.
    std::vector<engine::GameObject*> FlyingGems(const std::string& iconTemplate, CarryableType ct);
    // The counter of `ct` in the right row (right) or the top row, or null.
    CurrencyPanelUi* CounterFor(CarryableType ct, bool right) const;

    // The weapon buttons that exist, in list order.
    std::vector<ActivateWeaponButton*> WeaponButtons() const;
    // The buttons' state for the scene's kind: shown on islands (the controller's start makes them
    // clickable), hidden and not clickable on the open sea, where the ship has only its cannon.
    void ApplyWeaponButtonsForScene();

    // A rising number over `location`'s screen point under `parent` (null: the gameplay view): placed
    // 20 to 30 units left or right of the point and yOffset units above it, it pops, rises 75 units in
    // 0.33 s, fades out after 0.33 s over 0.33 s and returns to the pool 0.1 s later, following the
    // point as the camera moves. Null when nothing can show it (no template, no parent).
    FloatingText* CreateFloatingText(const std::string& text, engine::Transform& location,
                                     engine::Color colorText, engine::Transform* parent, float yOffset);
    // Every floating text made so far (shown or free).
    std::vector<FloatingText*> FloatingTexts() const;

  private:
    FloatingText* TakeFloatingText(engine::GameObject& parent);

    std::vector<engine::Ref<FloatingText>> floatingTexts_;
    engine::Tween pendingShow_;
    engine::Tween topPopupFadeOut_;
    // The texts' jitter draws from a generator of their own: how many numbers a fight shows must not
    // change what the game's generator gives the characters and the loot.
    engine::Random jitterRandom_{kJitterSeed};
    // The flights' scatter, heights and durations: a generator of their own for the same reason.
    engine::Random flyRandom_{kJitterSeed + 1};
};

// The transform hit numbers aimed at the player appear at: the active controller's health text, else
// the controller itself; null without a controller.
engine::Transform* PlayerHealthTextTransform();

// Registers the canvas manager and the floating text, and plugs them into the characters (their hit
// numbers) and the weapons (the weapon-button list).
void RegisterCanvasComponents();

}  // namespace tavrin
