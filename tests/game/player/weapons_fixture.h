// Shared set-up of the weapon and front-trigger tests: the area scene of the manager tests with a hero
// who carries a sword and a gun (each with its trigger, mesh and range marker), weapon holders on his
// model, a level row, and real enemies (NPC components with kinematic bodies) placed around him.
#pragma once

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/graphics/projector.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/text/log.h"
#include "game/carry/infront_of_player_trigger.h"
#include "game/characters/enemy_npc.h"
#include "game/characters/npc_base.h"
#include "game/fx/fx_manager.h"
#include "game/player/player_damage.h"
#include "game/player/player_health.h"
#include "game/player/player_health_hooks.h"
#include "game/player/player_weapon.h"
#include "game/player/player_weapon_gun.h"
#include "game/player/player_weapon_ship_cannon.h"
#include "game/player/player_weapon_sword.h"
#include "game/player/weapon_selection.h"
#include "tests/game/core/manager_fixture.h"

namespace tavrin::test {

// The hero facing +z: the sword's trigger reaches 1.5 m ahead (radius 1.5), the gun's 5 m (radius 3).
inline constexpr const char* kArmedPlayerTemplate = R"({
  "name": "Player",
  "components": [
    { "type": "Rigidbody", "fields": { "useGravity": false, "constraints": 112 } },
    { "type": "CapsuleCollider" },
    { "type": "PlayerController", "fields": {
        "rb": ".", "meshParent": "Mesh", "animationPlayer": "Mesh:Animator", "_Controller": "Mesh:Animator",
        "playerDamage": ".:PlayerDamage" } },
    { "type": "PlayerDamage", "fields": {
        "playerWeapons": ["Weapons/Sword:PlayerWeaponSword", "Weapons/Gun:PlayerWeaponGun"] } }
  ],
  "children": [
    { "name": "Mesh", "components": [ { "type": "Animator", "fields": { "controller": "Humanoid" } } ],
      "children": [
        { "name": "RightHand", "components": [ { "type": "WeaponHolder", "fields": { "weaponTypeHolder": 0 } } ] },
        { "name": "LeftHand", "components": [ { "type": "WeaponHolder", "fields": { "weaponTypeHolder": 1 } } ] },
        { "name": "HiddenSkin", "active": false, "children": [
            { "name": "SkinHand", "components": [ { "type": "WeaponHolder", "fields": { "weaponTypeHolder": 1 } } ] } ] } ] },
    { "name": "Weapons", "children": [
      { "name": "Sword", "components": [ { "type": "PlayerWeaponSword", "fields": { "weaponType": 0,
            "playerTrigger": "Weapons/Sword/Trigger", "weaponMesh": "Weapons/Sword/Blade",
            "projectorObject": "Weapons/Sword/Marker" } } ],
        "children": [
          { "name": "Trigger", "position": [0, 0, 1.5], "components": [
              { "type": "SphereCollider", "fields": { "isTrigger": true, "radius": 1.5 } },
              { "type": "InfrontOfPlayerTrigger", "fields": { "eachX": 0.5 } } ] },
          { "name": "Blade", "position": [3, 3, 3] },
          { "name": "Marker", "components": [ { "type": "Projector" } ] } ] },
      { "name": "Gun", "components": [ { "type": "PlayerWeaponGun", "fields": { "weaponType": 1,
            "playerTrigger": "Weapons/Gun/Trigger", "weaponMesh": "Weapons/Gun/Barrel",
            "projectorObject": "Weapons/Gun/Marker", "spawnTransform": "Weapons/Gun/Muzzle",
            "shootFxTemplate": "Muzzle" } } ],
        "children": [
          { "name": "Trigger", "position": [0, 0, 3], "components": [
              { "type": "SphereCollider", "fields": { "isTrigger": true, "radius": 3 } },
              { "type": "InfrontOfPlayerTrigger", "fields": { "eachX": 0.5 } } ] },
          { "name": "Barrel", "position": [5, 5, 5] },
          { "name": "Muzzle", "position": [0, 1, 0.5] },
          { "name": "Marker", "components": [ { "type": "Projector" } ] } ] } ] }
  ]
})";

