// The carrier: credits and spends through the profile, saved at once, with caps and effects.
#include <gtest/gtest.h>

#include "engine/graphics/particle_system.h"
#include "game/carry/currency_display.h"
#include "game/carry/player_carry_multiple.h"
#include "game/fx/fx_manager.h"
#include "game/progression/player_profile.h"
#include "tests/game/carry/carry_fixture.h"

namespace tavrin::test {
namespace {

// Drives one player's carrier and checks what reaches the profile. A test places a player, sets a
// starting balance where it needs one, calls AddItem, DeductItem or SaveToInventory, and reads the
// result through Balance and, where saving matters, StoredBalance. Log lines, statistics, display
// refreshes and particle effects are checked as side effects of the same calls. The balances live
// in the profile, so the carrier's settings list can be emptied without stopping a credit or a
// spend.
class CarrierTest : public CarryTest {};

TEST_F(CarrierTest, AddItemCreditsEachTypeAndSavesAtOnce) {
    struct Case {
        CarryableType type;
        int32_t amount;
        std::string_view key;
        int32_t expected;  // change of the balance under `key`
    };
    const Case cases[] = {
        {CarryableType::Cash, 25, "cash", 25},
        {CarryableType::Gems, 7, "gems", 7},
        {CarryableType::Skulls, 10, "skulls", 1},  // one skull per call, whatever the amount
    };
    auto* carrier = Carrier(AddPlayer({0, 0, 0}));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key));
        const int32_t before = Balance(c.key);
        carrier->AddItem(c.type, c.amount);
        EXPECT_EQ(Balance(c.key), before + c.expected);
        EXPECT_EQ(StoredBalance(c.key), before + c.expected) << "saved at once";
    }
    // Gems and skulls went through the same AddItem, yet the statistic holds just the 25 of cash.
    EXPECT_DOUBLE_EQ(profile_->StatisticValue("stat_totalEarned"), 25.0) << "only cash counts as earned";
}

TEST_F(CarrierTest, ChestCreditsNothing) {
    auto* carrier = Carrier(AddPlayer({0, 0, 0}));
    SetBalance("cash", 5);
    // A chest has no balance of its own here, so the test looks at all three currencies to show
    // that the 3 did not land in a wrong one.
    carrier->AddItem(CarryableType::Chest, 3);
    EXPECT_EQ(Balance("cash"), 5);
    EXPECT_EQ(Balance("gems"), 0);
    EXPECT_EQ(Balance("skulls"), 0);
}

TEST_F(CarrierTest, TotalEarnedKeepsCountingPastFloatPrecision) {
    auto* carrier = Carrier(AddPlayer({0, 0, 0}));
    // 16777216 is 2 to the power 24, the point up to which a float holds every whole number.
    // Adding 1 in float would give 16777216 again, so the total must be kept and summed as a
    // double.
    profile_->RaiseStatistic("stat_totalEarned", 16777216.0);
    carrier->AddItem(CarryableType::Cash, 1);
    EXPECT_DOUBLE_EQ(profile_->StatisticValue("stat_totalEarned"), 16777217.0);
}

TEST_F(CarrierTest, DeductItemTakesFromTheRightBalanceAndPlaysTheSpendSoundForCashOnly) {
    AddFx();
    auto* carrier = Carrier(AddPlayer({0, 0, 0}));
    SetBalance("cash", 50);
    SetBalance("skulls", 3);
    SetBalance("gems", 20);
    log_.Mark();

    carrier->DeductItem(CarryableType::Skulls, 1);
    EXPECT_EQ(Balance("skulls"), 2);
    EXPECT_EQ(Balance("cash"), 50);
    EXPECT_FALSE(log_.Contains("PlaySoundFX:")) << "no spend sound for skulls";

    carrier->DeductItem(CarryableType::Gems, 5);
    EXPECT_EQ(Balance("gems"), 15);
    EXPECT_FALSE(log_.Contains("PlaySoundFX:"));

    carrier->DeductItem(CarryableType::Cash, 10);
    EXPECT_EQ(Balance("cash"), 40);
    EXPECT_EQ(StoredBalance("cash"), 40);
    // Counted rather than searched for: the single cash spend must play the sound once, not once
    // per unit of the 10 paid.
    EXPECT_EQ(log_.Count("PlaySoundFX:test_spend"), 1u);
}

