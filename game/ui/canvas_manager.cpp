// The canvas manager: view switching, the weapon buttons' list and scene state, the floating-text pool,
// and the plugs that let the characters and weapons reach it.
#include "game/ui/canvas_manager.h"

#include <algorithm>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/anim/animator.h"
#include "engine/core/component_registry.h"
#include "engine/core/ease.h"
#include "engine/core/game_object.h"
#include "engine/scene/instantiate.h"
#include "engine/text/random.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/characters/criminal_rush.h"
#include "game/characters/npc_base.h"
#include "game/core/area.h"
#include "game/core/tavrin_game_manager.h"
#include "game/fx/fx_manager.h"
#include "game/player/activate_weapon_button.h"
#include "game/player/player_canvas.h"
#include "game/player/player_controller_base.h"
#include "game/player/player_weapon.h"
#include "game/poi/gate_unlock.h"
#include "game/progression/mission_manager.h"
#include "game/progression/player_profile.h"
#include "game/progression/player_record.h"
#include "game/services/services_manager.h"
#include "game/ui/canvas_group_fade.h"
#include "game/ui/currency_panel_ui.h"
#include "game/ui/floating_text.h"
#include "game/ui/menu_buttons.h"

namespace tavrin {

namespace {

// Gives null both without a game manager and when its pcBase reference is empty, so callers test
// the result before use.
PlayerControllerBase* ActiveController() {
    const TavrinGameManager* manager = TavrinGameManager::Instance();
    return manager ? manager->pcBase.Get() : nullptr;
}

// A scene without a game manager counts as not at sea, so ApplyWeaponButtonsForScene shows the
// weapon buttons there.
bool OnOpenSea() {
    const TavrinGameManager* manager = TavrinGameManager::Instance();
    return manager && IsOpenSea(manager->activeArea);
}

// The horizontal offset of a new floating text: 20 to 30 units to one side, the side drawn first.
float DrawJitter(engine::Random& random) {
    // Two separate statements fix the order of the draws. A side of exactly 0.5 counts as
    // negative: side 0.5 with amount 24 gives -24, side 0.7 gives 24.
    const float side = random.Value();
    const float amount = random.Range(FloatingText::kJitterMin, FloatingText::kJitterMax);
    return side <= 0.5f ? -amount : amount;
}

}  // namespace

// Run-time state is left out: the handles of the waiting calls, the pool of floating texts and the
// random generators are not visited.
void CanvasManager::VisitFields(engine::FieldVisitor& v) {
    v("allViewsCG", allViewsCG);
    v("activeCg", activeCg);
    v("wholeCanvasCG", wholeCanvasCG);
    v("currencyCg", currencyCg);
    v("currencyPanelsUi", currencyPanelsUi);
    v("currencyUpCg", currencyUpCg);
    v("currencyRightCg", currencyRightCg);
    v("circleKnobCanvasGroup", circleKnobCanvasGroup);
    v("bottomMenuCg", bottomMenuCg);
    v("isUnifiedMenuOpen", isUnifiedMenuOpen);
    v("weaponButtons", weaponButtons);
    v("floatingTextTemplate", floatingTextTemplate);
    v("maxFloatingTexts", maxFloatingTexts);
    v("currencyUiParent", currencyUiParent);
    v("onDieHomePortButton", onDieHomePortButton);
    v("onDieReviveRvButton", onDieReviveRvButton);
    v("claimKeyButton", claimKeyButton);
    v("topPopupCG", topPopupCG);
    v("topPopupTopText", topPopupTopText);
    v("topPopupBottomText", topPopupBottomText);
    v("topPopupBackground", topPopupBackground);
    v("redSprite", redSprite);
    v("blueSprite", blueSprite);
    v("redColor", redColor);
    v("blueColor", blueColor);
    v("checkImageTopBanner", checkImageTopBanner);
    v("topBannerText", topBannerText);
    v("topBannerCG", topBannerCG);
    v("currencyText", currencyText);
    v("menuButtons", menuButtons);
    v("openInventoryButton", openInventoryButton);
    v("notificationObjectOnInventoryButton", notificationObjectOnInventoryButton);
    v("flyingGemTemplate", flyingGemTemplate);
    v("flyingCoinsTemplate", flyingCoinsTemplate);
    v("debugViewBtn", debugViewBtn);
    v("backButtonDebugView", backButtonDebugView);
    v("debugViewCg", debugViewCg);
}

// The order matters: the menu's views enter the list first so that the hiding loop covers them
// too, and the gameplay view is switched on after that loop, which would otherwise blank it.
void CanvasManager::Start() {
    // The unified menu's views take their places in the list (2 player, 3 gems, 7 quests and chests)
    // unless the scene put others there.
    if (const UnifiedMenu* menu = UnifiedMenu::Instance()) {
        const std::pair<int, engine::ui::CanvasGroup*> menuViews[] = {{kPlayerView, menu->playerView.Get()},
                                                                      {kGemsView, menu->gemsView.Get()},
                                                                      {kQuestsView, menu->questsView.Get()}};
        // View gives null both for an empty slot and for an index past the end, so the test covers
        // a short list as well; SetView then grows it. A view the scene already placed in the slot
        // is kept.
        for (const auto& [index, view] : menuViews)
            if (view && !View(index)) SetView(index, view);
        if (!openInventoryButton) openInventoryButton = menu->openInventoryButton;
    }
    for (const engine::Ref<engine::ui::CanvasGroup>& ref : allViewsCG)
        if (engine::ui::CanvasGroup* view = ref.Get()) {
            view->alpha = 0.0f;
            view->interactable = false;
        }
    EnableViewCanvasGroup(View(kGameplayView));
    Initialisation();
    if (engine::ui::CanvasGroup* banner = topBannerCG.Get()) banner->alpha = 0.0f;
    ApplyWeaponButtonsForScene();
}

// Resets the alerts, then connects the buttons to this manager's handlers. Running it again does
// not stack handlers, because wire clears a button's listeners before adding its own.
void CanvasManager::Initialisation() {
    // The alerts start cleared: the inventory button's marker and every tab's; a waiting chest raises
    // its tab's again.
    if (engine::GameObject* marker = notificationObjectOnInventoryButton.Get()) marker->SetActive(false);
    for (MenuButton* tab : MenuButtons()) tab->Alert(false);
    RaiseChestAlertIfDue();

    const engine::Ref<CanvasManager> self(this);
    // wire uses self by reference during this function, while the listener it adds copies self and
    // looks the manager up at each click. A button that outlives the manager then does nothing.
    auto wire = [&self](const engine::Ref<engine::ui::Button>& ref, void (CanvasManager::*action)()) {
        engine::ui::Button* button = ref.Get();
        if (!button) return;
        // This also drops listeners that other code put on the button, so extra ones have to be
        // added after Initialisation.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([self, action] {
            if (CanvasManager* manager = self.Get()) (manager->*action)();
        });
    };
    wire(openInventoryButton, &CanvasManager::OnOpenInventoryButton);
    // The debug panel's button is hidden until a tool shows it.
    if (engine::ui::Button* debug = debugViewBtn.Get()) debug->gameObject().SetActive(false);
    wire(debugViewBtn, &CanvasManager::OnDebugViewButton);
    wire(backButtonDebugView, &CanvasManager::OnBackButtonDebugView);

    // The currency display.
    if (!currencyUiParent.empty())
        if (engine::GameObject* parent = scene().Find(currencyUiParent)) {
            // Fades need a CanvasGroup, so one is added when the named parent has none. The group
            // found or made here replaces a currencyCg set in the scene; when no parent is found,
            // the scene's value stands.
            engine::ui::CanvasGroup* group = parent->GetComponent<engine::ui::CanvasGroup>();
            if (!group) group = parent->AddComponent<engine::ui::CanvasGroup>();
            currencyCg = engine::Ref<engine::ui::CanvasGroup>(group);
        }

    // The death view and the key reward view.
    wire(onDieHomePortButton, &CanvasManager::OnHomePortButton);
    wire(claimKeyButton, &CanvasManager::OnClaimKeyButton);
    wire(onDieReviveRvButton, &CanvasManager::OnReviveButton);
}