// Runs the real weapon components on a hero loaded from the JSON above and records what they
// report through static hooks. SetUp clears the hooks, registers the component types and writes
// the templates; BuildIsland must follow before the hero, weapon and enemy helpers are used.
// Recorded texts and vibrations collect in fields that the tests read after stepping time.
// TearDown detaches the hooks again before the base class takes the rest down.
class WeaponsTest : public ManagerTest {
  protected:
    // Level-row values the selection and the damage read.
    static constexpr float kSwordDamage = 10.0f;
    // The speeds are intervals in seconds: selecting a weapon copies its value into the trigger's
    // eachX, replacing the template's 0.5. A larger value therefore means slower attacks.
    static constexpr float kSwordSpeed = 0.8f;
    // Differs from the sword's 10 on purpose of telling hits apart: an enemy with 100 health is
    // left with 93 after one gun hit.
    static constexpr float kGunDamage = 7.0f;
    static constexpr float kGunSpeed = 1.2f;
    static constexpr float kCannonDamage = 30.0f;
    static constexpr float kCannonSpeed = 2.0f;

    void SetUp() override {
        ManagerTest::SetUp();
        // The hook tables are static and outlive a test, so they start empty here before this
        // fixture installs its own two below.
        HealthHooks() = {};
        NPCBase::Hooks() = {};
        PlayerWeapon::Hooks() = {};
        InfrontOfPlayerTrigger::Hooks() = {};
        RegisterFxComponents();
        RegisterHealthComponents();
        RegisterNpcComponents();
        RegisterWeaponComponents();
        NPCBase::Hooks().createFloatingText = [this](const std::string& text, engine::Transform* at,
                                                     engine::Color colour, float yOffset) {
            // The transform may be null, in which case the entry keeps a null object.
            texts_.push_back({text, at ? &at->gameObject() : nullptr, colour, yOffset});
        };
        PlayerWeapon::Hooks().rigidVibrate = [this] { ++vibrations_; };
        WriteAsset("templates/Player.json", kArmedPlayerTemplate);
        // File names without the extension are the template names: the hero's gun asks for Muzzle,
        // and BuildIsland gives Bullet, Blood and ShipHit to the effects manager.
        WriteAsset("templates/Muzzle.json", R"({ "name": "Muzzle" })");
        WriteAsset("templates/Bullet.json", R"({ "name": "Bullet" })");
        WriteAsset("templates/Blood.json", R"({ "name": "Blood" })");
        WriteAsset("templates/Ball.json", R"({ "name": "Ball" })");
        WriteAsset("templates/ShipHit.json", R"({ "name": "ShipHit" })");
    }
    void TearDown() override {
        // The installed lambdas capture this fixture. Clearing them before the base TearDown keeps
        // anything that runs during it from writing into texts_ or vibrations_.
        HealthHooks() = {};
        NPCBase::Hooks() = {};
        PlayerWeapon::Hooks() = {};
        InfrontOfPlayerTrigger::Hooks() = {};
        ManagerTest::TearDown();
    }

