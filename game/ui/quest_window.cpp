// The quest window, its slots and the heads-up quest button.
#include "game/ui/quest_window.h"

#include <cmath>
#include <numbers>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/core/tavrin_game_manager.h"
#include "game/progression/mission_manager.h"
#include "game/services/services_manager.h"
#include "game/ui/canvas_manager.h"
#include "game/ui/menu_buttons.h"

namespace tavrin {

namespace {

// Shows quests in a fixed row of slots and lets their rewards be claimed. A quest list enters
// through the window's Init or UpdateData, and BindSlots gives each entry to the slot of the same
// index or puts a placeholder there. A claim goes from a slot to MissionManager, empties the slot
// and starts a timed sequence that locks the close button, asks for fresh quests and brings the
// slot back. Opening sets the time scale to 0; Close restores it, while Close2 only hides the
// window and has the heads-up button work out its alert again.
void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.Get()) o->SetActive(shown);
}

void SetText(const engine::Ref<engine::ui::Text>& label, std::string text) {
    if (engine::ui::Text* t = label.Get()) t->text = std::move(text);
}

void SetInteractable(const engine::Ref<engine::ui::Button>& button, bool interactable) {
    if (engine::ui::Button* b = button.Get()) b->interactable = interactable;
}

// Fades a canvas group's alpha; the tween dies with the group.
engine::Tween FadeGroup(engine::Engine& e, engine::ui::CanvasGroup* group, float to, float duration) {
    if (!group) return {};
    engine::Ref<engine::ui::CanvasGroup> ref(group);
    // Ends a fade still running on this group, so that two tweens do not write the same alpha in
    // turn. The new fade starts from the alpha reached so far.
    e.tweens().KillTarget(group);
    return e.tweens().Fade(
        group, [ref] { return ref ? ref->alpha : 0.0f; },
        [ref](float a) {
            if (ref) ref->alpha = a;
        },
        to, duration);
}

// Works like FadeGroup but drives only the alpha of the image's color, leaving its red, green and
// blue alone.
engine::Tween FadeImage(engine::Engine& e, engine::ui::Image* image, float to, float duration) {
    if (!image) return {};
    engine::Ref<engine::ui::Image> ref(image);
    e.tweens().KillTarget(image);
    return e.tweens().Fade(
        image, [ref] { return ref ? ref->color.a : 0.0f; },
        [ref](float a) {
            if (ref) ref->color.a = a;
        },
        to, duration);
}

}  // namespace

// ---- QuestItemView ----

void QuestItemView::VisitFields(engine::FieldVisitor& v) {
    v("questData", questData);
    v("titleDescLabel", titleDescLabel);
    v("questProgSlider", questProgSlider);
    v("questProgValueLabel", questProgValueLabel);
    v("rewardLabel", rewardLabel);
    v("claimRegular", claimRegular);
    v("claim2x", claim2x);
    v("warnNotif", warnNotif);
    v("confetti", confetti);
    v("claimCashFx", claimCashFx);
    v("claimXpFx", claimXpFx);
    v("cashIcon", cashIcon);
    v("xpIcon", xpIcon);
    v("fadeGroup", fadeGroup);
    v("window", window);
}

// The listeners are replaced on each call because a slot is bound again and again; adding without
// clearing would claim several times per click. An unclaimable quest hides the double button,
// while the regular one stays visible but does not react.
void QuestItemView::SetButtons(bool claimable) {
    engine::Ref<QuestItemView> self(this);
    if (engine::ui::Button* regular = claimRegular.Get()) {
        regular->onClick.RemoveAllListeners();
        regular->onClick.AddListener([self] {
            if (QuestItemView* view = self.Get()) view->OnClaimRegular(1);
        });
    }
    if (engine::ui::Button* doubled = claim2x.Get()) {
        doubled->onClick.RemoveAllListeners();
        doubled->onClick.AddListener([self] {
            if (QuestItemView* view = self.Get()) view->OnClaimRv();
        });
        doubled->gameObject().SetActive(claimable);
    }
    SetInteractable(claimRegular, claimable);
    SetInteractable(claim2x, claimable);
}