void CanvasManager::OnOpenInventoryButton() {
    if (UnifiedMenu* menu = UnifiedMenu::Instance()) {
        menu->OnOpenInventoryButton();
    } else {
        spdlog::warn("CanvasManager: no unified menu in this scene; the inventory button does nothing");
    }
}

void CanvasManager::CloseDownTheUnifiedMenuSystem() {
    if (UnifiedMenu* menu = UnifiedMenu::Instance()) {
        menu->CloseDownTheUnifiedMenuSystem();
    } else {
        spdlog::warn("CanvasManager: no unified menu in this scene to close");
    }
}

void CanvasManager::OnDebugViewButton() {
    engine::ui::CanvasGroup* debugView = debugViewCg.Get();
    if (!debugView) {
        spdlog::info(kNoDebugPanelLog);
        return;
    }
    // The two true arguments set the active controller's isControllable to true, so opening the
    // debug view does not take control from the player.
    EnableViewCanvasGroup(debugView, true, true);
}

void CanvasManager::OnBackButtonDebugView() {
    ShowView(kGameplayView);
}

void CanvasManager::RefreshUI() {
    RefreshCurrencies();
}

// A filled list decides alone: counters outside it are not refreshed. The search through the
// engine's objects runs only when the list is empty.
void CanvasManager::RefreshCurrencies() {
    if (!currencyPanelsUi.empty()) {
        for (const engine::Ref<CurrencyPanelUi>& ref : currencyPanelsUi)
            if (CurrencyPanelUi* counter = ref.Get()) counter->UpdateData();
        return;
    }
    for (CurrencyPanelUi* counter : engine().FindObjectsOfType<CurrencyPanelUi>()) counter->UpdateData();
}

