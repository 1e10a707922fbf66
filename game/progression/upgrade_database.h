// ShopItemDatabase: the scene's upgrade catalogue per shop station, its level tables, and the writing of
// every bought upgrade into the active player controller. Also the hook slots through which the upgrade
// rows reach the subsystems around them, and the maximum-health bonus that survives health resets.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/progression/upgrade_item.h"

namespace tavrin {

class PlayerControllerBase;
class PlayerHealth;
class PlayerProfile;

// Calls from the upgrade shop into subsystems that plug themselves in. Empty slots do nothing, as the
// step would without that manager in the scene. RegisterUpgradeComponents fills the services, mission
// and controller slots; those look their manager up at each call.
struct UpgradeHooks {
    // Haptics: the selection feedback of a tap.
    std::function<void()> selectionHaptic;
    // The mission manager: AddToQuestProgress(Spend, amount).
    std::function<void(int32_t amount)> addSpendQuestProgress;
    // The station rebuilds its shop view from its catalogue (EnterShopPoi.InitShopView(shopPoiItems)).
    std::function<void(engine::Component& shop)> rebuildShopView;
    // Five flying coins from the shop canvas's cash panel to the pointer.
    std::function<void(engine::Component& shop)> flyCoins;
    // The services manager (rewarded video and analytics). The video calls back only on reward.
    std::function<void(std::function<void()> onReward, std::string identifier, std::string placementId)>
        showRewardedVideo;
    std::function<void()> allowAd;  // canShowAd = true
    std::function<void(int32_t cost, const std::string& upgradeName)> logShopSinkUpgrade;
    std::function<void(const std::string& placement, const std::string& areaName, int32_t level)>
        logRvInitiatedDesignEvent;
    std::function<void(int32_t cost, const std::string& placement)> logShopRvUpgrade;
};

UpgradeHooks& UpgradeShopHooks();

// The bought level of an upgrade id, read from the profile's attributes without creating the entry: 0
// when missing; unreadable text is logged and reads as 0.
int32_t BoughtUpgradeLevel(const PlayerProfile& profile, std::string_view shopItemId);

// The active player controller (the game manager's pcBase), or null.
PlayerControllerBase* ActivePlayerController();

// Writes the effect of `item` at bought level `n` into `pc` (see the table in the .cpp). The row used is
// the highest one with level <= n; with none the fields keep their values (logged) and false is returned.
// With `setUpWeapon`, a damage upgrade also lets the damage component set up its active weapon again.
bool ApplyUpgradeLevel(PlayerControllerBase& pc, const UpgradeItem& item, int32_t n, bool setUpWeapon);

// The analytics name of a purchase: category + kind ("HumanoidUpgradeSpeed", "ShipUpgradeDamage", ...).
std::string ShopUpgradeAnalyticsName(std::string_view poiId, std::string_view shopItemId);

class ShopItemDatabase : public engine::Component, public engine::SceneSingleton<ShopItemDatabase> {
    ENGINE_COMPONENT(ShopItemDatabase)

  public:
    static constexpr std::string_view kNullItemLog =
        "upgradeItem is null! Probably does not exist in the PlayerProfile attributes";
    static constexpr std::string_view kNoControllerLog = "PC BASE IS NULL!!!";

    std::vector<std::shared_ptr<PoiItems>> poiItems;

    void VisitFields(engine::FieldVisitor& v) override;

    // Awake: LoadFromCSV, so that stations find filled tables from their own start on.
    void Awake() override;

    // For every item of every station: upgradeLevels replaced by the rows of its csvFileName.
    void LoadFromCSV();
    // The first station catalogue with that id, or null.
    PoiItems* GetItemsByPoiId(std::string_view pId);
    // The first item with that id in any station catalogue, or null.
    UpgradeItemPtr FindItem(std::string_view shopItemId) const;
    // ApplyUpgradeFromAll for every item of every station, on the active controller.
    void RefreshFromUpgrades();
    // The same on a given controller (a controller that just started).
    void RefreshFromUpgrades(PlayerControllerBase& pc);
    // One item from its bought level, on the active controller; then the currency display refreshes.
    void ApplyUpgradeFromAll(const UpgradeItem* upgradeItem);
    void ApplyUpgradeFromAll(const UpgradeItem* upgradeItem, PlayerControllerBase* pc);
};

// Keeps the maximum-health upgrade on a health component: the level table's maximum (as the health
// component computes it) times the bought value. The health component recomputes its maximum on
// level-ups, power mode and skin changes; this notices that and applies the bonus again.
class UpgradeHealthBonus : public engine::Component {
    ENGINE_COMPONENT(UpgradeHealthBonus)

  public:
    float multiplier = 1.0f;
    float appliedMaximum = -1.0f;  // the maximum this bonus last wrote; -1 before the first

    void VisitFields(engine::FieldVisitor& v) override;
    void Update() override;

    // Sets the bonus of the health on its object: the maximum becomes base x m, the current health rises
    // by any increase of the maximum (never above it). Health is never reset.
    static void Apply(PlayerHealth& health, float m);

  private:
    void ApplyTo(PlayerHealth& health, float m);
};

// Registers ShopItemDatabase, PlayerItems, UpgradeHealthBonus and UpgradeItemPanel, and plugs the
// database into the controllers' start (RefreshFromUpgrades).
void RegisterUpgradeComponents();

}  // namespace tavrin
