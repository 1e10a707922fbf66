// The player's weapons on the armed hero in a real area scene: selection (triggers, meshes, markers,
// holders, the upgraded sword), the sword swing, the gun shot and the ship cannon's delayed hit, the
// weapon buttons, and the death sequence's clean-up of the weapons.
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/characters/npc_base_parts.h"
#include "game/player/activate_weapon_button.h"
#include "tests/game/player/weapons_fixture.h"

namespace tavrin::test {
namespace {

TEST(WeaponsText, TheHitNumberIsMinusTheWholePartOfTheDamage) {
    struct Case {
        float damage;
        const char* text;
    };
    const Case cases[] = {
        {31.9f, "-31"}, {31.2f, "-31"}, {10.0f, "-10"}, {0.4f, "-0"}, {12345.99f, "-12345"}};
    for (const Case& c : cases) EXPECT_EQ(DamageText(c.damage), c.text) << c.damage;
}

class WeaponSelectionTest : public WeaponsTest {
  protected:
    // The live root objects of that name (effect copies are created at the root).
    std::vector<engine::GameObject*> Named(const char* name) const {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* o : engine_->activeScene().RootObjects())
            if (o->name() == name && !o->IsDestroying()) out.push_back(o);
        return out;
    }
    void SetUp() override {
        WeaponsTest::SetUp();
        BuildIsland();
    }
    PlayerDamage* Damage() const { return Hero()->gameObject().GetComponent<PlayerDamage>(); }
    engine::GameObject* Child(const char* path) const { return Hero()->gameObject().FindChild(path); }
};

TEST_F(WeaponSelectionTest, OnlyTheSelectedWeaponsTriggerMeshAndMarkerAreOnAndItsIntervalComesFromTheLevel) {
    struct Case {
        WeaponType type;
        const char* weapon;
        const char* other;
        const char* holder;
        float interval;
    };
    const Case cases[] = {
        {WeaponType::Gun, "Gun", "Sword", "Mesh/LeftHand", kGunSpeed},
        {WeaponType::Sword, "Sword", "Gun", "Mesh/RightHand", kSwordSpeed},
        {WeaponType::Gun, "Gun", "Sword", "Mesh/LeftHand", kGunSpeed},
    };
    for (const Case& c : cases) {
        Damage()->SetUpWeaponByType(c.type);
        PlayerWeapon* active = Weapon(c.weapon);
        PlayerWeapon* other = Weapon(c.other);
        EXPECT_EQ(Damage()->activeWeapon.Get(), active) << c.weapon;
        EXPECT_EQ(Hero()->frontTrigger.Get(), active->playerTrigger.Get()) << c.weapon;
        EXPECT_TRUE(active->playerTrigger->collider->enabled()) << c.weapon;
        EXPECT_FALSE(other->playerTrigger->collider->enabled()) << c.weapon;
        EXPECT_FLOAT_EQ(active->playerTrigger->eachX, c.interval) << c.weapon;
        EXPECT_TRUE(active->weaponMesh->activeSelf()) << c.weapon;
        EXPECT_TRUE(active->projectorObject->activeSelf()) << c.weapon;
        EXPECT_FALSE(other->weaponMesh->activeSelf()) << c.weapon;
        EXPECT_FALSE(other->projectorObject->activeSelf()) << c.weapon;
        // The mesh sits in the model's active slot of its kind, never in the hidden skin's.
        engine::GameObject* mesh = active->weaponMesh.Get();
        EXPECT_EQ(mesh->parent(), Child(c.holder)) << c.weapon;
        EXPECT_EQ(mesh->transform().localPosition(), engine::Vector3{}) << c.weapon;
        EXPECT_EQ(mesh->transform().localRotation(), engine::Quaternion{}) << c.weapon;
        EXPECT_TRUE(log_.Contains(std::string("Set new Weapon: ") + c.weapon));
    }
}

TEST_F(WeaponSelectionTest, AMissingTypeLeavesNoWeaponActiveAndTheFrontTriggerAsItWas) {
    engine::Component* before = Hero()->frontTrigger.Get();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(weapons::SetUpWeaponByType(*Hero(), WeaponType::ShipCannon), nullptr);
    EXPECT_TRUE(log_.Contains("Set new Weapon: ShipCannon"));
    EXPECT_EQ(Damage()->activeWeapon.Get(), nullptr);
    EXPECT_EQ(Hero()->frontTrigger.Get(), before);
    // Without an active controller nothing at all happens.
    TavrinGameManager::Instance()->pcBase = {};
    log_.Mark();
    EXPECT_EQ(weapons::SetUpSword(*Hero()), nullptr);
    EXPECT_FALSE(log_.Contains("Set new Weapon"));
}

TEST_F(WeaponSelectionTest, TheSwordMeshFollowsTheDamageUpgrade) {
    // Five visual upgrades, levels 1 to 5, each one object under the hero.
    std::vector<WeaponUpgradeVisual> upgrades;
    for (int level = 1; level <= 5; ++level) {
        engine::GameObject* blade =
            engine_->activeScene().CreateObject("Blade" + std::to_string(level), &Hero()->gameObject());
        upgrades.push_back({level, {engine::Ref<engine::GameObject>(blade)}});
    }
    PlayerWeapon::Hooks().weaponUpgrades = [&upgrades](PlayerControllerBase&) { return upgrades; };
    struct Case {
        const char* damage;  // the stored attribute; null: none stored
        int shown;           // index of the upgrade whose object becomes the sword
    };
    const Case cases[] = {{"3", 2}, {"9", 4}, {"1", 0}, {"abc", 4}, {nullptr, 4}, {"5", 4}};
    PlayerProfile* profile = PlayerProfile::Instance();
    for (const Case& c : cases) {
        std::erase_if(profile->player.attributes.values,
                      [](const AttributeEntry& e) { return e && e->key == "damage"; });
        if (c.damage)
            profile->player.attributes.values.push_back(
                std::make_shared<AttributeData>(AttributeData{"damage", c.damage, {}}));
        weapons::SetUpSword(*Hero());
        for (int i = 0; i < 5; ++i) {
            engine::GameObject* blade = upgrades[static_cast<size_t>(i)].gameObjectsToEnable.front().Get();
            EXPECT_EQ(blade->activeSelf(), i == c.shown) << (c.damage ? c.damage : "none") << " " << i;
        }
        engine::GameObject* sword = upgrades[static_cast<size_t>(c.shown)].gameObjectsToEnable.front().Get();
        EXPECT_EQ(Weapon("Sword")->weaponMesh.Get(), sword);
        EXPECT_EQ(sword->parent(), Child("Mesh/RightHand"));
    }
    // Switching to the gun hides the upgraded sword.
    weapons::SetUpWeaponGun(*Hero());
    EXPECT_FALSE(upgrades[4].gameObjectsToEnable.front()->activeSelf());
}

TEST_F(WeaponSelectionTest, SwitchingToTheGunNextToAnEnemyStartsEmptyAndFiresOnceItIsCollected) {
    Stand();
    NPC* enemy = AddEnemy({0, 0, 2.5f}, 1e9f);  // inside both triggers
    Run(0.05);
    ASSERT_EQ(Trigger("Sword")->npcInTrigger.size(), 1u);
    const float healthBefore = enemy->health;
    log_.Mark();
    weapons::SetUpWeaponGun(*Hero());
    EXPECT_TRUE(Trigger("Gun")->npcInTrigger.empty());
    // The enabled collider collects the enemy at the next fixed step; the full timer fires at once.
    Run(0.5);
    EXPECT_EQ(Trigger("Gun")->npcInTrigger.size(), 1u);
    EXPECT_EQ(Attacks(), 1u);
    EXPECT_FLOAT_EQ(enemy->health, healthBefore - kGunDamage);
}

class SwordTest : public WeaponSelectionTest {};

TEST_F(SwordTest, TheSwingHitsEveryEnemyInTheTriggerAtThirtyFivePercentOfTheClip) {
    NPC* a = AddEnemy({0.5f, 0, 1.5f});
    NPC* b = AddEnemy({-0.5f, 0, 1.5f});
    NPC* far = AddEnemy({0, 0, 5.0f});  // in neither trigger of the sword
    Run(0.05);
    ASSERT_EQ(Trigger("Sword")->npcInTrigger.size(), 2u);
    // A damage of 31.9 shows as "-31".
    Damage()->damageBonusFromShop = 3.19f;
    auto* sword = static_cast<PlayerWeaponSword*>(Weapon("Sword"));
    log_.Mark();
    sword->Attack({&far->gameObject()});
    engine::Animator* animator = Hero()->animationPlayer.Get();
    ASSERT_NE(animator->GetCurrentState(Hero()->ActionLayer), nullptr);
    EXPECT_FLOAT_EQ(animator->GetCurrentState(Hero()->ActionLayer)->speed, 2.5f);
    // The clip lasts 0.8 s / 2.5 = 0.32 s; 35 % of it is 0.112 s.
    Run(0.08);
    EXPECT_FLOAT_EQ(a->health, 100.0f);
    EXPECT_EQ(vibrations_, 0);
    Run(0.06);
    EXPECT_NEAR(a->health, 100.0f - 31.9f, 1e-3f);
    EXPECT_NEAR(b->health, 100.0f - 31.9f, 1e-3f);
    EXPECT_FLOAT_EQ(far->health, 100.0f);
    ASSERT_EQ(texts_.size(), 2u);
    for (const FloatingText& t : texts_) {
        EXPECT_EQ(t.text, "-31");
        EXPECT_EQ(t.colour, engine::Color::White());
        EXPECT_FLOAT_EQ(t.yOffset, 100.0f);
    }
    EXPECT_EQ(texts_[0].at, &a->gameObject());
    EXPECT_EQ(texts_[1].at, &b->gameObject());
    EXPECT_EQ(vibrations_, 1);
    EXPECT_EQ(log_.Count("PlaySoundFX:"), 1u);
    // The attacker is the player: the enemies now chase him.
    EXPECT_EQ(a->chasedObject.Get(), &Hero()->gameObject());
    // Knocked back, away from the player.
    Run(0.1);
    EXPECT_GT(a->transform().position().z, 1.5f);
    // After the clip the action layer fades out.
    Run(0.4);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(Hero()->ActionLayer), 0.0f);
}