// Returns to gameplay first, then plays out the reward. The steps after the switch do not depend
// on each other, so a missing experience-bar hook, gate, right row or effects manager skips just
// its own step.
void CanvasManager::OnClaimKeyButton() {
    ShowView(kGameplayView);
    if (auto& fadeBar = TavrinGameManager::Hooks().fadeExperienceBar) fadeBar(1.0f, kCurrencyFadeDuration);
    if (GateUnlock* gate = engine().FindObjectOfType<GateUnlock>()) {
        gate->OpenGate();
    } else {
        spdlog::info("CanvasManager: no gate in this scene to open");
    }
    // FlyingGems reads this group's alpha to pick its target row, so once the fade has passed
    // kRightRowShownAlpha, new icons fly to the right counters.
    if (engine::ui::CanvasGroup* right = currencyRightCg.Get()) FadeCanvasGroup(*right, 1.0f, kRightRowFade);
    if (FXManager* fx = FXManager::Instance()) fx->PlaySoundFX(fx->keySound, kKeySoundVolume);
}

void CanvasManager::OnHomePortButton() {
    TavrinGameManager* manager = TavrinGameManager::Instance();
    if (!manager) {
        spdlog::warn("CanvasManager: no game manager; the home-port button does nothing");
        return;
    }
    const engine::SceneLoader* loader = engine().sceneLoader();
    // A missing loader is treated like a missing scene. Both are checked before LoadSceneCleanly,
    // so the current scene keeps running when there is nowhere to go.
    if (!loader || !loader->Exists(kHomePortScene)) {
        spdlog::warn("CanvasManager: the scene \"{}\" is not built yet; the home-port button stays here",
                     kHomePortScene);
        return;
    }
    manager->LoadSceneCleanly(kHomePortScene);
}

void CanvasManager::OnReviveButton() {
    ServicesManager* services = ServicesManager::Instance();
    if (!services) {
        spdlog::warn("CanvasManager: no services manager; the revive video cannot be shown");
        return;
    }
    // The services object outlives the scene: the reward reaches this scene's manager only while it
    // still exists.
    const engine::Ref<TavrinGameManager> gameManager(TavrinGameManager::Instance());
    services->ShowRewardedVideo(
        [gameManager] {
            if (TavrinGameManager* gm = gameManager.Get()) {
                gm->ResurrectPlayer();
            } else {
                spdlog::warn("CanvasManager: the revive reward arrived after its scene was gone; ignored");
            }
        },
        kReviveIdentifier, kRevivePlacement);
}

// Puts a view in its slot, growing the list when needed: index 7 on a list of four entries resizes
// it to eight and leaves 4 to 6 empty. A negative index is ignored, and a null view empties the
// slot. The view that was in the slot before is not touched.
void CanvasManager::SetView(int index, engine::ui::CanvasGroup* view) {
    if (index < 0) return;
    if (static_cast<size_t>(index) >= allViewsCG.size()) allViewsCG.resize(static_cast<size_t>(index) + 1);
    allViewsCG[static_cast<size_t>(index)] = engine::Ref<engine::ui::CanvasGroup>(view);
    // The active view is spared, so putting it in the list again does not blank what the player is
    // looking at.
    if (view && view != activeCg.Get()) {
        view->alpha = 0.0f;
        SetCanvasGroupTouchable(*view, false);
    }
}

