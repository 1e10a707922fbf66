// Shared set-up of the upgrade tests: the health fixture's area scene with a hero that carries cash,
// the upgrade database with the real level tables, offer rows made from the real row template, and the
// real services manager whose rewarded videos end as the test says.
#pragma once

#include <string>

#include "engine/scene/instantiate.h"
#include "engine/ui/button.h"
#include "game/carry/pickup_base.h"
#include "game/carry/player_carry_multiple.h"
#include "game/persistence/csv_reader.h"
#include "game/progression/upgrade_database.h"
#include "game/progression/upgrade_player_items.h"
#include "game/services/services_manager.h"
#include "game/ui/upgrade_item_panel.h"
#include "tests/game/player/health_fixture.h"
#include "tests/support/fixture_support.h"

namespace tavrin::test {

// The health fixture's hero with the carrier (cash settings) and the visual upgrade holder.
inline constexpr const char* kUpgradeHeroTemplate = R"({
  "name": "Player",
  "components": [
    { "type": "Rigidbody", "fields": { "useGravity": false, "constraints": 112 } },
    { "type": "CapsuleCollider" },
    { "type": "PlayerCarryMultiple", "fields": { "carryingSettings": [
        { "carryableType": 0, "maxCarryCount": 2000000000 } ] } },
    { "type": "PlayerController", "fields": {
        "rb": ".", "playerHealth": ".:PlayerHealth", "playerDamage": ".:PlayerDamage",
        "playerCanvas": "Canvas:PlayerCanvas", "playerCarryMultiple": ".", "playerItems": ".:PlayerItems" } },
    { "type": "PlayerHealth" },
    { "type": "PlayerDamage" },
    { "type": "PlayerItems" }
  ],
  "children": [
    { "name": "Canvas", "components": [ { "type": "PlayerCanvas" } ] }
  ]
})";

class UpgradeTest : public HealthTest {
  protected:
    static constexpr float kBaseHp = 100.0f;

    void SetUp() override {
        HealthTest::SetUp();
        UpgradeShopHooks() = {};
        PlayerItems::Hooks() = {};
        RegisterCarryComponents();
        RegisterUpgradeComponents();
        ServicesManager::SetRewardedVideoProvider(
            [this](const std::string&, const std::string&) { return videoOutcome_; });
        WriteAsset("templates/Player.json", kUpgradeHeroTemplate);
        WriteAsset("templates/ui/UpgradeItemPanel.json",
                   ReadSourceText("assets/templates/ui/UpgradeItemPanel.json"));
    }
    void TearDown() override {
        ServicesManager::SetRewardedVideoProvider({});
        UpgradeShopHooks() = {};
        PlayerItems::Hooks() = {};
        PlayerControllerBase::Hooks() = {};
        HealthTest::TearDown();
    }

    // An item of the scene's catalogue form, with the real table.
    static std::shared_ptr<UpgradeItem> Item(std::string id, std::string table) {
        auto item = std::make_shared<UpgradeItem>();
        item->displayName = id;
        item->shopItemId = std::move(id);
        item->csvFileName = std::move(table);
        return item;
    }
    // The hero's four items at the "Armory", the ship's three at the "ShipShop".
    static void AddDatabase(engine::Scene& scene) {
        auto* db = scene.CreateObject("ShopItemDatabase")->AddComponent<ShopItemDatabase>();
        auto hero = std::make_shared<PoiItems>();
        hero->poiId = "Armory";
        hero->items = {Item("damage", "UpgradeDamage"), Item("movementSpeedIncrease", "UpgradeMovementSpeed"),
                       Item("playerMaxHealth", "UpgradeMaxHealth"),
                       Item("playerHealthRegen", "UpgradeHealthRegen")};
        auto ship = std::make_shared<PoiItems>();
        ship->poiId = "ShipShop";
        ship->items = {Item("shipDamage", "UpgradeShipDamage"), Item("shipSpeedIncrease", "UpgradeShipSpeed"),
                       Item("shipHealthRegen", "UpgradeShipHealthRegen")};
        db->poiItems = {hero, ship};
    }

    // The area with the hero, the database and a services manager; `cash` on the ledger. Runs past the
    // controller's upgrade refresh.
    void StartShop(int32_t cash) {
        scene_ = BuildArea(Area::Area1, true, {2, 0, 3}, [](engine::Scene& scene, TavrinGameManager&) {
            AddDatabase(scene);
            scene.CreateObject("ServicesManager")->AddComponent<ServicesManager>();
        });
        ASSERT_NE(scene_.profile, nullptr);
        scene_.profile->currentLevel = Row(kBaseHp);
        Run(0.05);
        ASSERT_NE(Hero(), nullptr);
        Health().SetValues();
        SetCash(cash);
        Run(0.4);
    }

    ShopItemDatabase& Database() const { return *ShopItemDatabase::Instance(); }
    UpgradeItemPtr Catalogue(const std::string& id) const { return Database().FindItem(id); }
    PlayerProfile& Profile() const { return *PlayerProfile::Instance(); }
    int32_t Cash() const { return Profile().InventoryValue(profile_keys::kCash); }
    void SetCash(int32_t cash) { Profile().AddToInventoryValue(profile_keys::kCash, int64_t{cash} - Cash()); }
    int32_t Bought(const std::string& id) const { return BoughtUpgradeLevel(Profile(), id); }
    void SetBought(const std::string& id, int32_t level) {
        AttributeEntry entry = Profile().GetAttributesAttributeDataByKey(id);
        entry->value = std::to_string(level);
        Profile().UpdatePlayerAttributes(entry, false);
    }
    // The table's row of a level, as the real table file holds it.
    const UpgradeLevel& TableRow(const std::string& id, int32_t level) const {
        const UpgradeLevel* row = Catalogue(id)->FindLevel(level);
        EXPECT_NE(row, nullptr) << id << " level " << level;
        return *row;
    }

    // A row made from the real template and showing the catalogue item.
    UpgradeItemPanel& Offer(const std::string& id) {
        engine::GameObject* object =
            engine::Instantiate(engine_->activeScene(), "ui/UpgradeItemPanel", engine::Vector3{});
        EXPECT_NE(object, nullptr);
        UpgradeItemPanel* panel = object->GetComponent<UpgradeItemPanel>();
        panel->Init(Catalogue(id));
        panel->ApplyUpgradeFromPlayerProfile();
        return *panel;
    }

    static bool Shown(const engine::Component* c) { return c && c->gameObject().activeSelf(); }

    RewardedVideoOutcome videoOutcome_ = RewardedVideoOutcome::Reward;
};

}  // namespace tavrin::test