TEST_F(SwordTest, ASwingWithNobodyInReachStillVibratesAndSounds) {
    log_.Mark();
    Weapon("Sword")->Attack({});
    Run(0.5);
    EXPECT_EQ(vibrations_, 1);
    EXPECT_EQ(log_.Count("PlaySoundFX:"), 1u);
    EXPECT_TRUE(texts_.empty());
}

TEST_F(SwordTest, ASwingKeepsTheTriggerOfItsStartWhenTheWeaponChangesMidSwing) {
    NPC* near = AddEnemy({0, 0, 1.5f});
    Run(0.05);
    Weapon("Sword")->Attack({});
    weapons::SetUpWeaponGun(*Hero());  // the front trigger is now the gun's, and empty
    Run(0.3);
    // The sword's trigger still lists the enemy; the damage is the active weapon's (now the gun's).
    EXPECT_FLOAT_EQ(near->health, 100.0f - kGunDamage);
    EXPECT_EQ(vibrations_, 1);
}

TEST_F(SwordTest, ASwingOutlivingItsControllerDoesNothing) {
    AddEnemy({0, 0, 1.5f});
    Run(0.05);
    Weapon("Sword")->Attack({});
    engine::GameObject* hero = &Hero()->gameObject();
    engine_->activeScene().Destroy(hero);
    Run(0.5);
    EXPECT_EQ(vibrations_, 0);
    EXPECT_TRUE(texts_.empty());
}

