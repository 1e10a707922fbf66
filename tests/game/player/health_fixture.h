// Shared set-up of the health, damage and overhead-canvas tests: the manager's area scene with a hero
// whose template carries PlayerHealth, PlayerDamage and an overhead PlayerCanvas, a current level row
// on the profile, and stand-ins for the power mode and the skin shop items (built in later Parts).
#pragma once

#include <optional>
#include <string>

#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_components.h"
#include "game/player/player_canvas.h"
#include "game/player/player_damage.h"
#include "game/player/player_health.h"
#include "game/player/player_health_hooks.h"
#include "game/player/player_weapon.h"
#include "tests/game/core/manager_fixture.h"

namespace tavrin::test {

inline constexpr const char* kHealthPlayerTemplate = R"({
  "name": "Player",
  "components": [
    { "type": "Rigidbody", "fields": { "useGravity": false, "constraints": 112 } },
    { "type": "CapsuleCollider" },
    { "type": "PlayerController", "fields": {
        "rb": ".", "playerHealth": ".:PlayerHealth", "playerDamage": ".:PlayerDamage",
        "playerCanvas": "Canvas:PlayerCanvas" } },
    { "type": "PlayerHealth" },
    { "type": "PlayerDamage" }
  ],
  "children": [
    { "name": "Canvas", "components": [ { "type": "PlayerCanvas" } ] }
  ]
})";

class HealthTest : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        HealthHooks() = {};
        PlayerWeapon::Hooks() = {};
        engine::ui::RegisterUiComponents();
        RegisterHealthComponents();
        WriteAsset("templates/Player.json", kHealthPlayerTemplate);
        HealthHooks().powerMode = [this]() -> std::optional<PowerModeValues> { return powerMode_; };
        HealthHooks().skinShopItem = [this](const std::string& id) -> std::optional<SkinShopBonus> {
            if (id == "defaultShip") return shipSkin_;
            if (id == "default") return humanSkin_;
            return std::nullopt;
        };
    }
    void TearDown() override {
        HealthHooks() = {};
        PlayerWeapon::Hooks() = {};
        ManagerTest::TearDown();
    }

    // The area with the hero spawned and a level row whose base health is `hp`.
    void StartArea(Area area, float hp = 100.7f) {
        scene_ = BuildArea(area);
        ASSERT_NE(scene_.profile, nullptr);
        scene_.profile->currentLevel = Row(hp);
        Run(0.05);
        ASSERT_NE(Hero(), nullptr);
        Health().SetValues();
    }
    static PlayerLevel Row(float hp) {
        PlayerLevel row;
        row.level = 4;
        row.playerHpAtThisLevel = hp;
        row.playerHpAtThisLevelShip = hp * 2.0f;
        row.hpRegenRate = 5.0f;
        row.swordBaseDamage = 10.0f;
        row.swordSpeed = 0.8f;
        row.gunBaseDamage = 6.0f;
        row.gunSpeed = 1.2f;
        row.shipCannonBaseDamage = 40.0f;
        row.shipCannonSpeed = 2.0f;
        return row;
    }
    PlayerControllerBase* Hero() const {
        TavrinGameManager* gm = TavrinGameManager::Instance();
        return gm ? gm->pcBase.Get() : nullptr;
    }
    PlayerHealth& Health() const { return *FindPlayerHealth(*Hero()); }
    PlayerDamage& Damage() const { return *Hero()->gameObject().GetComponent<PlayerDamage>(); }
    PlayerCanvas& Canvas() const { return *Hero()->gameObject().GetComponentInChildren<PlayerCanvas>(true); }

    // A weapon of `type` on a child of the hero, made the active one.
    PlayerWeapon& ArmHero(WeaponType type) {
        engine::GameObject* object = engine_->activeScene().CreateObject("Weapon");
        object->SetParent(&Hero()->gameObject(), false);
        auto* weapon = object->AddComponent<PlayerWeapon>();
        weapon->weaponType = type;
        Damage().playerWeapons.emplace_back(weapon);
        Damage().activeWeapon = weapon;
        return *weapon;
    }

    std::optional<PowerModeValues> powerMode_;  // empty: no power mode in the scene
    std::optional<SkinShopBonus> humanSkin_ = SkinShopBonus{};
    std::optional<SkinShopBonus> shipSkin_ = SkinShopBonus{};
    AreaScene scene_;
};

}  // namespace tavrin::test
