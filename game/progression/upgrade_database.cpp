/*
 * Turns bought upgrade levels into live values on a player controller. The database fills each
 * item's level table on Awake; a refresh then reads the bought level from the profile, picks the
 * matching table row and writes its value into the movement, damage, regeneration or health parts.
 * Maximum health goes through a component of its own, which remembers what it last wrote so that
 * it can tell its own maximum from a recomputed one. Registration has to run before a starting
 * controller can trigger the refresh and before the shop's hooks reach the mission and services
 * managers.
 */
#include "game/progression/upgrade_database.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/ui/slider.h"
#include "game/carry/player_carry_multiple.h"
#include "game/core/tavrin_game_manager.h"
#include "game/persistence/csv_reader.h"
#include "game/player/player_controller_base.h"
#include "game/player/player_damage.h"
#include "game/player/player_health.h"
#include "game/player/player_weapon.h"
#include "game/poi/enter_shop_poi.h"
#include "game/progression/mission_manager.h"
#include "game/progression/player_profile.h"
#include "game/progression/quest_data.h"
#include "game/progression/upgrade_player_items.h"
#include "game/services/services_manager.h"
#include "game/ui/upgrade_item_panel.h"

namespace tavrin {

namespace {

// The controller's own reference wins; when it is empty or holds another type, the cast yields
// null and the component is looked up on the controller's object.
PlayerItems* FindPlayerItems(const PlayerControllerBase& pc) {
    if (auto* items = dynamic_cast<PlayerItems*>(pc.playerItems.Get())) return items;
    return pc.gameObject().GetComponent<PlayerItems>();
}

PlayerDamage* FindPlayerDamage(const PlayerControllerBase& pc) {
    if (auto* damage = dynamic_cast<PlayerDamage*>(pc.playerDamage.Get())) return damage;
    return pc.gameObject().GetComponent<PlayerDamage>();
}

PlayerCarryMultiple* FindCarrier(const PlayerControllerBase& pc) {
    if (PlayerCarryMultiple* carrier = pc.playerCarryMultiple.Get()) return carrier;
    return pc.gameObject().GetComponent<PlayerCarryMultiple>();
}

// The regeneration multiplier; the shown regenAmount follows it at once (the level table's rate, doubled
// on the ship), and the current health is left alone.
void SetRegenMultiplier(PlayerHealth& health, float value) {
    // Kept before the overwrite because the fallback without a level table has to divide by the
    // previous multiplier.
    const float old = health.regenMultiplier;
    health.regenMultiplier = value;
    const PlayerProfile* profile = PlayerProfile::Instance();
    if (profile && profile->currentLevel) {
        const float rate = profile->currentLevel->hpRegenRate;
        // Computed from the table rate and not from the current regenAmount, so applying the same
        // upgrade repeatedly doesn't compound.
        health.regenAmount = (health.IsShip() ? rate * PlayerHealth::kShipRegenFactor : rate) * value;
    } else if (old != 0.0f) {
        // Takes the old multiplier out and puts the new one in: an amount of 3 at 1.5 becomes 4 at
        // 2. With an old multiplier of 0 the base can't be recovered, so the amount stays as it
        // is.
        health.regenAmount = health.regenAmount / old * value;
    }
}

void SetDamageBonus(PlayerControllerBase& pc, float value, bool setUpWeapon) {
    PlayerDamage* damage = FindPlayerDamage(pc);
    if (!damage) {
        spdlog::warn("Upgrades: the controller has no damage component; damage upgrade not applied");
        return;
    }
    damage->damageBonusFromShop = value;
    if (setUpWeapon) {
        // Passes the weapon's own type, so the same weapon is set up again, with the new bonus
        // already stored.
        if (PlayerWeapon* weapon = damage->activeWeapon.Get()) damage->SetUpWeaponByType(weapon->weaponType);
    }
}

void SetRegen(PlayerControllerBase& pc, float value) {
    if (PlayerHealth* health = FindPlayerHealth(pc)) {
        SetRegenMultiplier(*health, value);
    } else {
        spdlog::warn("Upgrades: the controller has no health component; regeneration upgrade not applied");
    }
}

}  // namespace

// One shared set, built on first use. Calling an empty std::function throws, so callers must test
// a slot first; RegisterUpgradeComponents leaves selectionHaptic and flyCoins unset.
UpgradeHooks& UpgradeShopHooks() {
    static UpgradeHooks hooks;
    return hooks;
}

int32_t BoughtUpgradeLevel(const PlayerProfile& profile, std::string_view shopItemId) {
    for (const AttributeEntry& entry : profile.player.attributes.values) {
        // Null entries are skipped, and the first entry with the key decides, even when its text
        // turns out unreadable.
        if (!entry || entry->key != shopItemId) continue;
        int32_t level = 0;
        if (!ParseBoughtLevel(entry->value, level)) {
            spdlog::error("Upgrades: bought level of {} is not a level (\"{}\"); read as 0", shopItemId,
                          entry->value);
            return 0;
        }
        return level;
    }
    return 0;
}

PlayerControllerBase* ActivePlayerController() {
    TavrinGameManager* gm = TavrinGameManager::Instance();
    return gm ? gm->pcBase.Get() : nullptr;
}

// Upgrade ids and what they set; the ids of the other controller kind are skipped and apply when that
// controller starts.
//   on foot: movementSpeedIncrease -> movementMultiplier (+ visual upgrade of the level)
//            damage                -> damageBonusFromShop (+ weapon look of the level)
//            playerHealthRegen     -> regenMultiplier
//            playerMaxHealth       -> maximum health bonus
//   ship:    shipSpeedIncrease / shipDamage / shipHealthRegen -> the same fields of the ship's parts
bool ApplyUpgradeLevel(PlayerControllerBase& pc, const UpgradeItem& item, int32_t n, bool setUpWeapon) {
    // With rows 0, 1, 2 and 5 and a bought level of 4, row 2 supplies the value.
    const UpgradeLevel* row = item.ApplicableLevel(n);
    if (!row) {
        spdlog::warn("Upgrades: {} has no level row at or below {}; its effect is left unchanged",
                     item.shopItemId, n);
        return false;
    }
    const float value = row->value;
    const std::string& id = item.shopItemId;
    if (pc.pcType == PlayerControllerType::Boat) {
        if (id == upgrade_ids::kShipSpeed) {
            pc.movementMultiplier = value;
        } else if (id == upgrade_ids::kShipDamage) {
            SetDamageBonus(pc, value, false);
        } else if (id == upgrade_ids::kShipHealthRegen) {
            SetRegen(pc, value);
        }
        // True means that a table row was found, not that a field changed: an id of the on-foot
        // kind also ends here.
        return true;
    }
    if (id == upgrade_ids::kMovementSpeed) {
        pc.movementMultiplier = value;
        // The look is chosen by the bought level n, not by row->level, so the two can differ when
        // the table has lost rows.
        if (PlayerItems* items = FindPlayerItems(pc)) items->EnableAtIndex(n, items->visualUpgrades);
    } else if (id == upgrade_ids::kDamage) {
        SetDamageBonus(pc, value, setUpWeapon);
        if (PlayerItems* items = FindPlayerItems(pc)) items->EnableAtIndex(n, items->weaponUpgrades, true);
    } else if (id == upgrade_ids::kHealthRegen) {
        SetRegen(pc, value);
    } else if (id == upgrade_ids::kMaxHealth) {
        if (PlayerHealth* health = FindPlayerHealth(pc)) UpgradeHealthBonus::Apply(*health, value);
    }
    return true;
}

std::string ShopUpgradeAnalyticsName(std::string_view poiId, std::string_view shopItemId) {
    const auto has = [](std::string_view text, std::string_view part) {
        return text.find(part) != std::string_view::npos;
    };
    std::string category = "HumanoidUpgrade";
    std::string kind = "Speed";
    // "Ship" is tested before "Player", so a station id containing both counts as a ship. The
    // searches are case-sensitive and follow the item ids: "shipDamage" holds "Damage", while the
    // on-foot id is "damage". Both playerMaxHealth and playerHealthRegen become
    // "HumanoidUpgradeHealth".
    if (has(poiId, "Ship")) {
        category = "ShipUpgrade";
        kind = has(shopItemId, "Damage") ? "Damage" : has(shopItemId, "Health") ? "Health" : "Speed";
    } else if (has(poiId, "Player")) {
        category = "HumanoidUpgrade";
        kind = has(shopItemId, "damage") ? "Damage" : has(shopItemId, "Health") ? "Health" : "Speed";
    }
    return category + kind;
}

// ---- ShopItemDatabase ----

void ShopItemDatabase::VisitFields(engine::FieldVisitor& v) {
    v("poiItems", poiItems);
}

void ShopItemDatabase::Awake() {
    LoadFromCSV();
}

void ShopItemDatabase::LoadFromCSV() {
    for (const auto& station : poiItems) {
        if (!station) continue;
        for (const UpgradeItemPtr& item : station->items) {
            if (!item) continue;
            // Cleared before the table name is checked, so an item without a table ends up with no
            // rows instead of keeping earlier ones.
            item->upgradeLevels.clear();
            if (item->csvFileName.empty()) {
                spdlog::error("ShopItemDatabase: {} has no level table", item->shopItemId);
                continue;
            }
            item->upgradeLevels = ParseUpgradeLevels(item->csvFileName, CSVReader::Read(item->csvFileName));
            // An upgrade not bought yet is applied at level 0. If the lowest row is above 0,
            // ApplicableLevel finds nothing and the effect stays unset until a purchase reaches
            // that row.
            if (!item->FindLevel(0))
                spdlog::warn("ShopItemDatabase: table {} of {} has no level 0 row", item->csvFileName,
                             item->shopItemId);
        }
    }
}

// The database keeps ownership; the pointer is good only while the station stays in poiItems.
PoiItems* ShopItemDatabase::GetItemsByPoiId(std::string_view pId) {
    for (const auto& station : poiItems)
        if (station && station->poiId == pId) return station.get();
    return nullptr;
}

UpgradeItemPtr ShopItemDatabase::FindItem(std::string_view shopItemId) const {
    for (const auto& station : poiItems) {
        if (!station) continue;
        for (const UpgradeItemPtr& item : station->items)
            if (item && item->shopItemId == shopItemId) return item;
    }
    return nullptr;
}

// Resolving the controller once here logs its absence a single time instead of once for each item.
void ShopItemDatabase::RefreshFromUpgrades() {
    PlayerControllerBase* pc = ActivePlayerController();
    if (!pc) {
        spdlog::error("{}", kNoControllerLog);
        return;
    }
    RefreshFromUpgrades(*pc);
}

void ShopItemDatabase::RefreshFromUpgrades(PlayerControllerBase& pc) {
    for (const auto& station : poiItems) {
        if (!station) continue;
        // A null item is passed on as null, which logs a warning there and lets the loop continue.
        for (const UpgradeItemPtr& item : station->items) ApplyUpgradeFromAll(item.get(), &pc);
    }
}

void ShopItemDatabase::ApplyUpgradeFromAll(const UpgradeItem* upgradeItem) {
    ApplyUpgradeFromAll(upgradeItem, ActivePlayerController());
}

void ShopItemDatabase::ApplyUpgradeFromAll(const UpgradeItem* upgradeItem, PlayerControllerBase* pc) {
    if (!upgradeItem) {
        spdlog::warn("{}", kNullItemLog);
        return;
    }
    if (!pc) {
        spdlog::error("{}", kNoControllerLog);
        return;
    }
    const PlayerProfile* profile = PlayerProfile::Instance();
    // Without a profile every upgrade counts as not bought, and its level 0 effect is applied.
    const int32_t n = profile ? BoughtUpgradeLevel(*profile, upgradeItem->shopItemId) : 0;
    // False keeps a refresh from setting up the active weapon again; only the bonus and the weapon
    // look are written.
    ApplyUpgradeLevel(*pc, *upgradeItem, n, false);
    if (PlayerCarryMultiple* carrier = FindCarrier(*pc)) carrier->UpdateCarryableAmount();
}

// ---- UpgradeHealthBonus ----

void UpgradeHealthBonus::VisitFields(engine::FieldVisitor& v) {
    v("multiplier", multiplier);
    v("appliedMaximum", appliedMaximum);
}

// The bonus component is added on first use and reused afterwards, because its stored multiplier
// and maximum are what let a later call remove the old bonus.
void UpgradeHealthBonus::Apply(PlayerHealth& health, float m) {
    UpgradeHealthBonus* bonus = health.gameObject().GetComponent<UpgradeHealthBonus>();
    if (!bonus) bonus = health.gameObject().AddComponent<UpgradeHealthBonus>();
    bonus->ApplyTo(health, m);
}

// With a base of 100 and a bonus of 1.5 the maximum is 150. Raising the bonus to 2 finds 150 still
// in place, divides back to 100 and writes 200, and a living player gains 50 current health.
// Without the division the result would be 300.
void UpgradeHealthBonus::ApplyTo(PlayerHealth& health, float m) {
    const float shown = health.maximumHealth;
    // Still the maximum this bonus wrote: take the old bonus out. Otherwise the health component has
    // recomputed its maximum since, and that is the base.
    const bool ours = appliedMaximum >= 0.0f && shown == appliedMaximum && multiplier > 0.0f;
    const float base = ours ? shown / multiplier : shown;
    const float maximum = base * m;
    health.maximumHealth = maximum;
    // A dead player's current health is left alone, so a raised maximum can't lift it above zero.
    if (!health.isDead) {
        if (maximum > shown) health.currentHealth += maximum - shown;
        // Matters when the maximum falls: 180 health under a new maximum of 150 becomes 150.
        health.currentHealth = std::min(health.currentHealth, maximum);
    }
    if (engine::ui::Slider* slider = health.healthSlider.Get()) slider->maxValue = maximum;
    // Both are stored together after the write, since the next ApplyTo needs the multiplier that
    // belongs to appliedMaximum.
    multiplier = m;
    appliedMaximum = maximum;
}

void UpgradeHealthBonus::Update() {
    PlayerHealth* health = gameObject().GetComponent<PlayerHealth>();
    // Equality means nothing has recomputed the maximum since the last write, so most frames end
    // here. On a component that has not applied anything yet, -1 differs from a real maximum, and
    // the pass with multiplier 1 just records it.
    if (!health || health->maximumHealth == appliedMaximum) return;
    // The health component recomputed its maximum (level-up, power mode, skin): apply the bonus again.
    ApplyTo(*health, multiplier);
}

// ---- Registration ----

void RegisterUpgradeComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<ShopItemDatabase>();
    registry.Register<PlayerItems>();
    registry.Register<UpgradeHealthBonus>();
    registry.Register<UpgradeItemPanel>();
    // The database is looked up when a controller starts, not now, so registration can run before
    // a scene exists. If there is no database at that moment, nothing is applied.
    PlayerControllerBase::Hooks().refreshFromUpgrades = [](PlayerControllerBase& pc) {
        if (ShopItemDatabase* database = ShopItemDatabase::Instance()) database->RefreshFromUpgrades(pc);
    };

