// The carrier, pickups and effects manager set up from scene JSON, as a designer writes them, then
// played: the player standing on loot collects it.
#include <gtest/gtest.h>

#include "engine/core/component_registry.h"
#include "engine/scene/json_scene_loader.h"
#include "game/carry/chest_pickup.h"
#include "game/carry/player_carry.h"
#include "tests/game/carry/carry_fixture.h"
#include "tests/support/fixture_support.h"

namespace tavrin::test {
namespace {

// Builds a small island from JSON text and checks that component fields arrive with the right
// values and references before any frame runs. It then runs the scene for half a second, so the
// loaded player, collider and pickup have to work together. The single test covers both halves in
// order: a field that failed to load is reported before the collecting that depends on it.
class SceneJsonTest : public CarryTest {};

TEST_F(SceneJsonTest, FieldsLoadFromSceneDataAndTheLootIsCollected) {
    // The scene text names this test-only component by its type, so it is registered before the
    // text is loaded.
    engine::ComponentRegistry::Global().Register<TestController>();
    // The text covers the forms a field can take: enums as numbers, lists of structs, an object
    // given by its path as in Player/CoinBurst, a component given as Player:PlayerCarryMultiple,
    // and a template whose fields are overridden.
    const std::string text = R"({ "name": "Island", "objects": [
      { "name": "FXManager", "components": [ { "type": "FXManager", "fields": {
          "lootGlowGreen": "Glow", "lootGlow": "Glow", "confettiBlast": "Confetti",
          "badgePickupSound": "test_badge", "spendCashSound": "test_spend", "swordSound": ["test_badge"],
          "levelMusic": "test_music", "playMusic": true, "musicVolume": 0.4 } } ] },
      { "name": "Player", "position": [3, 0, 0], "components": [
          { "type": "Rigidbody", "fields": { "isKinematic": true, "useGravity": false } },
          { "type": "SphereCollider", "fields": { "radius": 0.5 } },
          { "type": "PlayerCarryMultiple", "fields": { "carryingSettings": [
              { "carryableType": 0, "maxCarryCount": 500, "onPickupPS": ["Player/CoinBurst"] },
              { "carryableType": 1, "maxCarryCount": 20 } ] } },
          { "type": "TestController", "fields": { "pcType": 0, "playerCarryMultiple": "Player:PlayerCarryMultiple" } },
          { "type": "PlayerCarry", "fields": { "carryableType": 0, "currencySign": "$", "maxCarryCount": 12,
              "offsetY": 0.3, "stackableTemplate": "StackCoin", "showMaxCarryLimitOnUi": false } } ],
        "children": [ { "name": "CoinBurst", "components": [
            { "type": "ParticleSystem", "fields": { "playOnAwake": false } } ] } ] },
      { "template": "Coin", "name": "Skull", "position": [3, 0, 0], "overrides": [
          { "type": "CashPickup", "fields": { "pickupCarryableType": 1, "amountToGive": 4 } } ] },
      { "name": "Chest", "position": [-6, 0, 0], "components": [
          { "type": "ChestPickup", "fields": { "thisChestTier": 1, "chestPairs": [
              { "chestId": "chest_T1", "ct": 1, "chestMesh": "Chest/Rare" } ] } } ],
        "children": [ { "name": "Rare" } ] }
    ]})";
    engine::JsonSceneLoader loader(assets_.Path());
    ASSERT_TRUE(BuildSceneText(scene(), loader, "Island", text));

    FXManager* fx = FXManager::Instance();
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->swordSound, std::vector<std::string>{"test_badge"});
    EXPECT_FLOAT_EQ(fx->musicVolume, 0.4f);
    auto* carrier = scene().Find("Player")->GetComponent<PlayerCarryMultiple>();
    ASSERT_EQ(carrier->carryingSettings.size(), 2u);
    // The number 1 in the text has to arrive as Skulls, since the type selects the balance that is
    // credited.
    EXPECT_EQ(carrier->carryingSettings[1].carryableType, CarryableType::Skulls);
    ASSERT_EQ(carrier->carryingSettings[0].onPickupPS.size(), 1u);
    // The path names a child that the text lists after the component using it, so references can
    // be resolved only once the objects exist.
    EXPECT_TRUE(carrier->carryingSettings[0].onPickupPS[0]);
    EXPECT_EQ(scene().Find("Player")->GetComponent<PlayerCarry>()->offsetY, 0.3f);
    auto* chest = scene().Find("Chest")->GetComponent<ChestPickup>();
    ASSERT_EQ(chest->chestPairs.size(), 1u);
    EXPECT_EQ(chest->chestPairs[0].chestMesh.Get(), scene().Find("Chest/Rare"));

    // Player and skull share the position [3, 0, 0], so their contact needs no movement. The chest
    // stands nine units away and stays out of it.
    Run(0.5);
    EXPECT_EQ(Balance("skulls"), 1) << "a skull pickup gives one skull, whatever its amount";
    EXPECT_EQ(StoredBalance("skulls"), 1);
}

}  // namespace
}  // namespace tavrin::test
