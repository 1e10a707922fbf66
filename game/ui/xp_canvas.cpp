// The experience bar, the level-up button and the level-up panel.
#include "game/ui/xp_canvas.h"

#include <limits>
#include <optional>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/math/vector.h"
#include "engine/scene/instantiate.h"
#include "engine/text/number.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/carry/carryable_type.h"
#include "game/carry/player_carry_multiple.h"
#include "game/core/tavrin_game_manager.h"
#include "game/fx/fx_manager.h"
#include "game/player/player_canvas.h"
#include "game/player/player_controller_base.h"
#include "game/progression/experience.h"
#include "game/progression/ledger_text.h"
#include "game/progression/player_level.h"
#include "game/progression/player_profile.h"
#include "game/services/services_manager.h"
#include "game/ui/canvas_manager.h"
#include "game/ui/menu_buttons.h"

namespace tavrin {

namespace {

// Draws the experience bar from the player's profile, and offers, shows and pays the level-up
// rewards waiting there. Profile hooks, registered at the end, bring in experience and level
// changes; CheckForLevelUps then puts a pending reward in adLevelUp and shows the button that
// opens the panel. The panel stops game time while it is open. Its close button and a finished
// video both pay through GiveCoinsReward, which must run before CloseLevelUpPanel because closing
// clears adLevelUp. After closing, a timer looks for the next pending reward, so several can be
// offered in turn.
constexpr const char* kNextRewardTimer = "XPCanvas.CheckForLevelUps";

void SetText(const engine::Ref<engine::ui::Text>& text, const std::string& value) {
    if (engine::ui::Text* t = text.Get()) t->text = value;
}

std::string Number(float v) {
    return engine::text::FormatShortest(v);
}

// Empty without a game manager; used only as the area label of the video log event.
std::string AreaNameNow() {
    if (TavrinGameManager* gm = TavrinGameManager::Instance()) return std::string(AreaName(gm->activeArea));
    return {};
}

// Null without a game manager or while it has no controller set, so callers must check the result.
PlayerControllerBase* ActiveController() {
    if (TavrinGameManager* gm = TavrinGameManager::Instance()) return gm->pcBase.Get();
    return nullptr;
}

}  // namespace

// adLevelUp, shownLevel_, paused_ and the tween handles are not visited; Start sets shownLevel_
// from the profile, and CheckForLevelUps finds the offered entry again.
void XPCanvas::VisitFields(engine::FieldVisitor& v) {
    v("cg", cg);
    v("xpSliderCg", xpSliderCg);
    v("xpSlider", xpSlider);
    v("expText", expText);
    v("levelText", levelText);
    v("levelUpHappened", levelUpHappened);
    v("levelUpCanvasGroup", levelUpCanvasGroup);
    v("confettiExplosion", confettiExplosion);
    v("levelUpText", levelUpText);
    v("levelValueText", levelValueText);
    v("healthValueText", healthValueText);
    v("powerValueText", powerValueText);
    v("previousLevelValueText", previousLevelValueText);
    v("previousHealthValueText", previousHealthValueText);
    v("previousPowerValueText", previousPowerValueText);
    v("coinsAmountText", coinsAmountText);
    v("coinsAmountRVText", coinsAmountRVText);
    v("closeButton", closeButton);
    v("rvLevelUpButton", rvLevelUpButton);
    v("levelUpHappenedOnce", levelUpHappenedOnce);
    v("thereIsLevelUpRewardToBeRedeemed", thereIsLevelUpRewardToBeRedeemed);
    v("openLevelUpUiButton", openLevelUpUiButton);
    v("isPanelOpen", isPanelOpen);
    v("adLevelUpKey", adLevelUpKey);
}

void XPCanvas::Start() {
    if (PlayerProfile* profile = PlayerProfile::Instance()) {
        // Taken before AddExp(0), so if that call raises the level-up hook, LevelUpHappened
        // compares with the level the player already had and does not animate it as new.
        shownLevel_ = profile->player.playerLevel;
        profile->AddExp(0);
    }
    if (engine::ui::CanvasGroup* panel = levelUpCanvasGroup.Get()) {
        // The panel's object stays active and is only made transparent, so raycasts must be
        // switched off too, or the invisible panel could take taps meant for what lies under it.
        panel->alpha = 0.0f;
        panel->blocksRaycasts = false;
        panel->interactable = false;
    }
    if (engine::GameObject* confetti = confettiExplosion.Get()) confetti->SetActive(false);
    BindButtons();
    // Hidden before CheckForLevelUps, which shows it again when a reward is pending; in the
    // opposite order a waiting reward would lose its button.
    SetLevelUpButtonShown(false);
    CheckForLevelUps();
}

void XPCanvas::OnDestroy() {
    // A panel that goes with its scene must not leave the game paused.
    if (paused_) {
        // Only a panel that set the scale to 0 itself restores it here; with paused_ false the
        // time scale belongs to others and is left alone. Without a manager, play resumes at 1.
        float scale = 1.0f;
        if (const TavrinGameManager* gm = TavrinGameManager::Instance()) scale = gm->globalTimescale;
        engine().time().scale = scale;
        paused_ = false;
    }
}

// Old listeners are removed first, so binding twice cannot make one tap act twice. The listeners
// hold a Ref and look it up at the tap, so a tap after this component is gone does nothing.
void XPCanvas::BindButtons() {
    engine::Ref<XPCanvas> self(this);
    if (engine::ui::Button* b = closeButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([self] {
            if (XPCanvas* x = self.Get()) x->OnCloseLevelUpPanelButtonClicked();
        });
    }
    if (engine::ui::Button* b = rvLevelUpButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([self] {
            if (XPCanvas* x = self.Get()) x->OnRvButtonClicked();
        });
    }
    if (engine::ui::Button* b = openLevelUpUiButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([self] {
            if (XPCanvas* x = self.Get()) x->LevelUpPanel();
        });
    }
}

void XPCanvas::SetLevelUpButtonShown(bool shown) {
    if (engine::ui::Button* b = openLevelUpUiButton.Get()) b->gameObject().SetActive(shown);
}

// ---- The bar ----

void XPCanvas::RefreshXp() {
    PlayerProfile* profile = PlayerProfile::Instance();
    if (!profile) return;
    const int32_t level = profile->player.playerLevel;
    // Also "MAX" when the table ends earlier: no row for the next level means no more experience.
    const bool atEnd = level >= experience::kDisplayMaxLevel ||
                       level == std::numeric_limits<int32_t>::max() || !profile->MaxLevel(level + 1);
    if (atEnd) {
        ShowMaxLevel();
        // The number is capped at kDisplayMaxLevel, but a table that ends earlier shows the level
        // really reached.
        SetText(levelText,
                std::to_string(level >= experience::kDisplayMaxLevel ? experience::kDisplayMaxLevel : level));
        return;
    }
    if (!profile->currentLevel) {
        spdlog::warn("XPCanvas: the level table has no row for level {}; the bar is not drawn", level);
        return;
    }
    const PlayerLevel& row = *profile->currentLevel;
    if (engine::ui::Slider* slider = xpSlider.Get()) {
        // The slider runs over the level's absolute experience range, while the label counts from
        // the level's start. With minExp 100, maxExp 250 and 160 experience, the bar stands at 160
        // between 100 and 250 and the label reads "60/150".
        slider->minValue = static_cast<float>(row.minExp);
        slider->maxValue = static_cast<float>(row.maxExp);
        // The running tween is stopped first, or two tweens would write the same slider. The new
        // one starts from the value the slider has now, so quick gains continue the movement
        // instead of restarting it.
        barTween_.Kill();
        engine::Ref<engine::ui::Slider> ref(slider);
        barTween_ = engine()
                        .tweens()
                        .To([ref] { return ref ? ref->value() : 0.0f; },
                            [ref](float value) {
                                if (ref) ref->SetValue(value);
                            },
                            static_cast<float>(profile->player.playerExp), kBarTweenDuration)
                        .SetTarget(engine::Ref<engine::Object>(slider));
    }
    // Widened to 64 bits before subtracting, so the differences cannot overflow a 32-bit integer.
    const int64_t into = static_cast<int64_t>(profile->player.playerExp) - row.minExp;
    const int64_t span = static_cast<int64_t>(row.maxExp) - row.minExp;
    SetText(expText, std::to_string(into) + "/" + std::to_string(span));
    SetText(levelText, std::to_string(row.level));
}

void XPCanvas::ShowMaxLevel() {
    if (engine::ui::Slider* slider = xpSlider.Get()) {
        // A bar tween still running would pull the slider back from its full value.
        barTween_.Kill();
        slider->SetValue(slider->maxValue);
    }
    SetText(expText, std::string(kMaxLevelText));
}

// ---- Rewards ----

void XPCanvas::LevelUpHappened() {
    const PlayerProfile* profile = PlayerProfile::Instance();
    const bool levelled = profile && profile->player.playerLevel > shownLevel_;
    if (profile) shownLevel_ = profile->player.playerLevel;
    if (levelled) {
        levelUpHappened = true;
        if (PlayerControllerBase* pc = ActiveController()) {
            if (auto* canvas = dynamic_cast<PlayerCanvas*>(pc->playerCanvas.Get())) canvas->AnimateUp();
        }
    }
    CheckForLevelUps();
}

// Brings the offer, the open button and the inventory mark in line with the profile. While the
// panel is open adLevelUp is left alone, because the panel shows and later pays exactly that
// entry. The sound plays on every call that finds a reward, including those from Start and from
// the timer after a close.
void XPCanvas::CheckForLevelUps() {
    thereIsLevelUpRewardToBeRedeemed = false;
    PlayerProfile* profile = PlayerProfile::Instance();
    AttributeEntry pending = profile ? experience::FindPendingLevelUpReward(*profile) : nullptr;
    if (!pending) {
        if (!isPanelOpen) {
            adLevelUp = nullptr;
            adLevelUpKey.clear();
            SetLevelUpButtonShown(false);
        }
        // The inventory button keeps its mark only for a tab's alert (a quest to claim).
        if (CanvasManager* canvas = CanvasManager::Instance()) {
            bool tabAlert = false;
            for (const MenuButton* tab : canvas->MenuButtons()) tabAlert = tabAlert || tab->hasAlert();
            canvas->MarkInventoryButton(tabAlert);
        }
        return;
    }
    if (!isPanelOpen) {
        adLevelUp = pending;
        adLevelUpKey = pending->key;
    }
    thereIsLevelUpRewardToBeRedeemed = true;
    // With the panel open the button stays hidden; the check run by the timer after closing brings
    // it back if a reward still waits.
    SetLevelUpButtonShown(!isPanelOpen);
    // The inventory button is marked too: opening the menu shows the waiting reward first.
    if (CanvasManager* canvas = CanvasManager::Instance()) canvas->MarkInventoryButton(true);
    if (FXManager* fx = FXManager::Instance()) fx->PlaySoundFX(fx->levelUpSound, FXManager::kLevelUpVolume);
}

// Writes the record only; this method does not refresh the button or the offer, which follow at
// the next CheckForLevelUps.
void XPCanvas::LevelUpTest(int32_t playerLevel, bool isCollected) {
    if (PlayerProfile* profile = PlayerProfile::Instance()) {
        experience::RecordLevelUpReward(*profile, playerLevel, isCollected);
    }
}

// The level is read back from the entry's key. Empty when nothing is offered or the key yields no
// level.
std::optional<int32_t> XPCanvas::OfferedLevel() const {
    if (!adLevelUp) return std::nullopt;
    return experience::LevelFromRewardKey(adLevelUp->key);
}

// ---- The panel ----

void XPCanvas::SetPanelInteractive(bool on) {
    if (engine::ui::CanvasGroup* panel = levelUpCanvasGroup.Get()) {
        panel->blocksRaycasts = on;
        panel->interactable = on;
    }
}

void XPCanvas::LevelUpPanel() {
    if (isPanelOpen) return;
    // The held offer may be missing or already collected, so the profile is searched once more
    // before giving up.
    if (!experience::IsPending(adLevelUp)) CheckForLevelUps();
    if (!experience::IsPending(adLevelUp)) {
        spdlog::info("XPCanvas: no level-up reward is waiting; the panel stays closed");
        return;
    }
    PlayerProfile* profile = PlayerProfile::Instance();
    if (!profile) return;
    // Set only after the last early return, so a refused opening leaves neither the flag nor the
    // time scale changed.
    isPanelOpen = true;
    levelUpHappenedOnce = true;
    SetLevelUpButtonShown(false);

    engine().time().scale = 0.0f;
    // Tells OnDestroy that the zero time scale comes from this panel and must be undone if the
    // scene goes first.
    paused_ = true;
    engine::ui::CanvasGroup* panel = levelUpCanvasGroup.Get();
    if (engine::GameObject* confetti = confettiExplosion.Get()) confetti->SetActive(false);
    if (panel) {
        panel->alpha = 0.0f;
        SetPanelInteractive(true);
        // A closing fade may still be running when the panel is reopened; left alive, it would
        // pull alpha towards 0 against the new fade.
        engine().tweens().KillTarget(panel);
        engine::Ref<engine::ui::CanvasGroup> ref(panel);
        panelFade_ = engine().tweens().Fade(
            panel, [ref] { return ref ? ref->alpha : 0.0f; },
            [ref](float a) {
                if (ref) ref->alpha = a;
            },
            1.0f, kPanelFadeDuration);
        panelPunch_.Kill(true);
        panelPunch_ =
            engine()
                .tweens()
                .PunchScale(panel->transform(), engine::Vector3{0.1f, 0.1f, 0.1f}, kPunchDuration, 1, 1.0f)
                .SetDelay(kPunchDelay);
    }
    // Off above and on here, so the effect is activated afresh even if it was still active from an
    // earlier opening.
    if (engine::GameObject* confetti = confettiExplosion.Get()) confetti->SetActive(true);

    const std::optional<int32_t> lvl = OfferedLevel();
    // The reward's level is the one reached, so the row before it supplies the "previous" texts.
    // For a level 5 reward, row 4 fills the old level, health and power and row 5 the new ones.
    const PlayerLevel* p = lvl ? profile->FindLevel(*lvl - 1) : nullptr;
    const PlayerLevel* q = lvl ? profile->FindLevel(*lvl) : nullptr;
    if (!p || !q) {
        spdlog::error("XPCanvas: the level table lacks the rows of the reward \"{}\"; nothing will be paid",
                      adLevelUp->key);
    }
    SetText(levelUpText, q ? std::to_string(q->level) : std::to_string(*lvl));
    SetText(levelValueText, q ? std::to_string(q->level) : std::string("-"));
    SetText(healthValueText, q ? Number(q->playerHpAtThisLevel) : std::string("-"));
    SetText(powerValueText, q ? Number(q->swordBaseDamage) : std::string("-"));
    SetText(previousLevelValueText, p ? std::to_string(p->level) : std::string("-"));
    SetText(previousHealthValueText, p ? Number(p->playerHpAtThisLevel) : std::string("-"));
    SetText(previousPowerValueText, p ? Number(p->swordBaseDamage) : std::string("-"));
    // Both amounts are worked out for display only; GiveCoinsReward asks for the reward again when
    // it pays. A missing reward shows as 0.
    const std::optional<experience::LevelUpReward> plain =
        lvl ? experience::RewardForLevel(*profile, *lvl, false) : std::nullopt;
    const std::optional<experience::LevelUpReward> rv =
        lvl ? experience::RewardForLevel(*profile, *lvl, true) : std::nullopt;
    SetText(coinsAmountText, std::to_string(plain ? plain->cash : 0));
    SetText(coinsAmountRVText, std::to_string(rv ? rv->cash : 0));
}

// Pays the offered reward at most once and returns whether it was paid. Any failed check leaves
// the player's cash and gems as they were. isRV selects the video amount, and the panel must still
// be holding its offer in adLevelUp.
bool XPCanvas::GiveCoinsReward(bool isRV) {
    PlayerProfile* profile = PlayerProfile::Instance();
    const std::optional<int32_t> lvl = OfferedLevel();
    if (!profile || !lvl || !experience::IsPending(adLevelUp)) {
        spdlog::info("XPCanvas: no level-up reward to pay");
        return false;
    }
    const std::optional<experience::LevelUpReward> reward = experience::RewardForLevel(*profile, *lvl, isRV);
    if (!reward) {
        spdlog::error("XPCanvas: no level-table row {} for the reward of level {}; nothing paid", *lvl - 1,
                      *lvl);
        // Marked collected although nothing was paid: left pending, a reward without a table row
        // would be offered again after each close.
        experience::RecordLevelUpReward(*profile, *lvl, true);
        return false;
    }
    // The carrier is checked before the reward is recorded, so with no one to receive it the
    // reward stays pending instead of being lost.
    PlayerControllerBase* pc = ActiveController();
    PlayerCarryMultiple* carrier = pc ? pc->playerCarryMultiple.Get() : nullptr;
    if (!carrier) {
        spdlog::warn("XPCanvas: no player carrier; the reward of level {} keeps waiting", *lvl);
        return false;
    }
    // Recorded before paying, so nothing (a second tap, a late video callback) can pay it twice.
    experience::RecordLevelUpReward(*profile, *lvl, true);
    carrier->AddItem(CarryableType::Cash, reward->cash);
    carrier->AddItem(CarryableType::Gems, reward->gems);
    if (CanvasManager* canvas = CanvasManager::Instance()) {
        if (reward->cash > 0) canvas->FlyingGems(canvas->flyingCoinsTemplate, CarryableType::Cash);
        if (reward->gems > 0) canvas->FlyingGems(canvas->flyingGemTemplate, CarryableType::Gems);
    }
    spdlog::info("XPCanvas: level {} reward paid: {} cash, {} gems{}", *lvl, reward->cash, reward->gems,
                 isRV ? " (video)" : "");
    if (ServicesManager* services = ServicesManager::Instance()) {
        const std::string kind = isRV ? "RV" : "Looting";
        services->LogLevelUpEvent(reward->cash, "LevelUp", kind);
        services->LogLevelUpGemsEvent(reward->gems, "LevelUp", kind);
    }
    return true;
}

void XPCanvas::CloseLevelUpPanel() {
    if (!isPanelOpen) return;
    // Cleared before the timer's check, since CheckForLevelUps takes up no new offer while the
    // panel counts as open.
    isPanelOpen = false;
    levelUpHappenedOnce = false;
    if (engine::ui::CanvasGroup* panel = levelUpCanvasGroup.Get()) {
        engine().tweens().KillTarget(panel);
        engine::Ref<engine::ui::CanvasGroup> ref(panel);
        panelFade_ = engine().tweens().Fade(
            panel, [ref] { return ref ? ref->alpha : 0.0f; },
            [ref](float a) {
                if (ref) ref->alpha = a;
            },
            0.0f, kPanelFadeDuration);
    }
    // Taps are refused at once, while the panel is still fading out, so its buttons cannot be
    // pressed again.
    SetPanelInteractive(false);
    if (engine::GameObject* confetti = confettiExplosion.Get()) confetti->SetActive(false);

    // The unified menu keeps the world still when the panel was opened over it; otherwise play resumes.
    float scale = 1.0f;
    if (const TavrinGameManager* gm = TavrinGameManager::Instance()) scale = gm->globalTimescale;
    if (const CanvasManager* cm = CanvasManager::Instance(); cm && cm->isUnifiedMenuOpen)
        scale = kMenuTimescale;
    engine().time().scale = scale;
    paused_ = false;

    // Dropping the offer also makes a video that finishes later fail the comparison in
    // OnRvButtonClicked's callback.
    adLevelUp = nullptr;
    adLevelUpKey.clear();
    // Runs on real time because the time scale may still be the menu's, which would change or hold
    // up a timer on game time.
    Invoke(
        kNextRewardTimer, kNextRewardDelay, [this] { CheckForLevelUps(); }, /*realtime=*/true);
}

void XPCanvas::OnCloseLevelUpPanelButtonClicked() {
    if (!isPanelOpen) return;
    // The result is not used: the panel closes even if nothing was paid, and a reward kept waiting
    // for lack of a carrier can be offered again by the timer.
    GiveCoinsReward(false);
    CloseLevelUpPanel();
    levelUpHappened = false;
    // Hides the button for the pause before the next check, which shows it again if another reward
    // is pending.
    SetLevelUpButtonShown(false);
}

void XPCanvas::OnRvButtonClicked() {
    spdlog::info("RV logic here");
    if (!isPanelOpen) return;
    ServicesManager* services = ServicesManager::Instance();
    if (!services) {
        spdlog::info("XPCanvas: no services manager; the video offer is not available");
        return;
    }
    services->canShowAd = true;
    // The callback may come after the panel was closed or the scene changed: it pays only while the
    // same reward is still on show.
    engine::Ref<XPCanvas> self(this);
    // Keeps the entry on show at the tap. If a video started for the level 5 reward ends when the
    // panel already shows level 6, the entries differ and nothing is paid. The panel stays open
    // meanwhile, so the close button can still pay the plain amount first.
    AttributeEntry offered = adLevelUp;
    services->ShowRewardedVideo(
        [self, offered] {
            XPCanvas* x = self.Get();
            if (!x || !x->isPanelOpen || x->adLevelUp != offered) {
                spdlog::info("XPCanvas: the level-up video finished after its offer closed; nothing paid");
                return;
            }
            x->OnRvFinished();
        },
        std::string(kRvIdentifier), std::string(kRvPlacement));
    // Logged when the video is asked for, whether or not it is watched to the end; the level is 0
    // without a profile.
    const int32_t level = PlayerProfile::Instance() ? PlayerProfile::Instance()->player.playerLevel : 0;
    services->LogRvInitiatedDesignEvent("LevelUp", AreaNameNow(), level);
}

// Pays before closing, as the close button does. A second callback for the same video finds the
// panel closed and stops here.
void XPCanvas::OnRvFinished() {
    if (!isPanelOpen) return;
    GiveCoinsReward(true);
    SetLevelUpButtonShown(false);
    CloseLevelUpPanel();
    levelUpHappened = false;
}

// ---- Registration ----

void RegisterXpComponents() {
    engine::ComponentRegistry::Global().Register<XPCanvas>();

    // The hooks look up XPCanvas::Instance() at each call instead of keeping a pointer, so they
    // work across scene changes and the bar's hooks do nothing where no bar exists.
    PlayerProfileHooks& hooks = PlayerProfile::Hooks();
    hooks.levelUpHappened = [] {
        if (XPCanvas* x = XPCanvas::Instance()) {
            // The level-up is handled before the bar is redrawn, so one hook call updates both the
            // reward offer and the new level's range.
            x->LevelUpHappened();
            x->RefreshXp();
        }
    };
    hooks.refreshXp = [] {
        if (XPCanvas* x = XPCanvas::Instance()) x->RefreshXp();
    };
    hooks.showMaxLevel = [] {
        if (XPCanvas* x = XPCanvas::Instance()) x->ShowMaxLevel();
    };
    // The pending reward is part of the profile: it is recorded even in a scene without the bar.
    hooks.recordLevelUpReward = [](int32_t level) {
        if (PlayerProfile* profile = PlayerProfile::Instance())
            experience::RecordLevelUpReward(*profile, level, false);
    };

    TavrinGameManager::Hooks().fadeExperienceBar = [](float alpha, float duration) {
        XPCanvas* x = XPCanvas::Instance();
        engine::ui::CanvasGroup* group = x ? x->xpSliderCg.Get() : nullptr;
        if (!group) return;
        engine::Ref<engine::ui::CanvasGroup> ref(group);
        // An earlier fade of the same group is stopped first, or a fade-in and a fade-out would
        // both write alpha. The new one starts from the current alpha, so reversing halfway does
        // not jump.
        x->engine().tweens().KillTarget(group);
        x->engine().tweens().Fade(
            group, [ref] { return ref ? ref->alpha : 0.0f; },
            [ref](float a) {
                if (ref) ref->alpha = a;
            },
            alpha, duration);
    };
}

}  // namespace tavrin
