// The quest screens: the quest window with one view per active quest (title, progress bar, reward, claim
// and double-by-video buttons), and the heads-up quest button with its alert.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/tween.h"
#include "game/progression/quest_data.h"

namespace engine {
class Animator;
class GameObject;
}  // namespace engine

namespace engine::ui {
class Button;
class CanvasGroup;
class Image;
class Slider;
class Text;
}  // namespace engine::ui

namespace tavrin {

class QuestWindow;

// One slot of the quest window.
class QuestItemView : public engine::Component {
    ENGINE_COMPONENT(QuestItemView)

  public:
    static constexpr std::string_view kRefreshLog = "Refresh all mission view";
    static constexpr std::string_view kVideoType = "C";
    static constexpr std::string_view kVideoPlacement = "RV_Mission";
    static constexpr float kSlotFadeDuration = 1.0f;  // real time
    static constexpr float kHideStep = 0.5f;          // real time, twice before the refill
    static constexpr float kShowDelay = 0.1f;         // real time, after the refill started
    static constexpr float kShakeDuration = 1.0f;
    static constexpr float kShakeStrength = 10.0f;
    static constexpr int kShakeVibrato = 10;
    static constexpr int kShakeLoops = 999;

    // ---- Fields, in declaration order ----
    // The quest shown; scene data starts every slot on a placeholder.
    GameQuestData questData;
    engine::Ref<engine::ui::Text> titleDescLabel;
    engine::Ref<engine::ui::Slider> questProgSlider;
    engine::Ref<engine::ui::Text> questProgValueLabel;
    engine::Ref<engine::ui::Text> rewardLabel;
    engine::Ref<engine::ui::Button> claimRegular;
    engine::Ref<engine::ui::Button> claim2x;
    engine::Ref<engine::GameObject> warnNotif;
    engine::Ref<engine::GameObject> confetti;
    engine::Ref<engine::GameObject> claimCashFx;
    engine::Ref<engine::GameObject> claimXpFx;
    engine::Ref<engine::GameObject> cashIcon;
    engine::Ref<engine::GameObject> xpIcon;
    engine::Ref<engine::ui::CanvasGroup> fadeGroup;
    // The window the slot belongs to (its close button is locked during the refill).
    engine::Ref<QuestWindow> window;

    void VisitFields(engine::FieldVisitor& v) override;

    // Shows `gqd` as the quest of slot `slot` and rebinds both buttons; they take touches only when the
    // quest can be claimed.
    void Init(const GameQuestData& gqd, size_t slot);
    // Shows an empty slot: nothing to claim.
    void InitPlaceholder(size_t slot);

    // The plain claim (multiplier 1), and the claim after a watched video (2). Does nothing for a
    // placeholder or a quest whose reward was taken.
    void OnClaimRegular(int32_t mod);
    // Asks for a rewarded video; only its reward claims, doubled.
    void OnClaimRv();

    size_t slotIndex() const { return slot_; }
    // The hide-and-refill sequence after a claim is running.
    bool isRefilling() const { return refill_.IsActive(); }

  private:
    void SetButtons(bool claimable);
    void StartShake();
    void SetFx(bool confettiOn, bool fxOn);
    void StartRefillSequence();

    size_t slot_ = 0;
    engine::Tween shake_;
    engine::Sequence refill_;
    engine::Tween fade_;
};

class QuestWindow : public engine::Component {
    ENGINE_COMPONENT(QuestWindow)

  public:
    static constexpr float kFadeDuration = 0.5f;  // real time

    // ---- Fields, in declaration order ----
    std::vector<engine::Ref<QuestItemView>> questPanels;
    // The list the window shows; dropped when it closes.
    std::vector<GameQuestData> activeQuests;
    engine::Ref<engine::ui::Button> closeBtn;
    engine::Ref<engine::ui::Image> viewBackground;
    engine::Ref<engine::ui::CanvasGroup> fadeGroup;

    void VisitFields(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnDisable() override;

    // Opens on `qs`: slot i shows qs[i]; a slot with no quest, or whose quest was claimed, shows a
    // placeholder and a refill is started for it. The world pauses (time scale 0).
    void Init(const std::vector<GameQuestData>& qs);
    // Rebinds the slots to `qs` without opening.
    void UpdateData(const std::vector<GameQuestData>& qs);
    // Closes the window and with it the menu around it: the world runs again at the game's time scale.
    void Close();
    // Closes the window only (a tab switch inside the menu): the time scale stays as it is.
    void Close2();
    bool isOpen() const { return open_; }

  private:
    void BindSlots(const std::vector<GameQuestData>& qs, bool refillEmpty);
    void FadeTo(float alpha);

    bool open_ = false;
    // The backdrop's authored opacity: "shown" fades it there rather than to opaque.
    float backgroundAlpha_ = 1.0f;
};

// The heads-up button that opens the quest window; its alert tells that a quest can be claimed.
class QuestButton : public engine::Component {
    ENGINE_COMPONENT(QuestButton)

  public:
    static constexpr std::string_view kAlertFlag = "hasAlert";

    // ---- Fields, in declaration order ----
    engine::Ref<engine::GameObject> newCompletedNotif;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::ui::Button> button;
    // Shown on the button: whether a completed quest waits.
    bool hasAlert = false;

    void VisitFields(engine::FieldVisitor& v) override;
    // Awake: hides the alert marker and wires the button to the quest window.
    void Awake() override;

    void OnCompletedTask();
    void OnCloseQuestView();

  private:
    void SetAlert(bool state);
    engine::Tween pulse_;
};

}  // namespace tavrin
