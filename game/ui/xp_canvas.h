// XPCanvas: the experience bar on the heads-up display, the level-up button, and the level-up panel that
// pays the waiting level-up rewards (plainly, or tripled by a rewarded video).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/tween.h"
#include "game/progression/player_record.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace engine::ui {
class Button;
class CanvasGroup;
class RectTransform;
class Slider;
class Text;
}  // namespace engine::ui

namespace tavrin {

class XPCanvas : public engine::Component, public engine::SceneSingleton<XPCanvas> {
    ENGINE_COMPONENT(XPCanvas)

  public:
    static constexpr std::string_view kMaxLevelText = "MAX LEVEL";
    static constexpr std::string_view kRvPlacement = "RV_LevelUp";
    static constexpr std::string_view kRvIdentifier = "B";
    static constexpr float kBarTweenDuration = 0.5f;
    static constexpr float kPanelFadeDuration = 0.5f;
    static constexpr float kPunchDelay = 0.1f;
    static constexpr float kPunchDuration = 0.3f;
    static constexpr float kNextRewardDelay = 0.02f;  // real time
    // The time scale while the unified menu is open (the world stands still, real-time tweens run).
    static constexpr float kMenuTimescale = 1e-7f;

    // ---- Fields, in declaration order ----
    engine::Ref<engine::ui::CanvasGroup> cg;
    engine::Ref<engine::ui::CanvasGroup> xpSliderCg;
    engine::Ref<engine::ui::Slider> xpSlider;
    engine::Ref<engine::ui::Text> expText;
    engine::Ref<engine::ui::Text> levelText;
    bool levelUpHappened = false;
    // The level-up panel: its fade group (on its own top canvas) and its parts.
    engine::Ref<engine::ui::CanvasGroup> levelUpCanvasGroup;
    engine::Ref<engine::GameObject> confettiExplosion;
    engine::Ref<engine::ui::Text> levelUpText;
    engine::Ref<engine::ui::Text> levelValueText;
    engine::Ref<engine::ui::Text> healthValueText;
    engine::Ref<engine::ui::Text> powerValueText;
    engine::Ref<engine::ui::Text> previousLevelValueText;
    engine::Ref<engine::ui::Text> previousHealthValueText;
    engine::Ref<engine::ui::Text> previousPowerValueText;
    engine::Ref<engine::ui::Text> coinsAmountText;
    engine::Ref<engine::ui::Text> coinsAmountRVText;
    engine::Ref<engine::ui::Button> closeButton;
    engine::Ref<engine::ui::Button> rvLevelUpButton;
    bool levelUpHappenedOnce = false;
    bool thereIsLevelUpRewardToBeRedeemed = false;
    // The heads-up button that opens the panel; shown while a reward waits.
    engine::Ref<engine::ui::Button> openLevelUpUiButton;
    // True from LevelUpPanel until CloseLevelUpPanel.
    bool isPanelOpen = false;
    // The key of the pending reward being offered (adLevelUp's key), "" when none.
    std::string adLevelUpKey;

    // The pending-reward entry being offered, or null.
    AttributeEntry adLevelUp;

    void VisitFields(engine::FieldVisitor& v) override;

    // Start (after the scene's game start): AddExp(0) draws the bar and levels up if experience already
    // passed the threshold; the panel is hidden; the buttons are bound; the next reward is looked for.
    void Start() override;
    void OnDestroy() override;

    // ---- The bar ----
    void RefreshXp();
    // The bar full with the text "MAX LEVEL".
    void ShowMaxLevel();

    // ---- Rewards ----
    // After a level-up: the rise animation over the player, then CheckForLevelUps.
    void LevelUpHappened();
    // Offers the oldest pending reward (levels 0..20): sets adLevelUp, shows the level-up button, plays
    // the level-up sound. Clears the offer when nothing waits.
    void CheckForLevelUps();
    // Records the reward of `playerLevel`: pending, or collected (saved).
    void LevelUpTest(int32_t playerLevel, bool isCollected);

    // ---- The panel ----
    // Opens the panel for adLevelUp, pausing the game (time scale 0). Does nothing while nothing waits
    // or the panel is already open.
    void LevelUpPanel();
    // Pays the reward of adLevelUp's level (the row of that level - 1): once, through the carrier, and
    // records it collected at once; the canvas manager flies coins and gems to their counters. Returns
    // whether it was paid.
    bool GiveCoinsReward(bool isRV);
    // Fades the panel out, marks the shown reward collected, restores the time scale, and 0.02 s later
    // offers the next pending reward.
    void CloseLevelUpPanel();
    void OnCloseLevelUpPanelButtonClicked();
    void OnRvButtonClicked();
    void OnRvFinished();

  private:
    void BindButtons();
    void SetLevelUpButtonShown(bool shown);
    void SetPanelInteractive(bool on);
    // The level named in adLevelUp's key, if any.
    std::optional<int32_t> OfferedLevel() const;

    engine::Tween barTween_;
    engine::Tween panelFade_;
    engine::Tween panelPunch_;
    // The open panel holds the game at time scale 0.
    bool paused_ = false;
    // The level the bar last drew: a level-up call that the guard turned away animates nothing.
    int32_t shownLevel_ = 0;
};

// Registers XPCanvas and plugs it into the profile (experience display, reward recording) and the game
// manager (the bar's fade).
void RegisterXpComponents();

}  // namespace tavrin
