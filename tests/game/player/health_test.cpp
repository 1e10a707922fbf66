// PlayerHealth on the hero of a real area scene stepped headless: the maximum from level, power mode and
// skin, hits and heals, combat and regeneration timing, the power-mode offer, and death through the
// game manager.
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/tween.h"
#include "game/characters/enemy_npc.h"
#include "tests/game/player/health_fixture.h"

namespace tavrin::test {
namespace {

// The row's 100.7 is cut to 100 before any factor applies, so skin 1.5 gives 150 and not 151. The
// skin and power-mode factors raise only the maximum; current health restarts at the plain base of
// 100.
TEST_F(HealthTest, SetValuesTakesTheLevelBaseAndMultipliesTheMaximum) {
    struct Case {
        const char* name;
        std::optional<PowerModeValues> power;
        float skin;
        float current;
        float maximum;
    };
    const Case cases[] = {
        {"no power mode, skin 1.5", std::nullopt, 1.5f, 100.0f, 150.0f},
        {"power mode off (hpMultiplier 1)", PowerModeValues{1.0f, 1.0f, false}, 1.5f, 100.0f, 150.0f},
        {"power mode on (hpMultiplier 2)", PowerModeValues{1.3f, 2.0f, true}, 1.0f, 100.0f, 200.0f},
    };
    // One area serves all the cases, because the hooks read powerMode_ and humanSkin_ afresh each
    // time SetValues asks for them.
    StartArea(Area::Area3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        powerMode_ = c.power;
        humanSkin_ = SkinShopBonus{c.skin, 1.0f};
        Health().SetValues();
        EXPECT_FLOAT_EQ(Health().currentHealth, c.current);
        EXPECT_FLOAT_EQ(Health().maximumHealth, c.maximum);
        // regenAmount holds the level row's plain 5 even with skin 1.5. The skin's factor only
        // shows in the rate at which health comes back.
        EXPECT_FLOAT_EQ(Health().regenAmount, 5.0f);
    }
}

TEST_F(HealthTest, AMissingShopItemOrLevelRowKeepsTheGameRunning) {
    StartArea(Area::Area3);
    humanSkin_.reset();  // the active skin has no shop item: bonuses count as 1
    Health().SetValues();
    EXPECT_FLOAT_EQ(Health().maximumHealth, 100.0f);
    EXPECT_TRUE(log_.Contains("no shop item for skin \"default\""));

    // Taking 30 off first makes the next check meaningful: if SetValues fell back to the base,
    // current health would read 100 again instead of 70.
    Health().ModifyHealth(-30.0f, false);
    scene_.profile->currentLevel.reset();
    // Without a level row SetValues logs and leaves both numbers alone, so 70 of 100 stays.
    Health().SetValues();
    EXPECT_FLOAT_EQ(Health().currentHealth, 70.0f);
    EXPECT_FLOAT_EQ(Health().maximumHealth, 100.0f);
    EXPECT_TRUE(log_.Contains("no current level row"));
}

TEST_F(HealthTest, HitsLogAndClampAtTheMaximumButNotAtZero) {
    StartArea(Area::Area1);
    // The 1.5 skin opens a gap between current health (100) and the maximum (150), so that the
    // heal below can be seen to stop at 150.
    humanSkin_ = SkinShopBonus{1.5f, 1.0f};
    Health().SetValues();
    log_.Mark();
    Health().ModifyHealth(-10.5f, false);
    EXPECT_TRUE(log_.Contains("Current Health 100 <color=red>(-10.5)</color> = 89.5"));
    EXPECT_TRUE(Health().isInCombat);

    Health().ModifyHealth(50000.0f, false);
    // The log line carries the raw sum 89.5 + 50000 = 50089.5, while the stored value is held at
    // 150. The text is therefore no measure of the health afterwards.
    EXPECT_TRUE(log_.Contains("Current Health 89.5 <color=lime>(+50000)</color> = 50089.5"));
    EXPECT_FLOAT_EQ(Health().currentHealth, 150.0f);
    EXPECT_FLOAT_EQ(Health().currentHealth, Health().maximumHealth);
}

TEST_F(HealthTest, RegenerationStartsAboutFourSecondsAfterTheLastHitAndStopsAtTheMaximum) {
    StartArea(Area::Area1);
    // The bar must be attached before SetValues runs, since that call is what puts the new maximum
    // of 150 on it.
    auto* slider = engine_->activeScene().CreateObject("HealthBar")->AddComponent<engine::ui::Slider>();
    Health().healthSlider = slider;
    humanSkin_ = SkinShopBonus{1.5f, 1.0f};
    Health().SetValues();  // 100 of 150, regen 5/s x 1.5
    EXPECT_FLOAT_EQ(slider->maxValue, 150.0f);
    Health().ModifyHealth(-20.0f, false);
    // Stops just short of the 2 s at which combat ends, to show that neither the flag nor the
    // health moves early.
    Run(1.9);
    EXPECT_TRUE(Health().isInCombat);
    EXPECT_FLOAT_EQ(Health().currentHealth, 80.0f);
    Run(0.2);  // OutOfCombat ran at 2 s; the timer now counts
    EXPECT_FALSE(Health().isInCombat);
    Run(1.7);  // 3.8 s after the hit: still no regeneration
    EXPECT_FLOAT_EQ(Health().currentHealth, 80.0f);
    // The waits add up to 1.9 + 0.2 + 1.7 + 1.2 = 5 s. With regeneration starting near 4 s, 80
    // grows by 7.5 to 87.5; the tolerance of 0.3 covers the frame in which it starts.
    Run(1.2);  // 5 s after the hit: 1 s of regeneration at 7.5/s
    EXPECT_NEAR(Health().currentHealth, 87.5f, 0.3f);

    // A hit during regeneration stops it again.
    const float before = Health().currentHealth;
    // The new hit restarts both waits, so one second later the health is still exactly one point
    // lower.
    Health().ModifyHealth(-1.0f, false);
    Run(1.0);
    EXPECT_FLOAT_EQ(Health().currentHealth, before - 1.0f);

    EXPECT_FLOAT_EQ(slider->value(), Health().currentHealth);
    // Regeneration resumes about 3 s into this wait and needs some 8.5 s to cover the missing 63.5
    // points at 7.5 per second, so 20 s leaves ample time to overshoot if the maximum did not
    // hold.
    Run(20.0);
    EXPECT_FLOAT_EQ(Health().currentHealth, 150.0f);
    EXPECT_FLOAT_EQ(slider->value(), 150.0f);
}

TEST_F(HealthTest, ABoughtRegenUpgradeCountsAtOnceWithoutResettingHealth) {
    StartArea(Area::Area1);
    // From 40 of 100 the whole test gains under 20 points, so the maximum never cuts short either
    // measured second.
    Health().ModifyHealth(-60.0f, false);
    Run(4.5);  // out of combat, regenerating at 5/s
    const float start = Health().currentHealth;
    Run(1.0);
    const float plainRate = Health().currentHealth - start;
    // The multiplier is written straight to the field with no SetValues call, so it has to be read
    // while regenerating. The gain per second should go from about 5 to about 10.
    Health().regenMultiplier = 2.0f;  // what the upgrade sets after the start
    const float upgraded = Health().currentHealth;
    Run(1.0);
    const float upgradedRate = Health().currentHealth - upgraded;
    EXPECT_NEAR(upgradedRate, 2.0f * plainRate, 0.2f);
    EXPECT_GT(Health().currentHealth, upgraded);  // not reset to the base value
}

// The factor of two comes from the body type alone: both bodies read the same level row, whose
// regeneration rate is 5.
TEST_F(HealthTest, TheShipRegeneratesTwiceAsFastAtTheSameLevel) {
    StartArea(Area::Area1);
    engine::Scene& scene = engine_->activeScene();
    // These bodies are added after StartArea has put the level row on the profile. SetValues is
    // never called on them here; they get their values during the short run that follows.
    auto makeBody = [&](const char* name, PlayerControllerType type) {
        engine::GameObject* object = scene.CreateObject(name);
        auto* pc = object->AddComponent<PlayerController>();
        // The type is set before the health component is added, as it decides which base health of
        // the row applies: 100.7 for the walker, 201.4 for the ship.
        pc->pcType = type;
        auto* health = object->AddComponent<PlayerHealth>();
        pc->playerHealth = health;
        return health;
    };
    PlayerHealth* walker = makeBody("Walker", PlayerControllerType::Human);
    PlayerHealth* ship = makeBody("ShipBody", PlayerControllerType::Boat);
    Run(0.05);
    EXPECT_FLOAT_EQ(walker->maximumHealth, 100.0f);
    EXPECT_FLOAT_EQ(ship->maximumHealth, 201.0f);  // whole part of 201.4
    EXPECT_FLOAT_EQ(ship->regenAmount, 2.0f * walker->regenAmount);
    walker->ModifyHealth(-50.0f, false);
    ship->ModifyHealth(-50.0f, false);
    // Five seconds carry both past the wait of about 4 s. After two more, the walker is near 65 of
    // 100 and the ship near 181 of 201, so neither comparison is cut off by a maximum.
    Run(5.0);
    const float walkerFrom = walker->currentHealth;
    const float shipFrom = ship->currentHealth;
    Run(2.0);
    EXPECT_NEAR(ship->currentHealth - shipFrom, 2.0f * (walker->currentHealth - walkerFrom), 0.2f);
}

TEST_F(HealthTest, AHitOfExactlyTheRemainingHealthKillsThroughTheGameManager) {
    int lostLevels = 0;
    // Installed after SetUp, which clears all health hooks, and before the area starts.
    HealthHooks().logLevelLost = [&] { ++lostLevels; };
    StartArea(Area::Area3);
    PlayerControllerBase* hero = Hero();
    log_.Mark();
    // 100 - 100 leaves exactly 0, the boundary case: zero already counts as dead.
    Health().ModifyHealth(-100.0f, false);
    EXPECT_TRUE(Health().isDead);
    EXPECT_TRUE(hero->IsDead());
    EXPECT_FALSE(hero->enabled());
    EXPECT_FALSE(Canvas().gameObject().activeSelf());  // the manager hid the overhead canvas
    EXPECT_EQ(log_.Count(PlayerHealth::kDiedLog), 1u);
    EXPECT_EQ(lostLevels, 0);                             // not killed by an NPC
    EXPECT_FALSE(Health().hpHasFallenBelowFiftyPercent);  // no offer over the death view
    EXPECT_EQ(scene_.profile->StatisticValue(profile_keys::kStatTotalDied), 1.0);

    // Further hits and a level-up leave the body dead and below zero.
    Health().ModifyHealth(-5.0f, false);
    // On a living hero this call would refill the health from the row; on a dead one it must
    // change nothing, or the body would stand at 100 while still marked dead.
    Health().SetValues();
    // Longer than the wait of about 4 s before regeneration, so a dead body that still healed
    // would be noticed.
    Run(6.0);
    EXPECT_FLOAT_EQ(Health().currentHealth, -5.0f);
    EXPECT_EQ(log_.Count(PlayerHealth::kDiedLog), 1u);
    EXPECT_EQ(scene_.profile->StatisticValue(profile_keys::kStatTotalDied), 1.0);
}

TEST_F(HealthTest, AnEnemyKillIsLoggedAsALostLevel) {
    int lostLevels = 0;
    HealthHooks().logLevelLost = [&] { ++lostLevels; };
    StartArea(Area::Area3);
    engine::GameObject* enemyObject = engine_->activeScene().CreateObject("Enemy");
    // Deactivated before the NPC is added, since the enemy is only needed as the source named in
    // the hits.
    enemyObject->SetActive(false);
    NPC* enemy = enemyObject->AddComponent<NPC>();
    // Enemies reach the health through the characters' plug.
    ASSERT_TRUE(NPCBase::Hooks().modifyPlayerHealth);
    NPCBase::Hooks().modifyPlayerHealth(*Hero(), -40.0f, enemy);
    EXPECT_FLOAT_EQ(Health().currentHealth, 60.0f);
    EXPECT_EQ(lostLevels, 0);
    // 60 - 70 goes past zero, and only this killing hit counts as a lost level; the earlier hit by
    // the same enemy did not.
    NPCBase::Hooks().modifyPlayerHealth(*Hero(), -70.0f, enemy);
    EXPECT_TRUE(Health().isDead);
    EXPECT_EQ(lostLevels, 1);
}

TEST_F(HealthTest, OutOfCombatDiesWithTheController) {
    StartArea(Area::Area3);
    Health().ModifyHealth(-10.0f, false);
    // The hit has scheduled the end of combat 2 s ahead, so the hero goes while that call is still
    // waiting and the run passes its due time.
    engine_->activeScene().Destroy(&Hero()->gameObject());
    Run(3.0);  // the pending OutOfCombat and regeneration must not touch the destroyed component
    EXPECT_EQ(Hero(), nullptr);
}

TEST_F(HealthTest, InThePortTheBarAndOverheadCanvasAreHidden) {
    StartArea(Area::Port);
    // Canvas() searches inactive children too, which is why a hidden canvas can still be found and
    // checked.
    EXPECT_FALSE(Canvas().gameObject().activeSelf());
}

TEST_F(HealthTest, TheProfilesLevelUpRecomputesTheActiveHealth) {
    StartArea(Area::Area3);
    Health().ModifyHealth(-30.0f, false);
    // Replacing the row is unlike losing it: the hero is refilled from 70 to the new base of 250
    // instead of keeping his wounds.
    scene_.profile->currentLevel = Row(250.0f);
    ASSERT_TRUE(PlayerProfile::Hooks().refreshPlayerHealth);
    // Goes through the profile's hook and not through SetValues directly, so the wiring between
    // the two is covered as well.
    PlayerProfile::Hooks().refreshPlayerHealth();
    EXPECT_FLOAT_EQ(Health().currentHealth, 250.0f);
    EXPECT_FLOAT_EQ(Health().maximumHealth, 250.0f);
}

// ---- The power-mode offer ----

class OfferTest : public HealthTest {
  protected:
    // The base SetUp must run first, because it clears the hooks and would wipe the offer view
    // installed at the end.
    void SetUp() override {
        HealthTest::SetUp();
        engine::Scene& scene = engine_->activeScene();
        engine::GameObject* group = scene.CreateObject("PowerModeCg");
        cg_ = group->AddComponent<engine::ui::CanvasGroup>();
        // Alpha and fill both start at 0, so a test can tell an offer that never appeared from one
        // that did.
        cg_->alpha = 0.0f;
        animator_ = group->AddComponent<engine::Animator>();
        animator_->AddParameter({"hasAlert", engine::AnimatorParameterType::Bool});
        fill_ = scene.CreateObject("PowerModeFill")->AddComponent<engine::ui::Image>();
        fill_->fillAmount = 0.0f;
        hand_ = scene.CreateObject("HandTap");
        rvIcon_ = scene.CreateObject("RvIcon");
        freeText_ = scene.CreateObject("FreeText");
        HealthHooks().powerModeOfferView = [this]() -> std::optional<PowerModeOfferView> {
            // Each request for the view is counted, which lets the tests see whether an offer was
            // started again.
            ++offerViews_;
            return PowerModeOfferView{cg_, fill_, hand_, rvIcon_, freeText_};
        };
    }