    UpgradeHooks& hooks = UpgradeShopHooks();
    hooks.rebuildShopView = [](engine::Component& shop) {
        // The hook receives a plain component; anything other than an EnterShopPoi is ignored.
        if (auto* station = dynamic_cast<EnterShopPoi*>(&shop)) station->InitShopView(station->shopPoiItems);
    };
    hooks.addSpendQuestProgress = [](int32_t amount) {
        if (MissionManager* missions = MissionManager::Instance())
            missions->AddToQuestProgress(QuestType::Spend, amount);
    };
    // The services manager is looked up at each call; without one the video offer does nothing and the
    // analytics are skipped.
    hooks.showRewardedVideo = [](std::function<void()> onReward, std::string identifier,
                                 std::string placementId) {
        ServicesManager* services = ServicesManager::Instance();
        if (!services) {
            spdlog::warn("Upgrades: no services manager; the video offer does nothing");
            return;
        }
        services->ShowRewardedVideo(std::move(onReward), std::move(identifier), std::move(placementId));
    };
    hooks.allowAd = [] {
        if (ServicesManager* services = ServicesManager::Instance()) services->canShowAd = true;
    };
    hooks.logShopSinkUpgrade = [](int32_t cost, const std::string& upgradeName) {
        ServicesManager* services = ServicesManager::Instance();
        if (!services) return;
        spdlog::info("ServicesManager.Instance.LogShopSinkUpgrade() => {}, {}", cost, upgradeName);
        services->LogShopSinkUpgrade(cost, upgradeName);
    };
    hooks.logRvInitiatedDesignEvent = [](const std::string& placement, const std::string& areaName,
                                         int32_t level) {
        if (ServicesManager* services = ServicesManager::Instance())
            services->LogRvInitiatedDesignEvent(placement, areaName, level);
    };
    hooks.logShopRvUpgrade = [](int32_t cost, const std::string& placement) {
        if (ServicesManager* services = ServicesManager::Instance())
            services->LogShopRvUpgrade(cost, placement);
    };
}

}  // namespace tavrin