// An empty or unknown slot leaves the current view in place. setPlayerTo has an effect only
// together with setPlayerToControllable.
void CanvasManager::ShowView(int index, bool setPlayerToControllable, bool setPlayerTo) {
    engine::ui::CanvasGroup* view = View(index);
    if (!view) {
        spdlog::warn("CanvasManager: there is no view {} in this scene", index);
        return;
    }
    EnableViewCanvasGroup(view, setPlayerToControllable, setPlayerTo);
}

void CanvasManager::FadeCurrencyDisplay(float alpha, float duration) {
    if (engine::ui::CanvasGroup* group = currencyCg.Get()) FadeCanvasGroup(*group, alpha, duration);
}

// Texts and colours are written at once, before the fade, so a pop-up still on screen changes its
// content straight away and fades on from its present alpha.
void CanvasManager::ShowTopPopupWithText(const std::string& topText, const std::string& bottomText,
                                         bool isRed, bool doFadeOut) {
    if (engine::ui::Text* bottom = topPopupBottomText.Get()) bottom->text = bottomText;
    if (engine::ui::Text* top = topPopupTopText.Get()) top->text = topText;
    if (engine::ui::Image* background = topPopupBackground.Get()) {
        background->sprite = isRed ? redSprite : blueSprite;
        background->color = isRed ? redColor : blueColor;
    }
    engine::ui::CanvasGroup* popup = topPopupCG.Get();
    if (!popup) {
        spdlog::warn("CanvasManager: no top pop-up in this scene");
        return;
    }
    // A newer pop-up keeps the screen for its own time.
    topPopupFadeOut_.Kill();
    FadeCanvasGroup(*popup, 1.0f, kTopPopupFade);
    // Without a fade-out the pop-up stays until FadeOutTopPopup runs or a later pop-up asks for
    // one. The earlier pop-up's timer was stopped above, so it cannot hide this one.
    if (!doFadeOut) return;
    const engine::Ref<CanvasManager> self(this);
    // The hold is counted from the start of the fade-in, not from its end, so the time at full
    // alpha is shorter than kTopPopupHoldSeconds by the fade.
    topPopupFadeOut_ = engine()
                           .tweens()
                           .DelayedCall(kTopPopupHoldSeconds,
                                        [self] {
                                            if (CanvasManager* manager = self.Get())
                                                manager->FadeOutTopPopup();
                                        })
                           .SetTarget(engine::Ref<engine::Object>(this));
}

void CanvasManager::FadeOutTopPopup() {
    // When the pop-up is closed before its hold ends, the waiting call must go too, or it would
    // start a second fade-out later.
    topPopupFadeOut_.Kill();
    if (engine::ui::CanvasGroup* popup = topPopupCG.Get()) FadeCanvasGroup(*popup, 0.0f, kTopPopupFade);
}

// The same call shows or hides the banner, depending on fadeTo: 1 brings it up, 0 takes it away.
// The text changes immediately in both cases.
void CanvasManager::ShowTopBanner(const std::string& text, float fadeTo) {
    if (engine::ui::Text* label = topBannerText.Get()) label->text = text;
    if (engine::ui::CanvasGroup* banner = topBannerCG.Get()) FadeCanvasGroup(*banner, fadeTo, kTopBannerFade);
}

// Neither the text nor the banner changes until the delay has passed. Calls do not cancel one
// another: two calls with delays of 1 and 3 seconds both play, and the second replaces the first
// one's text.
void CanvasManager::ShowTopBannerV2(const std::string& text, float delay) {
    const engine::Ref<CanvasManager> self(this);
    engine()
        .tweens()
        .DelayedCall(
            delay,
            [self, text] {
                CanvasManager* manager = self.Get();
                if (!manager) return;
                if (engine::ui::Text* label = manager->topBannerText.Get()) label->text = text;
                engine::ui::CanvasGroup* banner = manager->topBannerCG.Get();
                if (!banner) return;
                engine::TweenScheduler& tweens = manager->engine().tweens();
                // The banner's scale at this moment is the end value, and From sets the start, so
                // the banner moves from kTopBannerV2Scale on the three axes to its own size while
                // it fades in.
                tweens.Scale(banner->transform(), banner->transform().localScale(), kTopBannerV2ScaleTime)
                    .From(engine::Vector3{kTopBannerV2Scale, kTopBannerV2Scale, kTopBannerV2Scale});
                FadeCanvasGroup(*banner, 1.0f, kTopBannerV2Fade);
            })
        .SetTarget(engine::Ref<engine::Object>(this));
}