void QuestItemView::Init(const GameQuestData& gqd, size_t slot) {
    // Logged before slot_ and questData are replaced, so the line tells what the slot showed until
    // now.
    spdlog::debug("QuestItemView: slot {} showed a {} reward", slot_, QuestRewardKind(questData.rewardType));
    slot_ = slot;
    // Killing the old shake puts the marker back on its rest point through OnKill. This must
    // happen before StartShake reads that point again, or the marker would wander a little further
    // with each Init.
    shake_.Kill();
    SetShown(warnNotif, false);
    const bool claimable = gqd.IsClaimable();
    SetButtons(claimable);
    if (claimable) {
        SetShown(warnNotif, true);
        StartShake();
    }
    questData = gqd;
    SetText(titleDescLabel, questData.Desc);
    if (engine::ui::Slider* slider = questProgSlider.Get()) {
        slider->minValue = 0.0f;
        // A negative target is raised to 0 so that the range does not turn around. With Target 5
        // and Progress 3 the slider runs from 0 to 5 and stands at 3, and the label reads "3 / 5".
        slider->maxValue = static_cast<float>(std::max(questData.Target, 0));
        slider->wholeNumbers = true;
        slider->SetValueWithoutNotify(static_cast<float>(questData.Progress));
    }
    SetText(questProgValueLabel,
            std::to_string(questData.Progress) + " / " + std::to_string(questData.Target));
    SetText(rewardLabel, "x" + std::to_string(questData.RewardAmount()));
    SetShown(cashIcon, questData.rewardType == QuestRewardType::Cash);
    SetShown(xpIcon, questData.rewardType == QuestRewardType::Xp);
}

void QuestItemView::InitPlaceholder(size_t slot) {
    slot_ = slot;
    shake_.Kill();
    SetShown(warnNotif, false);
    SetButtons(false);
    // The placeholder replaces the old quest so that OnClaimRegular refuses a click on an empty
    // slot.
    questData = GameQuestData::ClaimedPlaceholder();
    SetText(titleDescLabel, "New quest on its way...");
    if (engine::ui::Slider* slider = questProgSlider.Get()) {
        slider->minValue = 0.0f;
        slider->maxValue = 1.0f;
        slider->SetValueWithoutNotify(0.0f);
    }
    SetText(questProgValueLabel, "");
    SetText(rewardLabel, "");
    SetShown(cashIcon, false);
    SetShown(xpIcon, false);
}

void QuestItemView::StartShake() {
    engine::GameObject* notif = warnNotif.Get();
    if (!notif) return;
    auto* rect = notif->GetComponent<engine::ui::RectTransform>();
    if (!rect) return;
    engine::Ref<engine::ui::RectTransform> ref(rect);
    // Taken once by value; the tween and OnKill both work from this copy, since anchoredPosition
    // itself moves during the shake.
    const engine::Vector2 rest = rect->anchoredPosition;
    // A decaying wobble about the rest point, vibrato swings per loop.
    shake_ = engine()
                 .tweens()
                 .Value(0.0f, 1.0f, kShakeDuration,
                        [ref, rest](float t) {
                            if (!ref) return;
                            // The swing shrinks as t runs from 0 to 1: at t = 0.5 it has half its
                            // strength, and at t = 1 it is zero, so a loop ends on the rest point.
                            // The factor 1.3 puts the vertical swing out of step with the
                            // horizontal one.
                            const float fade = 1.0f - t;
                            const float phase =
                                t * static_cast<float>(kShakeVibrato) * 2.0f * std::numbers::pi_v<float>;
                            ref->anchoredPosition = {rest.x + kShakeStrength * fade * std::sin(phase),
                                                     rest.y + kShakeStrength * fade * std::cos(phase * 1.3f)};
                        })
                 .SetLoops(kShakeLoops)
                 .SetTarget(notif)
                 .OnKill([ref, rest] {
                     if (ref) ref->anchoredPosition = rest;
                 });
}