TEST_F(CarrierTest, DeductItemNeverChecksTheBalance) {
    auto* carrier = Carrier(AddPlayer({0, 0, 0}));
    SetBalance("cash", 4);
    // The carrier subtracts without asking, so 4 - 10 is stored as -6. A caller that must not
    // overdraw has to compare the balance with the price first.
    carrier->DeductItem(CarryableType::Cash, 10);
    EXPECT_EQ(Balance("cash"), -6);
}

TEST_F(CarrierTest, BalancesSaturateInsteadOfWrapping) {
    auto* carrier = Carrier(AddPlayer({0, 0, 0}));
    // Five below the maximum plus 100 does not fit 32 bits; the balance stops at INT32_MAX instead
    // of turning negative.
    SetBalance("cash", INT32_MAX - 5);
    carrier->AddItem(CarryableType::Cash, 100);
    EXPECT_EQ(Balance("cash"), INT32_MAX);
    // The true result fits although the amount cannot be negated in 32 bits: (-2147483648 + 5) +
    // 2147483648 = 5. Clamping the negated amount to INT32_MAX first would give 4, so the
    // arithmetic has to be wider than int32_t.
    SetBalance("gems", INT32_MIN + 5);
    carrier->DeductItem(CarryableType::Gems, INT32_MIN);  // minus INT32_MIN does not fit 32 bits
    EXPECT_EQ(Balance("gems"), 5);
}

TEST_F(CarrierTest, AnUnreadableStoredBalanceIsLeftAloneAndReported) {
    auto* carrier = Carrier(AddPlayer({0, 0, 0}));
    // The text begins with digits but is not a whole number. Reading it as 12 and writing 17 back
    // would destroy the stored text, so the save returns false and leaves it.
    profile_->GetInventoryAttributeDataByKey("cash")->value = "12x";
    EXPECT_FALSE(carrier->SaveToInventory(5, "cash"));
    EXPECT_EQ(profile_->GetInventoryAttributeDataByKey("cash")->value, "12x");
    // AddItem meets the same refusal, and the earned total may rise only when the credit went
    // through.
    carrier->AddItem(CarryableType::Cash, 5);
    EXPECT_DOUBLE_EQ(profile_->StatisticValue("stat_totalEarned"), 0.0) << "nothing was earned";
}

TEST_F(CarrierTest, SaveToInventoryCreatesTheEntryAndRefusesAnEmptyKey) {
    auto* carrier = Carrier(AddPlayer({0, 0, 0}));
    EXPECT_TRUE(carrier->SaveToInventory(3, "chest_T1"));
    EXPECT_EQ(StoredBalance("chest_T1"), 3);
    // The amount is a change, not a new total: 3 + (-1) leaves 2.
    EXPECT_TRUE(carrier->SaveToInventory(-1, "chest_T1"));
    EXPECT_EQ(StoredBalance("chest_T1"), 2);
    // Taken before the call, so an entry created under the empty key would show up as one more.
    const size_t entries = profile_->player.inventory.items.size();
    EXPECT_FALSE(carrier->SaveToInventory(3, ""));
    EXPECT_EQ(profile_->player.inventory.items.size(), entries);
}

TEST_F(CarrierTest, CanCarryMoreStopsAtTheCap) {
    auto* carrier = Carrier(AddPlayer({0, 0, 0}, /*cashCap=*/100, /*skullCap=*/3));
    // The cap is the first balance that is full: 99 of 100 still has room, 100 of 100 has none.
    SetBalance("cash", 99);
    EXPECT_TRUE(carrier->CanCarryMoreOfThatType(CarryableType::Cash));
    SetBalance("cash", 100);
    EXPECT_FALSE(carrier->CanCarryMoreOfThatType(CarryableType::Cash));
    SetBalance("skulls", 3);
    EXPECT_FALSE(carrier->CanCarryMoreOfThatType(CarryableType::Skulls));
    EXPECT_TRUE(carrier->CanCarryMoreOfThatType(CarryableType::Chest));
}