void CanvasManager::ShowCompleteTopBanner() {
    engine::ui::Image* check = checkImageTopBanner.Get();
    if (!check) {
        spdlog::warn("CanvasManager: no check image on the top banner");
        return;
    }
    engine::TweenScheduler& tweens = engine().tweens();
    tweens.KillTarget(&check->gameObject());
    // Starting from zero makes the check grow from nothing even if an earlier call left it at full
    // size.
    tweens.Scale(check->transform(), 1.0f, kCheckGrow).From(engine::Vector3{0, 0, 0});
    const engine::Ref<CanvasManager> self(this);
    // The hold includes the time the check takes to grow. When it ends, the check shrinks and the
    // banner fades out together; both are looked up again because either may have gone in the
    // meantime.
    tweens
        .DelayedCall(kCheckHold,
                     [self] {
                         CanvasManager* manager = self.Get();
                         if (!manager) return;
                         if (engine::ui::Image* image = manager->checkImageTopBanner.Get())
                             manager->engine().tweens().Scale(image->transform(), 0.0f, kCheckGrow);
                         if (engine::ui::CanvasGroup* banner = manager->topBannerCG.Get())
                             FadeCanvasGroup(*banner, 0.0f, kTopBannerV2Fade);
                     })
        .SetTarget(engine::Ref<engine::Object>(this));
}

void CanvasManager::RefreshCurrencyTab() {
    engine::ui::Text* text = currencyText.Get();
    const PlayerProfile* profile = PlayerProfile::Instance();
    // With no label or no profile the tab keeps its old text.
    if (!text || !profile) return;
    text->text = std::to_string(profile->InventoryValue(profile_keys::kCash));
}

// The fallback search depends on the list itself being empty, not on the result: a list whose
// references have all gone gives an empty result and no search.
std::vector<MenuButton*> CanvasManager::MenuButtons() const {
    std::vector<MenuButton*> out;
    for (const engine::Ref<MenuButton>& ref : menuButtons)
        if (MenuButton* button = ref.Get()) out.push_back(button);
    if (menuButtons.empty()) out = engine().FindObjectsOfType<MenuButton>(true);
    return out;
}

// Raises the alert on the first tab of the given type; further tabs of that type are not marked.
// The inventory button is marked even when no tab matches, so the alert still shows outside the
// menu.
void CanvasManager::ThereIsAnAlert(MenuButtonType btnType) {
    MenuButton* tab = nullptr;
    for (MenuButton* button : MenuButtons())
        if (button->mbType == btnType) {
            tab = button;
            break;
        }
    if (tab) {
        tab->Alert(true);
    } else {
        spdlog::info("CanvasManager: no menu button of type {} for the alert", static_cast<int32_t>(btnType));
    }
    MarkInventoryButton(true);
}

// Clears the inventory button's marker alone. Alerts on the tabs stay until something lowers them
// on the tab itself.
void CanvasManager::NoAlert() {
    MarkInventoryButton(false);
}

// The animator flag and the marker object are independent, so a scene may have either or both.
// HasParameter keeps the flag from being set on an animator that does not define it.
void CanvasManager::MarkInventoryButton(bool state) {
    if (engine::ui::Button* inventory = openInventoryButton.Get())
        if (auto* animator = inventory->gameObject().GetComponent<engine::Animator>();
            animator && animator->HasParameter(kAlertFlag))
            animator->SetBool(kAlertFlag, state);
    if (engine::GameObject* marker = notificationObjectOnInventoryButton.Get()) marker->SetActive(state);
}

void CanvasManager::RaiseChestAlertIfDue() {
    // A chest waits when the chest manager holds chests or its active chest is completed; the game has
    // no chest manager yet, so no chest ever waits.
}

// Both the currency type and the row have to match. There is no fallback to the other row, so a
// counter that exists only at the top gives null when right is asked for.
CurrencyPanelUi* CanvasManager::CounterFor(CarryableType ct, bool right) const {
    const PanelPosition wanted = right ? PanelPosition::Right : PanelPosition::Top;
    for (CurrencyPanelUi* panel : engine().FindObjectsOfType<CurrencyPanelUi>())
        if (panel->carryableType == ct && panel->panelPosition == wanted) return panel;
    return nullptr;
}

