// The player's health: maximum, changes, regeneration, the power-mode offer and death.
#include "game/player/player_health.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/tween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller_base.h"
#include "game/player/player_health_hooks.h"
#include "game/progression/player_profile.h"

namespace tavrin {

namespace {

// Carries the player's hit points from the level row to death. SetValues derives the maximum and
// the regeneration rate; after that damage, heals and the regeneration in Update go through
// ModifyHealth, which also starts the power-mode offer and reports death. isInCombat and
// outOfCombatTimer tie hits to regeneration: a hit stops it, and OutOfCombat and Update let it
// resume. hpHasFallenBelowFiftyPercent marks a running offer from ShowPowerModeOffer until
// EndPowerModeOffer, and OnDestroy reads it to decide whether a view must be taken off the screen.
constexpr std::string_view kOutOfCombatTimer = "OutOfCombat";
constexpr std::string_view kOfferEndTimer = "PowerModeOfferEnd";
constexpr std::string_view kHasAlert = "hasAlert";

Area CurrentArea() {
    if (const TavrinGameManager* gm = TavrinGameManager::Instance()) return gm->activeArea;
    return Area::Area1;
}

// The tween outlives this call, so its callbacks hold a Ref and test it each time: a group that is
// gone reads as 0 and is not written. The shared tween id lets OnDestroy stop the fade. Without a
// current engine the alpha stays as it is.
void FadeGroup(engine::ui::CanvasGroup& group, float to, float duration) {
    const engine::Ref<engine::ui::CanvasGroup> ref(&group);
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    e->tweens()
        .Fade(
            engine::Ref<engine::Object>(&group.gameObject()), [ref] { return ref ? ref->alpha : 0.0f; },
            [ref](float a) {
                if (engine::ui::CanvasGroup* g = ref.Get()) g->alpha = a;
            },
            to, duration)
        .SetId(PlayerHealth::kPowerModeOfferTweenId);
}

}  // namespace

void PlayerHealth::VisitFields(engine::FieldVisitor& v) {
    v("healthSlider", healthSlider);
    v("currentHealth", currentHealth);
    v("maximumHealth", maximumHealth);
    v("regenAmount", regenAmount);
    v("regenMultiplier", regenMultiplier);
    v("isDead", isDead);
    v("isInCombat", isInCombat);
    v("howLongBeforeYouAreOutOfCombat", howLongBeforeYouAreOutOfCombat);
    v("outOfCombatTimer", outOfCombatTimer);
    v("hpHasFallenBelowFiftyPercent", hpHasFallenBelowFiftyPercent);
}

PlayerControllerBase* PlayerHealth::Controller() const {
    return gameObject().GetComponent<PlayerControllerBase>();
}

bool PlayerHealth::IsShip() const {
    const PlayerControllerBase* pc = Controller();
    return pc && pc->pcType == PlayerControllerType::Boat;
}

void PlayerHealth::Start() {
    SetValues();
}

void PlayerHealth::SetValues() {
    const PlayerProfile* profile = PlayerProfile::Instance();
    if (!profile || !profile->currentLevel) {
        spdlog::warn("PlayerHealth: no current level row; health values kept ({} / {})",
                     HealthLogNumber(currentHealth), HealthLogNumber(maximumHealth));
        return;
    }
    const PlayerLevel& row = *profile->currentLevel;
    const bool ship = IsShip();
    const PowerModeValues power = CurrentPowerMode();
    const SkinShopBonus skin = ActiveSkinBonus(ship);
    // 1. and 2.
    const float base = std::trunc(ship ? row.playerHpAtThisLevelShip : row.playerHpAtThisLevel);
    // Stored without regenMultiplier, because Update multiplies it in again from this base;
    // storing the product would apply the multiplier twice. A rate of 3 becomes 6 on the ship.
    regenBase_ = ship ? row.hpRegenRate * kShipRegenFactor : row.hpRegenRate;
    regenAmount = *regenBase_ * regenMultiplier;
    // The base is cut to a whole number before the bonuses apply: 120.8 becomes 120, and with
    // power mode 1.5 and skin bonus 1.2 the maximum is 216. A living player restarts at 120, not
    // 216, and regeneration fills the rest.
    maximumHealth = base * power.hpMultiplier * skin.bonusHealthMultiplier;
    // A dead player keeps his health: a level-up or power-mode end must not bring the body back above 0.
    if (!isDead) currentHealth = base;
    // 3.
    engine::ui::Slider* slider = healthSlider.Get();
    if (slider) slider->maxValue = maximumHealth;
    // 4.
    if (CurrentArea() == Area::Port) {
        // SetValues only hides the bar and the canvas; it does not show them again when called
        // later in another area.
        if (slider) slider->gameObject().SetActive(false);
        const PlayerControllerBase* pc = Controller();
        // The overhead canvas is hidden for the walking controller only; a ship in the port loses
        // just its health bar.
        if (pc && pc->pcType == PlayerControllerType::Human) {
            if (engine::Component* canvas = pc->playerCanvas.Get()) canvas->gameObject().SetActive(false);
        }
    }
}

// The order of the steps matters: the new health is stored first, because the offer, the death
// check and the final cap all judge the changed value. With a maximum of 100, a hit of -60 from
// full health leaves 40, which is below 50 and opens the offer. Only the upper end is capped, so
// health can go below 0, and further hits on a dead player still lower it without reporting death
// again.
void PlayerHealth::ModifyHealth(float amount, bool isRegen, NPCBase* attackingNpc) {
    // 1.
    if (!isRegen) {
        if (amount < 0.0f) {
            spdlog::info("Current Health {} <color=red>({})</color> = {}", HealthLogNumber(currentHealth),
                         HealthLogNumber(amount), HealthLogNumber(currentHealth + amount));
            // The flag stops Update from regenerating and from counting outOfCombatTimer. With the
            // default fields a single hit therefore delays regeneration by about 4 s: 2 s until
            // OutOfCombat, then 2 s on the timer.
            isInCombat = true;
            outOfCombatTimer = 0.0f;
            // Each hit ends its own combat 2 s later; the timer dies with this component.
            Invoke(std::string(kOutOfCombatTimer), kOutOfCombatDelay, [this] { OutOfCombat(); });
        } else {
            spdlog::info("Current Health {} <color=lime>(+{})</color> = {}", HealthLogNumber(currentHealth),
                         HealthLogNumber(amount), HealthLogNumber(currentHealth + amount));
        }
    }
    // 2.
    currentHealth += amount;
    // 3. Not on a killing hit or a dead player: the offer would sit over the death view.
    if (currentHealth < maximumHealth * 0.5f && !hpHasFallenBelowFiftyPercent && currentHealth > 0.0f &&
        !isDead) {
        // The call sets hpHasFallenBelowFiftyPercent itself, and only once its area and power-mode
        // checks pass. Where they fail, each later change below half health comes here again and
        // returns early.
        ShowPowerModeOffer();
    }
    // 4.
    if (currentHealth <= 0.0f && !isDead) {
        // Only a death dealt by an enemy is logged as a lost level; callers that pass no NPC, such
        // as regeneration, skip it.
        if (attackingNpc && HealthHooks().logLevelLost) HealthHooks().logLevelLost();
        spdlog::info("{}", kDiedLog);
        TavrinGameManager* gm = TavrinGameManager::Instance();
        // Only the game manager's current controller may end the game. Any other one, or a missing
        // manager, gets the dead mark without OnPlayerDied.
        if (gm && gm->pcBase.Get() == Controller() && Controller()) {
            // This method has not set isDead yet while OnPlayerDied runs, so code called from
            // there sees a dead player only if the markHealthDead hook ran first.
            gm->OnPlayerDied();
        } else {
            spdlog::warn("PlayerHealth: no game manager with this controller active; marked dead only");
        }
        isDead = true;
    }
    // 5.
    if (currentHealth >= maximumHealth) currentHealth = maximumHealth;
}

// Clears the flag but heals nothing yet. The hit set outOfCombatTimer to 0, and Update starts
// counting it from here, so regeneration still waits for howLongBeforeYouAreOutOfCombat.
void PlayerHealth::OutOfCombat() {
    isInCombat = false;
}

void PlayerHealth::Update() {
    // 1.
    if (!isInCombat && !isDead) {
        const float dt = engine().time().delta;
        outOfCombatTimer += dt;
        if (outOfCombatTimer > howLongBeforeYouAreOutOfCombat && currentHealth < maximumHealth) {
            // Before SetValues has found a level row there is no base, and regenAmount is used as
            // the field holds it.
            if (regenBase_) regenAmount = *regenBase_ * regenMultiplier;
            // The rate is per second and scaled by the frame time: regenAmount 4, power mode 2,
            // skin bonus 1.5 and a frame of 0.02 s add 0.24. An overshoot past the maximum is cut
            // off by ModifyHealth.
            const float amount = CurrentPowerMode().hpMultiplier *
                                 ActiveSkinBonus(IsShip()).bonusHealthMultiplier * regenAmount * dt;
            // Passing true for isRegen keeps these per-frame changes out of the log.
            ModifyHealth(amount, true, nullptr);
        }
    }
    // 2.
    if (engine::ui::Slider* slider = healthSlider.Get()) slider->SetValueWithoutNotify(currentHealth);
}

// Each part of the view is optional, but the flag and the end timer are set even without a canvas.
// Otherwise every health change below half would start another attempt; this way the next one
// waits until EndPowerModeOffer has run. Without a game manager the area reads as Area1, so no
// offer starts.
void PlayerHealth::ShowPowerModeOffer() {
    // 1.
    if (CurrentArea() == Area::Area1) return;
    if (CurrentPowerMode().isActive) return;
    const PlayerProfile* profile = PlayerProfile::Instance();
    // Picks between the two looks of the offer: the hand-tap image and the non-RV text while this
    // is false, the RV icon once it is true. A missing profile counts as not used.
    const bool usedFree = profile && profile->player.hasUsedPowerModeRvFree;
    std::optional<PowerModeOfferView> view;
    if (HealthHooks().powerModeOfferView) view = HealthHooks().powerModeOfferView();
    if (!view) spdlog::info("PlayerHealth: no canvas manager; the power-mode offer is not shown");
    // 2.
    if (view && view->handtapImagePowerMode) view->handtapImagePowerMode->SetActive(!usedFree);
    // 3.
    if (view && view->powerModeFill) view->powerModeFill->fillAmount = 1.0f;
    hpHasFallenBelowFiftyPercent = true;
    if (view && view->powerModeCg) {
        FadeGroup(*view->powerModeCg, 1.0f, kOfferFadeDuration);
        if (auto* animator = view->powerModeCg->gameObject().GetComponent<engine::Animator>())
            animator->SetBool(kHasAlert, true);
    }
    // 4.
    if (view && view->powerModeFill) {
        // The bar drains linearly from 1 to 0 over the offer, so it stands at 0.75 after a quarter
        // of the time. The callbacks use a Ref because the image may be gone before the tween
        // ends.
        const engine::Ref<engine::ui::Image> fill(view->powerModeFill);
        engine()
            .tweens()
            .To([fill] { return fill ? fill->fillAmount : 0.0f; },
                [fill](float f) {
                    if (engine::ui::Image* image = fill.Get()) image->fillAmount = f;
                },
                0.0f, kOfferDuration)
            .SetEase(engine::Ease::Linear)
            .SetId(kPowerModeOfferTweenId)
            .SetTarget(engine::Ref<engine::Object>(&fill->gameObject()));
    }
    // 5.
    if (view && view->powerModeRvIcon) view->powerModeRvIcon->SetActive(usedFree);
    if (view && view->powerModeNonRvText) view->powerModeNonRvText->SetActive(!usedFree);
    // 6. A component timer: it ends with this controller, and a kill of all tweens leaves it running.
    Invoke(
        std::string(kOfferEndTimer), kOfferDuration, [this] { EndPowerModeOffer(); }, true);
}

// The view is asked for again, since the canvas may have changed since the offer began. If power
// mode is active by now, the group is left visible. The flag is cleared either way, so health
// still below half can open a new offer on its next change.
void PlayerHealth::EndPowerModeOffer() {
    if (!CurrentPowerMode().isActive && HealthHooks().powerModeOfferView) {
        if (const std::optional<PowerModeOfferView> view = HealthHooks().powerModeOfferView();
            view && view->powerModeCg) {
            FadeGroup(*view->powerModeCg, 0.0f, kOfferFadeDuration);
        }
    }
    hpHasFallenBelowFiftyPercent = false;
}

void PlayerHealth::OnDestroy() {
    if (!hpHasFallenBelowFiftyPercent || CurrentPowerMode().isActive || !HealthHooks().powerModeOfferView)
        return;
    const std::optional<PowerModeOfferView> view = HealthHooks().powerModeOfferView();
    if (!view || !view->powerModeCg) return;
    // The kill must come before the alpha is set, or a fade still running would write its own
    // value over the 0. The one id covers the fade and the draining fill.
    engine().tweens().Kill(kPowerModeOfferTweenId);
    view->powerModeCg->alpha = 0.0f;
}

PlayerHealth* FindPlayerHealth(const PlayerControllerBase& pc) {
    // The cast also yields null when the reference holds some other component, and the lookup on
    // the object then takes over.
    if (auto* health = dynamic_cast<PlayerHealth*>(pc.playerHealth.Get())) return health;
    return pc.gameObject().GetComponent<PlayerHealth>();
}

}  // namespace tavrin
