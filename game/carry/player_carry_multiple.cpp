// The carrier: credits and spends balances through the profile, plays the per-resource effects.
#include "game/carry/player_carry_multiple.h"

#include <cstdint>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "game/carry/currency_display.h"
#include "game/carry/player_carry_item.h"
#include "game/fx/fx_manager.h"
#include "game/progression/player_profile.h"

namespace tavrin {

// Searches on each call and keeps nothing, so there is no stale pointer when the display is
// replaced. Null without a running engine or without a display, and callers have to check for it.
CurrencyDisplay* FindCurrencyDisplay() {
    engine::Engine* e = engine::Engine::Current();
    return e ? e->FindObjectOfType<CurrencyDisplay>() : nullptr;
}

void PlayerCarryMultiple::VisitFields(engine::FieldVisitor& v) {
    v("items", items);
    v("itemsOffset", itemsOffset);
    v("carryingSettings", carryingSettings);
    v("uiCashGO", uiCashGO);
}

// Keeps tweens aimed at the carrier's object from running on after this component is destroyed.
void PlayerCarryMultiple::OnDestroy() {
    engine().tweens().KillTarget(&gameObject());
}

// The first entry for a type wins and later duplicates are ignored. The pointer leads into
// carryingSettings, so it must not be kept across a change of that vector.
const CarryingItemsSettings* PlayerCarryMultiple::SettingsFor(CarryableType ct) const {
    for (const auto& s : carryingSettings)
        if (s.carryableType == ct) return &s;
    return nullptr;
}

// Credits first, then plays effects and refreshes the display. The last two steps run even when
// the balance did not change. A chest credits nothing here and gets effects only if it has a
// settings entry.
void PlayerCarryMultiple::AddItem(CarryableType ct, int32_t amount) {
    switch (ct) {
        case CarryableType::Gems:
            SaveToInventory(amount, InventoryKey(CarryableType::Gems));
            break;
        case CarryableType::Skulls:
            // One skull per call, whatever the amount: skulls drop one at a time.
            SaveToInventory(1, InventoryKey(CarryableType::Skulls));
            break;
        case CarryableType::Cash:
            // The earnings statistic is raised only when the profile reports a changed balance, so
            // a missing profile or a refused change adds nothing to it.
            if (SaveToInventory(amount, InventoryKey(CarryableType::Cash)))
                if (PlayerProfile* profile = PlayerProfile::Instance())
                    profile->RaiseStatistic(kStatTotalEarned, static_cast<double>(amount));
            break;
        case CarryableType::Chest:
            break;
    }
    PlayPickupEffects(ct);
    UpdateCarryableAmount();
}

// Takes a positive amount and negates it: 30 becomes a change of -30. Nothing is returned, so a
// caller that must know whether the balance covers the cost has to check beforehand.
void PlayerCarryMultiple::DeductItem(CarryableType itemTypeToDeduct, int32_t amount) {
    // Negated in 64 bits: -INT32_MIN does not fit 32; the ledger saturates the sum.
    const int64_t spend = -static_cast<int64_t>(amount);
    switch (itemTypeToDeduct) {
        case CarryableType::Skulls:
            ChangeBalance(spend, InventoryKey(CarryableType::Skulls));
            break;
        case CarryableType::Gems:
            ChangeBalance(spend, InventoryKey(CarryableType::Gems));
            break;
        case CarryableType::Cash:
        // A chest has no balance of its own here, so its cost comes out of cash, while the effects
        // further down still use the chest's settings.
        case CarryableType::Chest:
            ChangeBalance(spend, InventoryKey(CarryableType::Cash));
            if (FXManager* fx = FXManager::Instance())
                fx->PlaySoundFX(fx->spendCashSound, FXManager::kSpendCashVolume);
            break;
    }
    PlayDeductEffects(itemTypeToDeduct);
    UpdateCarryableAmount();
}

bool PlayerCarryMultiple::SaveToInventory(int32_t addAmount, std::string_view saveKey) {
    return ChangeBalance(addAmount, saveKey);
}

// The single path to the profile for credits and spending. False means there was no key, no
// profile or no change. The display is refreshed whenever the profile was reached, even if the
// value stayed the same.
bool PlayerCarryMultiple::ChangeBalance(int64_t addAmount, std::string_view saveKey) {
    if (saveKey.empty()) {
        spdlog::warn("PlayerCarryMultiple.SaveToInventory: empty inventory key, nothing saved");
        return false;
    }
    PlayerProfile* profile = PlayerProfile::Instance();
    if (!profile) {
        spdlog::warn("PlayerCarryMultiple.SaveToInventory: no player profile, {} not changed", saveKey);
        return false;
    }
    const bool changed = profile->AddToInventoryValue(saveKey, addAmount);
    if (CurrencyDisplay* display = FindCurrencyDisplay()) display->RefreshUI();
    return changed;
}

// Tests only whether there is room now, not whether a given amount fits: with a limit of 50, a
// balance of 49 passes and 50 does not, and AddItem does not cut the amount to the limit. A
// missing profile counts as a balance of 0.
bool PlayerCarryMultiple::CanCarryMoreOfThatType(CarryableType ct) const {
    if (ct == CarryableType::Chest) return true;
    const CarryingItemsSettings* settings = SettingsFor(ct);
    if (!settings) {
        spdlog::warn("{}{}; not capped", kMissingSettingsLog, CarryableTypeName(ct));
        return true;
    }
    const PlayerProfile* profile = PlayerProfile::Instance();
    const int32_t balance = profile ? profile->InventoryValue(InventoryKey(ct)) : 0;
    return balance < settings->maxCarryCount;
}

void PlayerCarryMultiple::UpdateCarryableAmount() {
    if (CurrencyDisplay* display = FindCurrencyDisplay()) display->RefreshCurrencies();
}

void PlayerCarryMultiple::PlayPickupEffects(CarryableType ct) {
    const CarryingItemsSettings* settings = SettingsFor(ct);
    if (!settings) {
        // A chest without settings is an accepted setup, so it stays silent; other types log a
        // warning.
        if (ct != CarryableType::Chest)
            spdlog::warn("{}{}; no pickup effects", kMissingSettingsLog, CarryableTypeName(ct));
        return;
    }
    const engine::Vector3 here = transform().position();
    for (const auto& ps : settings->onPickupPS) {
        if (!ps) continue;
        ps->transform().SetPosition(here);
        ps->Play();
    }
}

// Unlike the pickup effects, these are detached from the carrier, so a burst stays where the
// payment was made while the player walks on. Each call moves them back to the carrier first.
void PlayerCarryMultiple::PlayDeductEffects(CarryableType ct) {
    const CarryingItemsSettings* settings = SettingsFor(ct);
    if (!settings) {
        spdlog::warn("{}{}; no deduct effects", kMissingSettingsLog, CarryableTypeName(ct));
        return;
    }
    // Moved to the carrier before they are detached: left where they were, every later payment would
    // play at the spot of the first one.
    const engine::Vector3 here = transform().position();
    for (const auto& ps : settings->onDeductPS) {
        if (!ps) continue;
        ps->transform().SetPosition(here);
        ps->gameObject().SetParent(nullptr, true);
        ps->Play();
    }
}

}  // namespace tavrin