// Launches up to kFlyingIconCount icons towards the matching counter and returns them. The icons
// destroy themselves after landing, so callers should not keep the raw pointers beyond the flight.
std::vector<engine::GameObject*> CanvasManager::FlyingGems(const std::string& iconTemplate,
                                                           CarryableType ct) {
    std::vector<engine::GameObject*> made;
    const engine::ui::CanvasGroup* rightRow = currencyRightCg.Get();
    // The right row is chosen when its group is visible enough, and also when the scene has no
    // such group.
    const bool right = !rightRow || rightRow->alpha >= kRightRowShownAlpha;
    CurrencyPanelUi* counter = CounterFor(ct, right);
    if (!counter) {
        spdlog::warn("CanvasManager: no {} counter of type {} to fly to", right ? "right" : "top",
                     static_cast<int32_t>(ct));
        return made;
    }
    if (iconTemplate.empty()) {
        spdlog::warn("CanvasManager: FlyingGems without an icon template");
        return made;
    }
    for (int i = 0; i < kFlyingIconCount; ++i) {
        // The icons start scattered around this manager's own position, at most kFlyingSpawnRadius
        // away from it.
        const engine::Vector3 from =
            transform().position() + flyRandom_.InsideUnitSphere() * kFlyingSpawnRadius;
        engine::GameObject* icon = engine::Instantiate(scene(), iconTemplate, from, {}, &gameObject());
        // A failed instantiation ends the launch. Icons made before it still fly and are returned.
        if (!icon) return made;
        icon->transform().SetPosition(from);
        made.push_back(icon);
        const float height = flyRandom_.Range(2.0f, 55.0f);
        const float duration = flyRandom_.Range(0.4f, 0.6f);
        const engine::Ref<engine::GameObject> iconRef(icon);
        engine::TweenScheduler& tweens = engine().tweens();
        // The delay grows with the index: icon 0 leaves at once, icon 3 after three times
        // kFlyingStagger. Since flights last between 0.4 and 0.6 seconds, icons may land in a
        // different order from the one they left in.
        tweens.Jump(icon->transform(), counter->transform().position(), height, 1, duration)
            .SetDelay(static_cast<float>(i) * kFlyingStagger)
            .SetEase(engine::Ease::InOutSine)
            .OnComplete([iconRef] {
                // The icon can be destroyed during its delay or flight, so it is looked up again
                // and skipped if its destruction has begun.
                engine::GameObject* landed = iconRef.Get();
                if (!landed || landed->IsDestroying()) return;
                // The scheduler is reached through the icon's own scene, so the callback needs no
                // pointer to the manager.
                engine::TweenScheduler& t = landed->scene().engine().tweens();
                t.Scale(landed->transform(), 0.0f, kFlyingShrink);
                // The wait starts together with the shrink, not after it. The call is tied to the
                // icon, which is tested once more because it may have been destroyed meanwhile.
                t.DelayedCall(kFlyingDestroyAfter, [iconRef] {
                     if (engine::GameObject* gone = iconRef.Get(); gone && !gone->IsDestroying())
                         gone->scene().Destroy(gone);
                 }).SetTarget(engine::Ref<engine::Object>(landed));
            });
    }
    return made;
}

// A negative index, one past the end, an empty slot and a view that has gone all give null, so
// callers can use it as the test for whether a view exists.
engine::ui::CanvasGroup* CanvasManager::View(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= allViewsCG.size()) return nullptr;
    return allViewsCG[static_cast<size_t>(index)].Get();
}