// fxOn can only keep the claim effects as they are or hide both. Switching one on is left to
// OnClaimRegular, which knows the reward type.
void QuestItemView::SetFx(bool confettiOn, bool fxOn) {
    SetShown(confetti, confettiOn);
    if (!fxOn) {
        SetShown(claimCashFx, false);
        SetShown(claimXpFx, false);
    }
}

void QuestItemView::OnClaimRegular(int32_t mod) {
    // Stops a second click on a quest already claimed, since the slot holds the placeholder from
    // the claim until it is bound to a new quest.
    if (questData.IsPlaceholder() || questData.isClaimed) return;
    MissionManager* missions = MissionManager::Instance();
    if (!missions) return;
    // Copied before ClaimQuest, so the choice of effect below does not depend on what questData
    // holds after that call.
    const QuestRewardType rewardType = questData.rewardType;
    // A refused claim leaves the slot as it was, with its buttons still working. mod is 1 for a
    // regular claim and 2 after a rewarded video.
    if (!missions->ClaimQuest(slot_, mod, questData.Id)) return;
    SetShown(rewardType == QuestRewardType::Cash ? claimCashFx : claimXpFx, true);
    questData = GameQuestData::ClaimedPlaceholder();
    SetShown(confetti, true);
    SetShown(warnNotif, false);
    shake_.Kill();
    SetInteractable(claimRegular, false);
    SetInteractable(claim2x, false);
    StartRefillSequence();
}

void QuestItemView::StartRefillSequence() {
    // A new claim starts the sequence over instead of letting two of them run on one slot.
    refill_.Kill();
    QuestWindow* owner = window.Get();
    // The close button is locked until the last step below. QuestWindow::Init unlocks it too, so a
    // sequence that was cut short does not keep it locked at the next opening.
    if (owner) SetInteractable(owner->closeBtn, false);
    fade_ = FadeGroup(engine(), fadeGroup.Get(), 0.0f, kSlotFadeDuration);
    // A transparent slot could still take clicks, so it stops being interactable at once, without
    // waiting for the fade.
    if (engine::ui::CanvasGroup* group = fadeGroup.Get()) group->interactable = false;
    engine::Ref<QuestItemView> self(this);
    refill_ = engine()
                  .tweens()
                  .CreateSequence()
                  .AppendInterval(kHideStep)
                  .AppendCallback([self] {
                      if (QuestItemView* v = self.Get()) v->SetFx(false, false);
                  })
                  .AppendInterval(kHideStep)
                  .AppendCallback([self] {
                      QuestItemView* v = self.Get();
                      if (!v) return;
                      v->SetFx(false, false);
                      spdlog::info("{}", kRefreshLog);
                      if (MissionManager* missions = MissionManager::Instance())
                          missions->RefreshQuests(QuestType::Any);
                  })
                  .AppendInterval(kShowDelay)
                  .AppendCallback([self] {
                      // The slot may be gone by the time a step comes due, so each callback looks
                      // it up again before using it.
                      QuestItemView* v = self.Get();
                      if (!v) return;
                      if (QuestWindow* w = v->window.Get()) SetInteractable(w->closeBtn, true);
                      v->fade_ = FadeGroup(v->engine(), v->fadeGroup.Get(), 1.0f, kSlotFadeDuration);
                      if (engine::ui::CanvasGroup* group = v->fadeGroup.Get()) group->interactable = true;
                  })
                  .SetTarget(this);
}

void QuestItemView::OnClaimRv() {
    if (!questData.IsClaimable()) return;
    ServicesManager* services = ServicesManager::Instance();
    if (!services) return;
    engine::Ref<QuestItemView> self(this);
    // Copied by value, because questData may hold another quest, or the placeholder, when the
    // video ends.
    const std::string id = questData.Id;
    services->ShowRewardedVideo(
        [self, id] {
            // The reward may come late: it doubles only the quest the slot still shows.
            if (QuestItemView* view = self.Get(); view && view->questData.Id == id) view->OnClaimRegular(2);
        },
        std::string(kVideoType), std::string(kVideoPlacement));
}

// ---- QuestWindow ----