class GunTest : public WeaponSelectionTest {
  protected:
    PlayerWeaponGun* Gun() { return static_cast<PlayerWeaponGun*>(Weapon("Gun")); }
};

TEST_F(GunTest, TheShotHitsTheFirstTargetStillThereAtTwentyFivePercent) {
    weapons::SetUpWeaponGun(*Hero());
    NPC* nearest = AddEnemy({0, 0, 2.0f});
    NPC* second = AddEnemy({0, 0, 3.0f});
    Gun()->Attack({&nearest->gameObject(), &second->gameObject()});
    ASSERT_EQ(Gun()->enemyTargets.size(), 2u);
    // 25 % of 0.6 s / 2.5 = 0.06 s.
    Run(0.03);
    EXPECT_FLOAT_EQ(nearest->health, 100.0f);
    Run(0.06);
    EXPECT_FLOAT_EQ(nearest->health, 100.0f - kGunDamage);
    EXPECT_FLOAT_EQ(second->health, 100.0f);
    ASSERT_EQ(texts_.size(), 1u);
    EXPECT_EQ(texts_[0].text, "-7");
    // The bullet flies at the target, 4 above it, at 85 per second; the muzzle flash sits at the muzzle.
    const std::vector<engine::GameObject*> bullets = Named("Bullet");
    ASSERT_EQ(bullets.size(), 1u);
    const auto* mover = bullets[0]->GetComponent<MoveToTransform>();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->targetToMoveTo.Get(), &nearest->gameObject());
    EXPECT_EQ(mover->offset, (engine::Vector3{0, 4, 0}));
    EXPECT_FLOAT_EQ(mover->speed, 85.0f);
    const std::vector<engine::GameObject*> muzzles = Named("Muzzle");
    ASSERT_EQ(muzzles.size(), 1u);
    EXPECT_EQ(muzzles[0]->transform().localScale(), (engine::Vector3{3, 3, 3}));
    EXPECT_EQ(Named("Blood").size(), 1u);
    // The bullet is gone after 0.5 s, the blood after 1 s.
    Run(0.6);
    EXPECT_TRUE(Named("Bullet").empty());
    Run(0.6);
    EXPECT_TRUE(Named("Blood").empty());
}