// Switches views in two steps: the listed views lose touches and fade out now, and the chosen one
// fades in after kViewShowDelay. cgToOmit keeps its alpha but still loses its touches.
void CanvasManager::EnableViewCanvasGroup(engine::ui::CanvasGroup* cgToShow, bool setPlayerToControllable,
                                          bool setPlayerTo, engine::ui::CanvasGroup* cgToOmit) {
    if (!cgToShow) {
        spdlog::warn("EnableViewCanvasGroup: no view to switch to");
        return;
    }
    spdlog::info(kSwitchViewLog, cgToShow->gameObject().name());
    // Asking for the view that is already active ends here, before the player flags are applied,
    // so such a call cannot be used to change isControllable.
    if (activeCg.Get() == cgToShow) return;
    // The new view counts as active from this moment, although it appears only after the delay. A
    // second request for it in between therefore returns early and does not restart the switch.
    activeCg = engine::Ref<engine::ui::CanvasGroup>(cgToShow);

    if (setPlayerToControllable)
        if (PlayerControllerBase* controller = ActiveController()) {
            controller->isControllable = setPlayerTo;
            // Cleared when control is taken away, so a finger-up noted earlier does not stay set
            // while another view is open. Giving control back leaves the flag as it is.
            if (!setPlayerTo) controller->isFingerUp = false;
        }

    // The chosen view is faded out here as well if it is in the list. The delayed call below
    // brings it back, and its FadeCanvasGroup first kills whatever is left of this fade.
    for (const engine::Ref<engine::ui::CanvasGroup>& ref : allViewsCG) {
        engine::ui::CanvasGroup* view = ref.Get();
        if (!view) continue;
        SetCanvasGroupTouchable(*view, false);
        if (view != cgToOmit) FadeCanvasGroup(*view, 0.0f, kViewFadeDuration);
    }
    if (const MissionManager* missions = MissionManager::Instance())
        if (engine::ui::CanvasGroup* quests = missions->missionCanvasGroup.Get())
            FadeCanvasGroup(*quests, cgToShow == View(kGameplayView) ? 1.0f : 0.0f, kViewFadeDuration);

    // A switch within the delay of the previous one shows only the newer view.
    pendingShow_.Kill();
    const engine::Ref<engine::ui::CanvasGroup> shown(cgToShow);
    // During the delay no listed view takes touches, so a quick second tap cannot reach the old
    // view or the new one. Touches come on as the fade-in starts, not when it is complete.
    pendingShow_ = engine()
                       .tweens()
                       .DelayedCall(kViewShowDelay,
                                    [shown] {
                                        engine::ui::CanvasGroup* view = shown.Get();
                                        if (!view) return;
                                        FadeCanvasGroup(*view, 1.0f, kViewFadeDuration);
                                        SetCanvasGroupTouchable(*view, true);
                                    })
                       .SetTarget(engine::Ref<engine::Object>(this));
}

// Skips references whose button has gone. Unlike MenuButtons, it does not search the scene when
// the list is empty.
std::vector<ActivateWeaponButton*> CanvasManager::WeaponButtons() const {
    std::vector<ActivateWeaponButton*> out;
    for (const engine::Ref<ActivateWeaponButton>& ref : weaponButtons)
        if (ActivateWeaponButton* button = ref.Get()) out.push_back(button);
    return out;
}

// Hides the weapon buttons on the open sea and shows them elsewhere. Interactable is written in
// the sea case alone; ashore it keeps the value it had.
void CanvasManager::ApplyWeaponButtonsForScene() {
    const bool atSea = OnOpenSea();
    for (ActivateWeaponButton* button : WeaponButtons()) {
        engine::GameObject& object = button->b ? button->b->gameObject() : button->gameObject();
        if (atSea)
            if (engine::ui::Button* clickable = button->b.Get()) clickable->interactable = false;
        object.SetActive(!atSea);
    }
}

// Picks a text in three steps: an idle one from the pool, then a new one while the pool is below
// its limit, then the one shown longest ago. Null means that no text could be made.
FloatingText* CanvasManager::TakeFloatingText(engine::GameObject& parent) {
    // Dead entries must go first, because the loops below use the references without testing them
    // and the pool's size is compared with the limit.
    std::erase_if(floatingTexts_, [](const engine::Ref<FloatingText>& ref) {
        const FloatingText* text = ref.Get();
        return !text || text->gameObject().IsDestroying();
    });
    FloatingText* chosen = nullptr;
    for (const engine::Ref<FloatingText>& ref : floatingTexts_)
        if (!ref->InUse()) {
            chosen = ref.Get();
            break;
        }
    // The limit is at least one: with maxFloatingTexts at 0, the first call makes a text and the
    // second takes that same text again.
    if (!chosen && static_cast<int64_t>(floatingTexts_.size()) < std::max<int32_t>(maxFloatingTexts, 1)) {
        if (floatingTextTemplate.empty()) {
            spdlog::warn("CreateFloatingText: no floatingTextTemplate");
            return nullptr;
        }
        engine::GameObject* made = engine::Instantiate(parent.scene(), floatingTextTemplate,
                                                       parent.transform().position(), {}, &parent);
        if (!made) return nullptr;
        chosen = made->GetComponent<FloatingText>();
        if (!chosen) {
            spdlog::warn("CreateFloatingText: template {} has no FloatingText", floatingTextTemplate);
            // An object without a FloatingText is of no use to the pool, so it is destroyed rather
            // than left under the parent.
            made->scene().Destroy(made);
            return nullptr;
        }
        floatingTexts_.emplace_back(chosen);
    }
    if (!chosen) {
        // Every text is on screen: the oldest one makes way.
        for (const engine::Ref<FloatingText>& ref : floatingTexts_)
            if (!chosen || ref->shownAt() < chosen->shownAt()) chosen = ref.Get();
    }
    // A reused text may still hang under the parent of its last use; a new one was already made
    // under the right one.
    if (chosen && chosen->gameObject().parent() != &parent) chosen->gameObject().SetParent(&parent, false);
    return chosen;
}