TEST_F(CarrierTest, AMissingSettingsEntryStillChangesTheBalanceAndIsNotACap) {
    auto* carrier = Carrier(AddPlayer({0, 0, 0}));
    // Without entries there are no caps or effects to look up. The balances must still move, from
    // 0 to 5 for cash and from 0 to -2 for gems, and the log names the type that had no entry.
    carrier->carryingSettings.clear();
    log_.Mark();
    carrier->AddItem(CarryableType::Cash, 5);
    carrier->DeductItem(CarryableType::Gems, 2);
    EXPECT_EQ(Balance("cash"), 5);
    EXPECT_EQ(Balance("gems"), -2);
    EXPECT_TRUE(carrier->CanCarryMoreOfThatType(CarryableType::Cash));
    EXPECT_TRUE(log_.Contains("PlayerCarryMultiple: no carrying settings for Cash"));
}

// Counts the display's refreshes, as the canvas manager would receive them.
class CountingDisplay : public engine::Component, public CurrencyDisplay {
    ENGINE_COMPONENT(CountingDisplay)
  public:
    // Two separate counters, because not every change calls both refreshes.
    int ui = 0;
    int currencies = 0;
    void RefreshUI() override { ++ui; }
    void RefreshCurrencies() override { ++currencies; }
};

TEST_F(CarrierTest, EveryChangeRefreshesTheDisplay) {
    auto* display = scene().CreateObject("Canvas")->AddComponent<CountingDisplay>();
    auto* carrier = Carrier(AddPlayer({0, 0, 0}));
    carrier->AddItem(CarryableType::Cash, 5);
    carrier->DeductItem(CarryableType::Cash, 2);
    carrier->SaveToInventory(1, "gems");
    // Three changes give three UI refreshes but two currency refreshes: the direct SaveToInventory
    // call accounts for the difference.
    EXPECT_EQ(display->ui, 3);
    EXPECT_EQ(display->currencies, 2);
}

TEST_F(CarrierTest, EffectsPlayAtTheCarrierEveryTime) {
    TestController* pc = AddPlayer({2, 0, 3});
    auto* carrier = Carrier(pc);
    engine::GameObject* holder = scene().CreateObject("Effects", &pc->gameObject());
    auto* pickupPs = scene().CreateObject("PickupPS", holder)->AddComponent<engine::ParticleSystem>();
    auto* deductPs = scene().CreateObject("DeductPS", holder)->AddComponent<engine::ParticleSystem>();
    // Both systems are kept from starting by themselves and then stopped, so a system that emits
    // later was started by the carrier.
    pickupPs->playOnAwake = deductPs->playOnAwake = false;
    pickupPs->Stop(true);
    deductPs->Stop(true);
    carrier->carryingSettings[0].onPickupPS = {pickupPs};
    carrier->carryingSettings[0].onDeductPS = {deductPs};
    SetBalance("cash", 100);

    carrier->AddItem(CarryableType::Cash, 1);
    EXPECT_TRUE(pickupPs->isEmitting());
    EXPECT_EQ(pickupPs->transform().position(), (engine::Vector3{2, 0, 3}));

    carrier->DeductItem(CarryableType::Cash, 1);
    EXPECT_TRUE(deductPs->isEmitting());
    EXPECT_EQ(deductPs->gameObject().parent(), nullptr) << "detached, so it stays where it played";
    // The player walks on and pays again: the effect plays where he is now, not at the first spot.
    pc->transform().SetPosition({-4, 0, 1});
    // The effect no longer has a parent to move it, so each play must place it again. Without that
    // it would still be at {2, 0, 3}, where the first spend left it.
    carrier->DeductItem(CarryableType::Cash, 1);
    EXPECT_EQ(deductPs->transform().position(), (engine::Vector3{-4, 0, 1}));
}

}  // namespace
}  // namespace tavrin::test
