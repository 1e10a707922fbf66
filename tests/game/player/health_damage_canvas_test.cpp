// PlayerDamage and PlayerCanvas on the hero of a real area scene: the damage of one hit per weapon and
// multiplier, the weapons' plug into it, the overhead texts and the level-up rise.
#include "engine/core/tween.h"
#include "tests/game/player/health_fixture.h"

namespace tavrin::test {
namespace {

TEST_F(HealthTest, DamageMultipliesBaseShopPowerModeAndSkin) {
    StartArea(Area::Area1);
    ArmHero(WeaponType::Sword);
    Damage().damageBonusFromShop = 2.0f;
    powerMode_ = PowerModeValues{1.3f, 2.0f, true};
    humanSkin_ = SkinShopBonus{1.0f, 1.2f};
    shipSkin_ = SkinShopBonus{1.0f, 5.0f};  // not the walking player's skin
    log_.Mark();
    const float damage = Damage().GetDamagePlayerShouldDeal();
    EXPECT_NEAR(damage, 31.2f, 1e-4f);
    EXPECT_FLOAT_EQ(Damage().damageDoneOnInteract, damage);
    EXPECT_TRUE(
        log_.Contains("Damage: 31.2 = baseDamage(10) * damageFromShop(2) * powerModeMultiplier(1.3)"));
    EXPECT_EQ(DamageText(damage), "-31");
}

TEST_F(HealthTest, EachWeaponReadsItsOwnColumnsAndDefaultsDealTheBaseDamage) {
    struct Case {
        WeaponType type;
        float damage;
        float speed;
    };
    const Case cases[] = {
        {WeaponType::Sword, 10.0f, 0.8f},
        {WeaponType::Gun, 6.0f, 1.2f},
        {WeaponType::ShipCannon, 40.0f, 2.0f},
        {static_cast<WeaponType>(7), 0.0f, 0.0f},
    };
    StartArea(Area::Area1);
    // No power mode, bonuses 1 and the shop bonus as created: the weapon's base damage.
    EXPECT_FLOAT_EQ(Damage().damageBonusFromShop, 1.0f);
    EXPECT_FLOAT_EQ(Damage().GetDamagePlayerShouldDeal(), 0.0f);  // no weapon yet
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        ArmHero(c.type);
        const WeaponLevel level = Damage().GetActiveWeaponCurrentWeaponLevel();
        EXPECT_FLOAT_EQ(level.baseDamage, c.damage);
        EXPECT_FLOAT_EQ(level.speed, c.speed);
        EXPECT_FLOAT_EQ(Damage().GetDamagePlayerShouldDeal(), c.damage);
    }
}

TEST_F(HealthTest, ChangesCountFromTheNextHitAndTheAdToolMultiplies) {
    StartArea(Area::Area1);
    ArmHero(WeaponType::Gun);
    EXPECT_FLOAT_EQ(Damage().GetDamagePlayerShouldDeal(), 6.0f);
    Damage().damageBonusFromShop = 1.25f;
    EXPECT_FLOAT_EQ(Damage().GetDamagePlayerShouldDeal(), 7.5f);
    HealthHooks().adCreativeDamageMultiplier = [] { return std::optional<float>(10.0f); };
    EXPECT_FLOAT_EQ(Damage().GetDamagePlayerShouldDeal(), 75.0f);
}

TEST_F(HealthTest, TheWeaponsUseTheDamageComponentsListAndDamage) {
    StartArea(Area::Area1);
    PlayerWeapon& sword = ArmHero(WeaponType::Sword);
    Damage().damageBonusFromShop = 3.0f;
    WeaponHooks& hooks = PlayerWeapon::Hooks();
    ASSERT_TRUE(hooks.playerWeapons && hooks.activeWeapon && hooks.damagePlayerShouldDeal);
    EXPECT_EQ(hooks.playerWeapons(*Hero()), &Damage().playerWeapons);
    EXPECT_EQ(hooks.activeWeapon(*Hero())->Get(), &sword);
    EXPECT_FLOAT_EQ(hooks.damagePlayerShouldDeal(*Hero()), 30.0f);
}

TEST_F(HealthTest, TheOverheadCanvasShowsHealthWithoutDecimalsAndTheLevel) {
    StartArea(Area::Area1);
    engine::Scene& scene = engine_->activeScene();
    auto* healthText = scene.CreateObject("HealthText")->AddComponent<engine::ui::Text>();
    auto* levelText = scene.CreateObject("LevelText")->AddComponent<engine::ui::Text>();
    Canvas().playerHealthText = healthText;
    Canvas().levelTextOnPlayer = levelText;
    struct Case {
        float health;
        const char* text;
    };
    const Case cases[] = {{100.0f, "100"}, {100.5f, "101"}, {99.4f, "99"}, {0.2f, "0"}};
    for (const Case& c : cases) {
        Health().currentHealth = c.health;
        Health().isInCombat = true;  // no regeneration between the frames
        Run(0.02);
        EXPECT_EQ(healthText->text, c.text) << c.health;
    }
    EXPECT_EQ(levelText->text, "4");
}

TEST_F(HealthTest, TheLevelUpTextRisesFadesAndRestartsCleanly) {
    StartArea(Area::Area1);
    engine::GameObject* textObject = engine_->activeScene().CreateObject("LevelUp");
    textObject->SetParent(&Canvas().gameObject(), false);
    textObject->transform().SetLocalPosition({0, 20, 0});
    auto* group = textObject->AddComponent<engine::ui::CanvasGroup>();
    group->alpha = 0.0f;
    Canvas().levelUpCg = group;
    Canvas().startPosLEvelUpAnim = {0, 20, 0};

    Canvas().AnimateUp();
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    Run(0.9);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);  // the fade waits 1 s
    EXPECT_GT(textObject->transform().localPosition().y, 20.0f);
    // A second level-up in the middle starts over from the start position instead of adding up.
    Canvas().AnimateUp();
    EXPECT_FLOAT_EQ(textObject->transform().localPosition().y, 20.0f);
    Run(1.7);
    EXPECT_NEAR(textObject->transform().localPosition().y, 170.0f, 1e-3f);
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);

    // The game manager's death cleanup kills it by id.
    Canvas().AnimateUp();
    EXPECT_GT(engine_->tweens().Kill(std::string(PlayerCanvas::kAnimateUpTweenId)), 0);
}

}  // namespace
}  // namespace tavrin::test