void QuestWindow::VisitFields(engine::FieldVisitor& v) {
    v("questPanels", questPanels);
    v("activeQuests", activeQuests);
    v("closeBtn", closeBtn);
    v("viewBackground", viewBackground);
    v("fadeGroup", fadeGroup);
}

void QuestWindow::Awake() {
    // Keeps the alpha the scene gave the backdrop before a fade changes it. FadeTo multiplies by
    // it: with 0.6 stored, FadeTo(1) ends at 0.6 and FadeTo(0) at 0.
    if (const engine::ui::Image* backdrop = viewBackground.Get()) backgroundAlpha_ = backdrop->color.a;
    engine::Ref<QuestWindow> self(this);
    if (engine::ui::Button* close = closeBtn.Get()) {
        close->onClick.RemoveAllListeners();
        close->onClick.AddListener([self] {
            if (QuestWindow* w = self.Get()) w->Close();
        });
    }
    for (const auto& panel : questPanels)
        if (QuestItemView* view = panel.Get(); view && !view->window) view->window = this;
}

void QuestWindow::OnDisable() {
    // Leaves the window in its closed state however it was deactivated, so the next opening fades
    // in from alpha 0.
    activeQuests.clear();
    if (engine::ui::CanvasGroup* group = fadeGroup.Get()) group->alpha = 0.0f;
    open_ = false;
}

void QuestWindow::FadeTo(float alpha) {
    FadeGroup(engine(), fadeGroup.Get(), alpha, kFadeDuration);
    FadeImage(engine(), viewBackground.Get(), alpha * backgroundAlpha_, kFadeDuration);
}

void QuestWindow::BindSlots(const std::vector<GameQuestData>& qs, bool refillEmpty) {
    // Only collects whether a slot is without a quest. The refresh waits until the loop is done,
    // so the list is not replaced while it is still being read.
    bool open = false;
    // Counts slots, not quests: with three slots and two quests the third becomes a placeholder,
    // and quests beyond the last slot are not shown.
    for (size_t i = 0; i < questPanels.size(); ++i) {
        QuestItemView* view = questPanels[i].Get();
        const bool hasQuest = i < qs.size() && !qs[i].IsPlaceholder() && !qs[i].isClaimed;
        // Comes before the test for a missing view, so a slot whose panel is unset still counts as
        // empty.
        if (!hasQuest) open = true;
        if (!view) continue;
        if (!view->window) view->window = this;
        if (hasQuest)
            view->Init(qs[i], i);
        else
            view->InitPlaceholder(i);
    }
    // A claimed quest left by a cut-short refill, or a stored list shorter than the slots: refill now.
    if (refillEmpty && open)
        if (MissionManager* missions = MissionManager::Instance()) missions->RefreshQuests(QuestType::Any);
}

void QuestWindow::Init(const std::vector<GameQuestData>& qs) {
    gameObject().SetActive(true);
    open_ = true;
    FadeTo(1.0f);
    SetInteractable(closeBtn, true);
    for (const auto& panel : questPanels) {
        QuestItemView* view = panel.Get();
        // A slot in the middle of its refill is left alone, because its sequence controls the
        // group's alpha and interactability and will bring it back itself.
        if (!view || view->isRefilling()) continue;
        if (engine::ui::CanvasGroup* group = view->fadeGroup.Get()) {
            group->alpha = 1.0f;
            group->interactable = true;
        }
    }
    activeQuests = qs;
    BindSlots(qs, true);
    // Written directly, without a pause token, so whoever closes the window must set the scale
    // again: Close does so, or the menu around it.
    engine().time().scale = 0.0f;
}

void QuestWindow::UpdateData(const std::vector<GameQuestData>& qs) {
    activeQuests = qs;
    // Passing false means that a list with empty slots does not ask for another refresh, so an
    // update cannot set off the next one.
    BindSlots(qs, false);
}