TEST_F(GunTest, AVanishedTargetIsSkippedAndWithNoTargetLeftNothingIsHit) {
    weapons::SetUpWeaponGun(*Hero());
    NPC* nearest = AddEnemy({0, 0, 2.0f});
    NPC* second = AddEnemy({0, 0, 3.0f});
    Gun()->Attack({&nearest->gameObject(), &second->gameObject()});
    engine_->activeScene().Destroy(&nearest->gameObject());
    Run(0.2);
    EXPECT_FLOAT_EQ(second->health, 100.0f - kGunDamage);
    Run(0.5);  // that shot's bullet is gone

    Gun()->Attack({&second->gameObject()});
    engine_->activeScene().Destroy(&second->gameObject());
    texts_.clear();
    Run(0.3);
    EXPECT_TRUE(texts_.empty());
    EXPECT_TRUE(Named("Bullet").empty());
}

class CannonTest : public WeaponSelectionTest {
  protected:
    PlayerWeaponShipCannon* AddCannon() {
        engine::GameObject* object = engine_->activeScene().CreateObject("Cannon", &Hero()->gameObject());
        object->transform().SetLocalPosition({0, 1, 0});
        auto* cannon = object->AddComponent<PlayerWeaponShipCannon>();
        cannon->weaponType = WeaponType::ShipCannon;
        cannon->cannonBallTemplate = "Ball";
        cannon->shootFxTemplate = "Muzzle";
        return cannon;
    }
};