    // The island with the armed hero, the effects manager and a level row; the hero stands with the
    // finger lifted and his sword selected.
    void BuildIsland(Area area = Area::Area1) {
        scene_ = BuildArea(area, true, {0, 0, 0}, [this](engine::Scene& scene, TavrinGameManager&) {
            // The scene owns the component; fx_ is a plain pointer that must not be used after the
            // scene is gone.
            fx_ = scene.CreateObject("FX")->AddComponent<FXManager>();
            fx_->playerGunBullet = "Bullet";
            fx_->npcBloodFx = "Blood";
            fx_->onShipHitFX = "ShipHit";
            fx_->swordSound = {"SwordA", "SwordB"};
        });
        PlayerLevel row;
        row.level = 1;
        row.swordBaseDamage = kSwordDamage;
        row.swordSpeed = kSwordSpeed;
        row.gunBaseDamage = kGunDamage;
        row.gunSpeed = kGunSpeed;
        row.shipCannonBaseDamage = kCannonDamage;
        row.shipCannonSpeed = kCannonSpeed;
        // Has to be in place before the weapons are selected below, because selection takes the
        // attack interval from the current level.
        PlayerProfile::Instance()->currentLevel = row;
        Run(0.05);
        // Stops before the selections dereference a null hero. A gtest ASSERT leaves just this
        // function, so the caller's code after BuildIsland still runs.
        ASSERT_NE(Hero(), nullptr);
        // As the weapon buttons do: gun, then sword, then full timers so the first attack comes at once.
        weapons::SetUpWeaponGun(*Hero());
        // The last selection wins, so the sword ends up active and the gun's collider, mesh and
        // marker end up off.
        weapons::SetUpSword(*Hero());
        // Must come after both selections, since they write eachX: elapsed becomes 0.8 for the
        // sword and 1.2 for the gun. Copied earlier, it would take the template's 0.5.
        for (const char* weapon : {"Sword", "Gun"}) Trigger(weapon)->elapsed = Trigger(weapon)->eachX;
    }

    // Asks the manager on every call instead of caching, so the result follows the manager's
    // current controller. It is null without a manager or with an empty pc.
    PlayerController* Hero() const {
        TavrinGameManager* gm = TavrinGameManager::Instance();
        return gm ? gm->pc.Get() : nullptr;
    }
    // Needs a live hero. Gives null when Weapons has no such child or the child carries no weapon;
    // the template provides Sword and Gun.
    PlayerWeapon* Weapon(const char* name) const {
        engine::GameObject* object = Hero()->gameObject().FindChild(std::string("Weapons/") + name);
        return object ? object->GetComponent<PlayerWeapon>() : nullptr;
    }
    // Dereferences the weapon unchecked, so the name must be one that Weapon finds.
    InfrontOfPlayerTrigger* Trigger(const char* weapon) const { return Weapon(weapon)->playerTrigger.Get(); }
    // Needed where the front trigger itself should start the attack; tests that call Attack
    // directly do without it.
    void Stand() {
        Hero()->isFingerUp = true;
        Hero()->ais = true;
    }

    // An enemy at a world position: a real NPC on a kinematic body with a sphere collider.
    NPC* AddEnemy(engine::Vector3 at, float health = 100.0f, bool interactable = true) {
        engine::GameObject* object = engine_->activeScene().CreateObject("Enemy");
        // Placed before the body and collider are added, so they begin here and not at the origin.
        object->transform().SetPosition(at);
        auto* body = object->AddComponent<engine::Rigidbody>();
        // Kinematic, so gravity and contacts do not push the enemy; it moves when code moves it.
        body->isKinematic = true;
        body->useGravity = false;
        // The radius adds to the trigger's reach. The sword's sphere is centred at z 1.5 with
        // radius 1.5, so straight ahead it overlaps an enemy up to z 3.4 (1.5 + 1.5 + 0.4); one at
        // z 5 stays outside.
        object->AddComponent<engine::SphereCollider>()->radius = 0.4f;
        auto* npc = object->AddComponent<NPC>();
        npc->canBeInteractedWith = interactable;
        npc->health = health;
        // Equal to health, so the enemy starts at full health whatever value is passed.
        npc->maxHealth = health;
        return npc;
    }
    // The number of attacks the front triggers started so far (their log line).
    std::size_t Attacks() const { return log_.Count(InfrontOfPlayerTrigger::kAttackLog); }

    struct FloatingText {
        std::string text;
        // Not owned: compare the address, but do not dereference it once the object may have been
        // destroyed.
        engine::GameObject* at;
        engine::Color colour;
        float yOffset;
    };

    // Captures from construction, so set-up lines are included. Call Mark before the action under
    // test to count just the lines after it.
    engine::text::LogCapture log_;
    AreaScene scene_;
    // Null until BuildIsland has run.
    FXManager* fx_ = nullptr;
    std::vector<FloatingText> texts_;
    // gtest creates a new fixture for each test, so the count starts at 0 without a reset in
    // SetUp.
    int vibrations_ = 0;
};

}  // namespace tavrin::test