void QuestWindow::Close() {
    // The menu around the window closes with it (the canvas manager's close ends at the game's time
    // scale); a window opened from the gameplay view gives the game its time scale back itself.
    const UnifiedMenu* menu = UnifiedMenu::Instance();
    CanvasManager* canvas = CanvasManager::Instance();
    // Without a canvas manager even an open menu takes the other branch, so the time scale is
    // restored either way.
    if (menu && menu->isOpen() && canvas) {
        canvas->CloseDownTheUnifiedMenuSystem();
    } else {
        float scale = 1.0f;
        if (const TavrinGameManager* manager = TavrinGameManager::Instance())
            scale = manager->globalTimescale;
        engine().time().scale = scale;
    }
    // The menu's own closing may already have run Close2 through CloseQuestWindow, so Close2 has
    // to bear being run twice in a row.
    Close2();
}

// Leaves the time scale alone on purpose: UnifiedMenu::CloseQuestWindow relies on this to close
// the window while the menu stays open.
void QuestWindow::Close2() {
    FadeTo(0.0f);
    for (const auto& panel : questPanels)
        if (QuestItemView* view = panel.Get()) SetShown(view->confetti, false);
    gameObject().SetActive(false);
    QuestButton* button = nullptr;
    if (MissionManager* missions = MissionManager::Instance()) button = missions->questButton.Get();
    // The search over the scene is only the fallback for a mission manager that is absent or has
    // no button set.
    if (!button) button = engine().FindObjectOfType<QuestButton>();
    if (button) button->OnCloseQuestView();
}

// ---- QuestButton ----

void QuestButton::VisitFields(engine::FieldVisitor& v) {
    v("newCompletedNotif", newCompletedNotif);
    v("animator", animator);
    v("button", button);
    v("hasAlert", hasAlert);
}

void QuestButton::Awake() {
    SetShown(newCompletedNotif, false);
    if (!button) button = gameObject().GetComponent<engine::ui::Button>();
    if (engine::ui::Button* b = button.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([] {
            if (MissionManager* missions = MissionManager::Instance()) missions->ShowQuestWindow();
        });
    }
}

void QuestButton::SetAlert(bool state) {
    hasAlert = state;
    if (engine::Animator* a = animator.Get()) a->SetBool(kAlertFlag, state);
}

void QuestButton::OnCompletedTask() {
    SetShown(newCompletedNotif, true);
    SetAlert(true);
    // The menu's Quests tab and the inventory button tell it too.
    if (CanvasManager* canvas = CanvasManager::Instance()) canvas->ThereIsAnAlert(MenuButtonType::Quests);
    engine::GameObject* notif = newCompletedNotif.Get();
    // Further completed quests leave a running pulse alone. Starting again would reset the scale
    // and make the marker jump.
    if (notif && !pulse_.IsActive()) {
        notif->transform().SetLocalScale({1, 1, 1});
        // Grows to 1.25 times its size in 0.45 and back in another 0.45, without end, until
        // OnCloseQuestView kills it.
        pulse_ =
            engine().tweens().Scale(notif->transform(), 1.25f, 0.45f).SetLoops(-1, engine::LoopType::Yoyo);
    }
}

void QuestButton::OnCloseQuestView() {
    SetAlert(false);
    if (CanvasManager* canvas = CanvasManager::Instance()) {
        // Clears the marker on all the tabs the canvas manager lists, not just Quests. The Quests
        // alert is raised again below if a reward is still waiting.
        for (MenuButton* tab : canvas->MenuButtons()) tab->Alert(false);
        canvas->NoAlert();
    }
    bool completed = false;
    if (MissionManager* missions = MissionManager::Instance())
        for (const GameQuestData& quest : missions->activeQuests)
            if (quest.IsClaimable()) completed = true;
    if (completed) {
        OnCompletedTask();
        // Returning here keeps the marker and its pulse going while an unclaimed reward remains.
        return;
    }
    pulse_.Kill();
    // The pulse may have been stopped in mid-swing, at 1.1 for example, so the normal size is set
    // by hand.
    if (engine::GameObject* notif = newCompletedNotif.Get()) notif->transform().SetLocalScale({1, 1, 1});
    SetShown(newCompletedNotif, false);
}

}  // namespace tavrin