TEST_F(CannonTest, TheBallFliesAtOnceAndTheHitLands035SecondsLaterInRealTime) {
    PlayerWeaponShipCannon* cannon = AddCannon();
    NPC* ship = AddEnemy({0, 0, 10.0f});
    const float damage = Damage()->GetDamagePlayerShouldDeal();
    cannon->Attack({&ship->gameObject()});
    Run(0.02);
    const std::vector<engine::GameObject*> balls = Named("Ball");
    ASSERT_EQ(balls.size(), 1u);
    ASSERT_NE(balls[0]->GetComponent<MoveToTransform>(), nullptr);
    EXPECT_EQ(balls[0]->GetComponent<MoveToTransform>()->offset, (engine::Vector3{0, 5, 0}));
    // A pause does not hold the hit back: it runs on real time.
    engine_->time().scale = 0.0f;
    Run(0.2);
    EXPECT_FLOAT_EQ(ship->health, 100.0f);
    Run(0.2);
    EXPECT_FLOAT_EQ(ship->health, 100.0f - damage);
    ASSERT_EQ(texts_.size(), 1u);
    // No knockback and no sound.
    EXPECT_EQ(ship->transform().position(), (engine::Vector3{0, 0, 10}));
    EXPECT_EQ(vibrations_, 0);
    EXPECT_FALSE(log_.Contains("PlaySoundFX:"));
    engine_->time().scale = 1.0f;
}

TEST_F(CannonTest, ATargetOrShipGoneBeforeTheHitIsLeftAlone) {
    PlayerWeaponShipCannon* cannon = AddCannon();
    NPC* ship = AddEnemy({0, 0, 10.0f});
    cannon->Attack({&ship->gameObject()});
    engine_->activeScene().Destroy(&ship->gameObject());
    Run(0.5);
    EXPECT_TRUE(texts_.empty());

    NPC* other = AddEnemy({0, 0, 12.0f});
    cannon->Attack({&other->gameObject()});
    engine_->activeScene().Destroy(&cannon->gameObject());
    Run(0.5);
    EXPECT_FLOAT_EQ(other->health, 100.0f);
    EXPECT_TRUE(texts_.empty());
}

class WeaponButtonTest : public WeaponSelectionTest {
  protected:
    ActivateWeaponButton* AddButton(const char* name, WeaponType type) {
        engine::GameObject* object = engine_->activeScene().CreateObject(name);
        auto* button = object->AddComponent<ActivateWeaponButton>();
        button->b = engine::Ref<engine::ui::Button>(object->AddComponent<engine::ui::Button>());
        button->b->interactable = false;
        engine::GameObject* outline = engine_->activeScene().CreateObject("Outline", object);
        button->outlineImage = engine::Ref<engine::ui::Image>(outline->AddComponent<engine::ui::Image>());
        engine::GameObject* fill = engine_->activeScene().CreateObject("Fill", object);
        button->buttonImage = engine::Ref<engine::ui::Image>(fill->AddComponent<engine::ui::Image>());
        button->weaponTypeToActivate = type;
        return button;
    }
};

TEST_F(WeaponButtonTest, ButtonsSelectTheirWeaponShowTheSelectionAndFillWithTheTimer) {
    weapons::SetUpWeaponGun(*Hero());
    ActivateWeaponButton* gun = AddButton("GunButton", WeaponType::Gun);
    ActivateWeaponButton* sword = AddButton("SwordButton", WeaponType::Sword);
    Run(0.05);
    // Their starts select the gun, then the sword, and the sword button shows itself selected.
    EXPECT_EQ(Damage()->activeWeapon.Get(), Weapon("Sword"));
    EXPECT_EQ(Weapon("Gun")->weaponMesh->parent(), Child("Mesh/LeftHand"));
    EXPECT_TRUE(sword->outlineImage->enabled());
    EXPECT_FALSE(gun->outlineImage->enabled());
    EXPECT_FLOAT_EQ(sword->transform().localScale().x, 0.8f);
    EXPECT_FLOAT_EQ(gun->transform().localScale().x, 0.6f);
    EXPECT_FLOAT_EQ(Trigger("Gun")->elapsed, kGunSpeed);
    EXPECT_FLOAT_EQ(sword->buttonImage->fillAmount, 1.0f);

    ActivateWeaponButton::SetUpWeaponButtons(*engine_);
    EXPECT_TRUE(gun->b->interactable);
    EXPECT_TRUE(sword->b->interactable);

    gun->b->Press();
    EXPECT_EQ(Damage()->activeWeapon.Get(), Weapon("Gun"));
    EXPECT_TRUE(gun->outlineImage->enabled());
    EXPECT_FALSE(sword->outlineImage->enabled());
    EXPECT_FLOAT_EQ(gun->transform().localScale().x, 0.8f);
    EXPECT_FLOAT_EQ(sword->transform().localScale().x, 0.6f);

    // The fill shows elapsed / eachX of the button's own weapon.
    Trigger("Gun")->elapsed = 0.3f;
    engine_->RunFrames(1);
    EXPECT_NEAR(gun->buttonImage->fillAmount, (0.3f + 1.0f / 60.0f * 2.0f) / kGunSpeed, 1e-3f);
    // An interval of 0 shows full instead of dividing by zero.
    Trigger("Sword")->eachX = 0.0f;
    engine_->RunFrames(1);
    EXPECT_FLOAT_EQ(sword->buttonImage->fillAmount, 1.0f);
}

