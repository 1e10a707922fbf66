// The carrier on the player's controller: the one gateway through which cash, skulls and gems are
// credited and spent. Balances live in the player profile's inventory; the carrier changes them, plays
// the per-resource effects and the spend sound, and asks the display to refresh.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/tween.h"
#include "engine/graphics/particle_system.h"
#include "game/carry/carryable_type.h"

namespace tavrin {

class PlayerCarryItem;

// Per-resource set-up of the carrier, one entry per type; the first entry of a type counts.
struct CarryingItemsSettings {
    CarryableType carryableType = CarryableType::Cash;
    int32_t maxCarryCount = 0;             // the balance at which pickups of this type are refused
    engine::Ref<engine::GameObject> cpUi;  // the type's currency panel
    std::string currencySprite;
    std::vector<engine::Ref<engine::ParticleSystem>> onPickupPS;
    std::vector<engine::Ref<engine::ParticleSystem>> onDeductPS;

    void Fields(engine::FieldVisitor& v) {
        v("carryableType", carryableType);
        v("maxCarryCount", maxCarryCount);
        v("cpUi", cpUi);
        v("currencySprite", currencySprite);
        v("onPickupPS", onPickupPS);
        v("onDeductPS", onDeductPS);
    }
};

class PlayerCarryMultiple : public engine::Component {
    ENGINE_COMPONENT(PlayerCarryMultiple)

  public:
    static constexpr std::string_view kStatTotalEarned = "stat_totalEarned";
    static constexpr std::string_view kMissingSettingsLog = "PlayerCarryMultiple: no carrying settings for ";

    // Carried item entries set up in the scene (read by the exchange station); nothing adds to it.
    std::vector<engine::Ref<PlayerCarryItem>> items;
    float itemsOffset = 0;
    std::vector<CarryingItemsSettings> carryingSettings;
    engine::Ref<engine::GameObject> uiCashGO;
    engine::Tween cashTween;  // not a scene field

    void VisitFields(engine::FieldVisitor& v) override;

    // OnDestroy: kills every tween that targets the carrier's object.
    void OnDestroy() override;

    // Credits `amount` of `ct`: Gems and Cash by `amount` (Cash also raises "stat_totalEarned"), Skulls
    // by exactly one whatever `amount` is, Chest not at all. Then plays the type's pickup effects at the
    // carrier and refreshes the display.
    void AddItem(CarryableType ct, int32_t amount);
    // Spends `amount`: Skulls and Gems from their balances, every other type from cash, with the spend
    // sound. Chest is kept on the cash path (no caller spends chests; a chest price is a cash price). Never
    // checks the balance (callers that must not overdraw check first). Plays the type's deduct effects at the
    // carrier and refreshes the display.
    void DeductItem(CarryableType itemTypeToDeduct, int32_t amount);
    // Adds `addAmount` (negative spends) to the inventory entry `saveKey`, creating it when missing, saves
    // the profile and asks the display to redraw. Without a profile, or with an empty key, logs and does
    // nothing. Returns whether the balance changed.
    bool SaveToInventory(int32_t addAmount, std::string_view saveKey);
    // True while the balance of `ct` is below the cap of its settings entry. Chest, and a type without
    // an entry (logged), are never capped.
    bool CanCarryMoreOfThatType(CarryableType ct) const;
    // Asks the display to let the currency panels count to the new balances.
    void UpdateCarryableAmount();

    // The first settings entry of the type, or null.
    const CarryingItemsSettings* SettingsFor(CarryableType ct) const;

  private:
    bool ChangeBalance(int64_t addAmount, std::string_view saveKey);
    void PlayPickupEffects(CarryableType ct);
    void PlayDeductEffects(CarryableType ct);
};

}  // namespace tavrin