    engine::ui::CanvasGroup* cg_ = nullptr;
    engine::Animator* animator_ = nullptr;
    engine::ui::Image* fill_ = nullptr;
    engine::GameObject* hand_ = nullptr;
    engine::GameObject* rvIcon_ = nullptr;
    engine::GameObject* freeText_ = nullptr;
    int offerViews_ = 0;
};

TEST_F(OfferTest, FallingBelowHalfOffersThePowerModeOnceForTwelveSeconds) {
    StartArea(Area::Area3);
    Health().ModifyHealth(-40.0f, false);  // 60 %
    EXPECT_FALSE(Health().hpHasFallenBelowFiftyPercent);
    Health().ModifyHealth(-20.0f, false);  // 40 %
    EXPECT_TRUE(Health().hpHasFallenBelowFiftyPercent);
    EXPECT_FLOAT_EQ(fill_->fillAmount, 1.0f);
    EXPECT_TRUE(animator_->GetBool("hasAlert"));
    EXPECT_TRUE(hand_->activeSelf());  // the free use is still there
    EXPECT_FALSE(rvIcon_->activeSelf());
    EXPECT_TRUE(freeText_->activeSelf());
    Run(0.6);
    EXPECT_FLOAT_EQ(cg_->alpha, 1.0f);
    // 0.6 + 5.4 = 6 s of the 12 have passed, so half of the fill is left.
    Run(5.4);  // 6 s: the fill drains linearly
    EXPECT_NEAR(fill_->fillAmount, 0.5f, 0.02f);

    Health().ModifyHealth(-5.0f, false);  // a further hit does not restart it
    EXPECT_EQ(offerViews_, 1);
    EXPECT_NEAR(fill_->fillAmount, 0.5f, 0.02f);
    Run(6.2);  // 12 s passed: hidden again
    EXPECT_FALSE(Health().hpHasFallenBelowFiftyPercent);
    Run(0.6);
    EXPECT_FLOAT_EQ(cg_->alpha, 0.0f);

    // The next change below half offers it again, now as a video.
    scene_.profile->player.hasUsedPowerModeRvFree = true;
    // Regeneration has moved the health to an uneven value by now, so the change is computed to
    // land on 30 of 100 whatever it is.
    Health().ModifyHealth(0.3f * Health().maximumHealth - Health().currentHealth, false);
    EXPECT_TRUE(Health().hpHasFallenBelowFiftyPercent);
    EXPECT_FALSE(hand_->activeSelf());
    EXPECT_TRUE(rvIcon_->activeSelf());
    EXPECT_FALSE(freeText_->activeSelf());
}

TEST_F(OfferTest, NoOfferInTheFirstIslandWhilePoweredOrOnAKillingHit) {
    struct Case {
        const char* name;
        Area area;
        bool powerActive;
        float hit;
    };
    const Case cases[] = {
        {"first island", Area::Area1, false, -60.0f},
        {"power mode active", Area::Area3, true, -60.0f},
        {"killing hit", Area::Area3, false, -100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp does not reset the fixture's own members, so powerMode_ is assigned again for each
        // case and offerViews_ runs on through all three; it must stay 0 throughout.
        SetUp();  // a fresh engine and scene for every case
        // Both multipliers stay at 1, so the maximum is 100 in every case and only the active flag
        // differs. The hit of 60 would otherwise be deep enough for an offer.
        powerMode_ = PowerModeValues{1.0f, 1.0f, c.powerActive};
        StartArea(c.area);
        Health().ModifyHealth(c.hit, false);
        EXPECT_FALSE(Health().hpHasFallenBelowFiftyPercent);
        EXPECT_EQ(offerViews_, 0);
        EXPECT_FLOAT_EQ(fill_->fillAmount, 0.0f);
    }
}

TEST_F(OfferTest, TheOfferStaysWhenThePowerModeStartsMeanwhile) {
    StartArea(Area::Area3);
    Health().ModifyHealth(-60.0f, false);
    Run(1.0);
    powerMode_ = PowerModeValues{1.3f, 2.0f, true};  // the button was pressed
    // 1 + 11.5 s is past the 12 s limit: the flag is cleared as usual, but the canvas stays
    // visible because the power mode is now running.
    Run(11.5);
    EXPECT_FALSE(Health().hpHasFallenBelowFiftyPercent);
    EXPECT_FLOAT_EQ(cg_->alpha, 1.0f);
}

TEST_F(OfferTest, AControllerReplacedDuringTheOfferTakesItOffTheScreen) {
    StartArea(Area::Area3);
    Health().ModifyHealth(-60.0f, false);
    Run(0.2);  // fading in
    EXPECT_GT(cg_->alpha, 0.0f);
    // The offer is tweened under a fixed id on objects that outlive the hero, so his destruction
    // has to end the tween and put the alpha back to 0.
    engine_->activeScene().Destroy(&Hero()->gameObject());
    Run(1.0);
    EXPECT_FLOAT_EQ(cg_->alpha, 0.0f);
    EXPECT_FALSE(engine_->tweens().IsTweening(PlayerHealth::kPowerModeOfferTweenId));
}

TEST_F(OfferTest, CombatEndsOnScaledTimeAndTheOfferOnRealTime) {
    StartArea(Area::Area3);
    engine_->time().scale = 0.0f;  // a modal screen pauses the game
    Health().ModifyHealth(-60.0f, false);
    EXPECT_TRUE(Health().hpHasFallenBelowFiftyPercent);
    // Past the 12 s of the offer in real time, while the 2 s of combat have not begun to count
    // down.
    Run(12.5);
    EXPECT_TRUE(Health().isInCombat);  // no scaled time passed
    EXPECT_FALSE(Health().hpHasFallenBelowFiftyPercent);
    engine_->time().scale = 1.0f;
    Run(2.1);
    EXPECT_FALSE(Health().isInCombat);
}

// Floats widened to double carry noise, as 0.1f becomes 0.10000000149. Rounding to seven digits
// hides it and gives 0.1.
TEST(HealthLogNumberTest, SevenSignificantDigitsWithoutTrailingZeros) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {static_cast<double>(10.0f * 2.0f * 1.3f * 1.2f), "31.2"},
        {100.0, "100"},
        {-10.5, "-10.5"},
        {50000.0, "50000"},
        {0.0, "0"},
        {static_cast<double>(0.1f), "0.1"},
    };
    for (const Case& c : cases) EXPECT_EQ(HealthLogNumber(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace tavrin::test