TEST_F(WeaponButtonTest, TheControllersStartMakesTheButtonsClickableAndTheFirstReselectsItsWeapons) {
    ActivateWeaponButton* gun = AddButton("GunButton", WeaponType::Gun);
    ActivateWeaponButton* sword = AddButton("SwordButton", WeaponType::Sword);
    Run(0.05);
    EXPECT_FALSE(gun->b->interactable);
    gun->ActivateWeapon();  // the gun looks selected until the controller's start re-selects the sword
    log_.Mark();
    // 0.25 s + 0.15 s after the hero's start.
    Run(0.5);
    EXPECT_TRUE(gun->b->interactable);
    EXPECT_TRUE(sword->b->interactable);
    // The first button's Init selected the gun, then the sword; a gun button does not activate itself,
    // but the outlines follow the sword being active.
    EXPECT_EQ(log_.Count("Set new Weapon: "), 2u);
    EXPECT_EQ(Damage()->activeWeapon.Get(), Weapon("Sword"));
    EXPECT_TRUE(sword->outlineImage->enabled());
    EXPECT_FALSE(gun->outlineImage->enabled());
    EXPECT_FLOAT_EQ(sword->transform().localScale().x, 0.8f);
}

TEST_F(WeaponButtonTest, OnTheOpenSeaTheButtonsNeitherSelectNorFill) {
    ActivateWeaponButton* gun = AddButton("GunButton", WeaponType::Gun);
    Run(0.05);
    TavrinGameManager::Instance()->activeArea = Area::OpenSeaWater;
    PlayerWeapon* before = Damage()->activeWeapon.Get();
    gun->buttonImage->fillAmount = 0.25f;
    gun->ActivateWeapon();
    Run(0.1);
    EXPECT_EQ(Damage()->activeWeapon.Get(), before);
    EXPECT_FLOAT_EQ(gun->buttonImage->fillAmount, 0.25f);
}

TEST_F(WeaponSelectionTest, DeathDestroysTheMarkersAndEmptiesTheActiveTrigger) {
    PlayerWeapon* sword = Weapon("Sword");
    AddEnemy({0, 0, 1.5f}, 1e9f);
    Run(0.05);
    ASSERT_FALSE(Trigger("Sword")->npcInTrigger.empty());
    const engine::Ref<engine::GameObject> swordMarker = sword->projectorObject;
    const engine::Ref<engine::GameObject> gunMarker = Weapon("Gun")->projectorObject;
    TavrinGameManager::Instance()->OnPlayerDied();
    Run(0.05);
    EXPECT_FALSE(swordMarker);
    EXPECT_FALSE(gunMarker);
    EXPECT_TRUE(Trigger("Sword")->npcInTrigger.empty());
    // The dead hero re-selecting a weapon (no range marker left) never re-arms a trigger.
    Hero()->frontTrigger = {};
    weapons::SetUpSword(*Hero());
    EXPECT_EQ(Hero()->frontTrigger.Get(), nullptr);
}

}  // namespace
}  // namespace tavrin::test