// Uses the given parent, or else the gameplay view, and returns null when there is neither. The
// text stays in the pool and may be taken again for a later message, so callers should not hold on
// to it.
FloatingText* CanvasManager::CreateFloatingText(const std::string& text, engine::Transform& location,
                                                engine::Color colorText, engine::Transform* parent,
                                                float yOffset) {
    engine::GameObject* under = nullptr;
    if (parent) {
        under = &parent->gameObject();
    } else if (engine::ui::CanvasGroup* view = View(kGameplayView)) {
        under = &view->gameObject();
    }
    if (!under || under->IsDestroying()) return nullptr;
    FloatingText* floating = TakeFloatingText(*under);
    if (!floating) return nullptr;
    // The sideways offset is drawn only once a text has been obtained, so failed calls do not
    // advance the generator.
    floating->Show(text, location, colorText, yOffset, DrawJitter(jitterRandom_));
    return floating;
}

// Idle texts waiting for reuse are included, so the size of the result is not the number of texts
// on screen.
std::vector<FloatingText*> CanvasManager::FloatingTexts() const {
    std::vector<FloatingText*> out;
    for (const engine::Ref<FloatingText>& ref : floatingTexts_)
        if (FloatingText* text = ref.Get()) out.push_back(text);
    return out;
}

// Prefers the health text on the player's canvas and falls back to the controller's own transform
// when the canvas is missing, is of another type or has no health text. Null means there is no
// active controller.
engine::Transform* PlayerHealthTextTransform() {
    PlayerControllerBase* controller = ActiveController();
    if (!controller) return nullptr;
    if (auto* canvas = dynamic_cast<PlayerCanvas*>(controller->playerCanvas.Get()))
        if (engine::ui::Text* health = canvas->playerHealthText.Get()) return &health->transform();
    return &controller->transform();
}

// Installs hooks through which characters, weapons and the game manager reach the canvas. They
// capture nothing and look up the current instance at each call, so they keep working when a scene
// change replaces the manager.
void RegisterCanvasComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<CanvasManager>();
    registry.Register<FloatingText>();

    TavrinGameManager::Hooks().showCanvasView = [](int32_t view) {
        if (CanvasManager* manager = CanvasManager::Instance()) {
            manager->ShowView(view);
        } else {
            spdlog::info("TavrinGameManager: no canvas manager; view {} is not shown", view);
        }
    };
    TavrinGameManager::Hooks().fadeCurrencyDisplay = [](float alpha, float duration) {
        if (CanvasManager* manager = CanvasManager::Instance()) manager->FadeCurrencyDisplay(alpha, duration);
    };

    CriminalRush::ShowTopPopupHook() = [](std::string_view title, std::string_view message, bool red,
                                          bool fadeOut) {
        if (CanvasManager* manager = CanvasManager::Instance())
            manager->ShowTopPopupWithText(std::string(title), std::string(message), red, fadeOut);
    };

    NPCBase::Hooks().createFloatingText = [](const std::string& text, engine::Transform* at,
                                             engine::Color color, float yOffset) {
        CanvasManager* manager = CanvasManager::Instance();
        if (!manager) return;
        // A null location stands for the player, so the text appears at the player's health text
        // or, failing that, at the controller.
        engine::Transform* where = at ? at : PlayerHealthTextTransform();
        if (!where) return;
        engine::ui::CanvasGroup* view = manager->View(CanvasManager::kGameplayView);
        manager->CreateFloatingText(text, *where, color, view ? &view->transform() : nullptr, yOffset);
    };
    // With a canvas manager its list alone counts, even if empty. Without one the engine is
    // searched for the buttons, and with no engine either the result is empty.
    PlayerWeapon::Hooks().weaponButtons = [] {
        std::vector<engine::Ref<ActivateWeaponButton>> out;
        if (const CanvasManager* manager = CanvasManager::Instance()) {
            for (ActivateWeaponButton* button : manager->WeaponButtons()) out.emplace_back(button);
        } else if (engine::Engine* current = engine::Engine::Current()) {
            for (ActivateWeaponButton* button : current->FindObjectsOfType<ActivateWeaponButton>())
                out.emplace_back(button);
        }
        return out;
    };
}

}  // namespace tavrin
