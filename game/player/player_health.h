// PlayerHealth: the player's hit points, their maximum from the level table, power mode and skin,
// regeneration out of combat, the power-mode offer below half health, and the report of death.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::ui {
class Slider;
}

namespace tavrin {

class NPCBase;
class PlayerControllerBase;

class PlayerHealth : public engine::Component {
    ENGINE_COMPONENT(PlayerHealth)

  public:
    static constexpr float kOutOfCombatDelay = 2.0f;  // scaled time, after every hit
    static constexpr int kPowerModeOfferTweenId = 7890;
    static constexpr float kOfferFadeDuration = 0.5f;
    static constexpr float kOfferDuration = 12.0f;  // real time
    static constexpr float kShipRegenFactor = 2.0f;
    static constexpr std::string_view kDiedLog = "<color=white> ----- Player died ----- </color>";

    // ---- Fields, in declaration order ----
    // The health bar: its maximum is maximumHealth, its value follows currentHealth every frame.
    engine::Ref<engine::ui::Slider> healthSlider;
    float currentHealth = 0.0f;
    float maximumHealth = 0.0f;
    float regenAmount = 1.0f;
    float regenMultiplier = 1.0f;
    bool isDead = false;
    bool isInCombat = false;
    float howLongBeforeYouAreOutOfCombat = 2.0f;
    float outOfCombatTimer = 0.0f;
    bool hpHasFallenBelowFiftyPercent = false;

    void VisitFields(engine::FieldVisitor& v) override;

    // Start: SetValues.
    void Start() override;
    // Every frame: regeneration out of combat, then the bar follows the current health.
    void Update() override;
    // The offer's end is bound to this component: a controller replaced during the 12 s (resurrection,
    // scene change) takes the offer off the screen instead of leaving it there for good.
    void OnDestroy() override;

    // Recomputes the maximum and resets the current health to the level's base value (a dead player's
    // current health is left alone). Without a current level row the values stay as they were (logged).
    void SetValues();
    // The single entry for every change of health; damage is negative. `attackingNpc` is the enemy
    // that hit, or null (abilities, collisions, heals, tools).
    void ModifyHealth(float amount, bool isRegen, NPCBase* attackingNpc = nullptr);
    // Ends combat; scheduled 2 s (scaled) after every hit.
    void OutOfCombat();

    // The controller on this object (walking or ship), or null.
    PlayerControllerBase* Controller() const;
    bool IsShip() const;

  private:
    void ShowPowerModeOffer();
    void EndPowerModeOffer();

    // hpRegenRate (x2 on the ship) of the last SetValues; regeneration multiplies it by the current
    // regenMultiplier, so an upgrade bought later counts at once.
    std::optional<float> regenBase_;
};

// The PlayerHealth of a controller: its playerHealth reference, else the one on its object.
PlayerHealth* FindPlayerHealth(const PlayerControllerBase& pc);

// Registers PlayerHealth, PlayerDamage and PlayerCanvas, and plugs them into the controllers (dead
// mark), the game manager (overhead canvas), the profile (level-up), the weapons (weapon list, damage)
// and the characters (enemy hits).
void RegisterHealthComponents();

}  // namespace tavrin
