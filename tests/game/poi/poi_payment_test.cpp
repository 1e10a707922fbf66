// Paying for a station while the hero stands in it: the accelerating schedule, the unlock at the price,
// the deposit saved per station and area and restored at the next launch, leaving and coming back, and
// a balance too short for the price.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/poi/poi_fixture.h"

namespace tavrin::test {
namespace {

struct Payment {
    float time;  // seconds of standing in the station when the cash left the balance
    int32_t amount;
};

// Runs of equal payments: {amount, count}.
using Runs = std::vector<std::pair<int32_t, int>>;

Runs ToRuns(const std::vector<Payment>& payments) {
    Runs runs;
    for (const Payment& p : payments) {
        if (!runs.empty() && runs.back().first == p.amount) {
            ++runs.back().second;
        } else {
            runs.emplace_back(p.amount, 1);
        }
    }
    return runs;
}

class PoiPaymentTest : public PoiTest {
  protected:
    // Walks into the station and stands there for `seconds`, noting every change of the cash balance.
    std::vector<Payment> StandIn(const Station& s, float seconds) {
        EnterStation(s);
        return StandStill(seconds);
    }
    std::vector<Payment> StandStill(float seconds) {
        std::vector<Payment> payments;
        int32_t before = Cash();
        const int steps = static_cast<int>(seconds / kStep + 0.5f);
        for (int i = 1; i <= steps; ++i) {
            Step();
            const int32_t now = Cash();
            if (now != before) payments.push_back({static_cast<float>(i) * kStep, before - now});
            before = now;
        }
        return payments;
    }
};

// The schedule: 1 for the first payment of a visit, 10 for payments 2-50, 100 from the 51st, each
// only while both the remaining price and the balance cover it, otherwise 1; one payment every 0.1 s
// once the hero has stood for 1 s. A balance of 0 pays nothing.
TEST_F(PoiPaymentTest, PaymentScheduleFollowsDepositsRemainingPriceAndBalance) {
    struct Case {
        const char* what;
        int32_t price;
        int32_t cash;
        Runs expected;
        bool unlocks;
    };
    const std::vector<Case> cases = {
        {"price 250, 1000 coins", 250, 1000, {{1, 1}, {10, 24}, {1, 9}}, true},
        {"price 10000, 20000 coins", 10000, 20000, {{1, 1}, {10, 49}, {100, 95}, {1, 9}}, true},
        {"7 coins, 200 to pay", 200, 7, {{1, 7}}, false},
        {"no coins", 50, 0, {}, false},
        {"price 12, plenty", 12, 500, {{1, 1}, {10, 1}, {1, 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.Clear();
        engine_.reset();
        ASSERT_TRUE(prefs_->DeleteAll());
        Launch({StationSpec{.price = c.price}});
        Step();
        SetCash(c.cash);
        const Station& s = stations_[0];
        ASSERT_TRUE(s.poi->isLocked);

        int expectedCount = 0;
        for (const auto& run : c.expected) expectedCount += run.second;
        const auto payments = StandIn(s, 1.2f + 0.1f * static_cast<float>(expectedCount) + 1.0f);

        EXPECT_EQ(ToRuns(payments), c.expected);
        // The first payment 0.1 s after the first second of standing, then one every 0.1 s (a step of
        // slack for the float sums of the step times).
        for (size_t i = 0; i < payments.size(); ++i) {
            const float expectedTime = 1.1f + 0.1f * static_cast<float>(i);
            ASSERT_NEAR(payments[i].time, expectedTime, kStep + 0.001f) << "payment " << i + 1;
        }
        const int32_t paid = std::min(c.price, c.cash);
        EXPECT_EQ(Cash(), c.cash - paid);
        EXPECT_EQ(s.poi->currentDeposit, paid);
        EXPECT_EQ(s.poi->depositsMade, static_cast<int32_t>(payments.size()));
        EXPECT_EQ(StoredDeposit("DEPOSIT_Shop_Area3"), payments.empty() ? -1 : paid);
        EXPECT_EQ(!s.poi->isLocked, c.unlocks);
        EXPECT_EQ(s.building->activeSelf(), c.unlocks);
        EXPECT_EQ(s.oldLook->activeSelf(), !c.unlocks);
        EXPECT_GE(Cash(), 0);
    }
}

TEST_F(PoiPaymentTest, UnlocksOnTheLastPaymentAndShowsTheUnlockedLook) {
    Launch({StationSpec{.price = 25}});
    Step();
    SetCash(100);
    const Station& s = stations_[0];
    // The locked look after the start: floor price shown, top hidden, canvas faded, materials grey.
    StepSeconds(1.0f);
    EXPECT_FALSE(s.topPart->activeSelf());
    EXPECT_TRUE(s.floorPart->activeSelf());
    EXPECT_FLOAT_EQ(s.group->alpha, PoiBase::kLockedCanvasAlpha);
    EXPECT_FLOAT_EQ(s.roof->material.grayAmount, 1.0f);
    EXPECT_TRUE(s.lockedFx->isEmitting());
    EXPECT_FALSE(s.unlockedFx->isEmitting());
    EXPECT_EQ(s.floorText->text, "25");
    EXPECT_EQ(s.name->text, "Station name");

    EnterStation(s);
    // 1 + 10 + 10 paid: the fourth payment (1 + ... the remaining 4 in ones) is yet to come.
    for (int i = 0; i < 200 && s.poi->currentDeposit < 21; ++i) Step();
    ASSERT_EQ(s.poi->currentDeposit, 21);
    EXPECT_TRUE(s.poi->isLocked);
    EXPECT_EQ(s.floorText->text, "4");
    for (int i = 0; i < 200 && s.poi->currentDeposit < 24; ++i) Step();
    EXPECT_TRUE(s.poi->isLocked);
    for (int i = 0; i < 10 && s.poi->isLocked; ++i) Step();
    EXPECT_FALSE(s.poi->isLocked);
    EXPECT_EQ(s.poi->currentDeposit, 25);
    EXPECT_EQ(Cash(), 75);

    // Nothing more is taken from a paid station, however long the hero stays.
    StepSeconds(2.0f);
    EXPECT_EQ(Cash(), 75);
    EXPECT_EQ(StoredDeposit("DEPOSIT_Shop_Area3"), 25);
    // The unlocked look, once the tweens ran.
    EXPECT_TRUE(s.building->activeSelf());
    EXPECT_FALSE(s.oldLook->activeSelf());
    EXPECT_TRUE(s.topPart->activeSelf());
    EXPECT_FALSE(s.floorPart->activeSelf());
    EXPECT_FLOAT_EQ(s.group->alpha, 1.0f);
    EXPECT_FLOAT_EQ(s.roof->material.grayAmount, 0.0f);
    EXPECT_TRUE(s.unlockedFx->isEmitting());
    EXPECT_FALSE(s.lockedFx->isEmitting());
    EXPECT_EQ(s.floorText->text, "0");
}

TEST_F(PoiPaymentTest, LeavingResetsTheAccelerationAndComingBackPaysAgainAfterOneSecond) {
    Launch({StationSpec{.price = 1000}});
    Step();
    SetCash(5000);
    const Station& s = stations_[0];

    const auto first = StandIn(s, 1.55f);  // 1 then four tens
    EXPECT_EQ(ToRuns(first), (Runs{{1, 1}, {10, 4}}));
    Leave();
    EXPECT_FALSE(s.poi->isPlayerInside);
    EXPECT_EQ(s.poi->depositsMade, 0);
    EXPECT_FLOAT_EQ(s.poi->timeSinceEnteredPoi, 0.0f);
    StepSeconds(3.0f);
    EXPECT_EQ(Cash(), 5000 - 41);

    EnterStation(s);
    EXPECT_TRUE(StandStill(1.0f).empty());
    const auto second = StandStill(0.6f);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.front().amount, 1);
    EXPECT_EQ(ToRuns(second).size(), 2u);
    EXPECT_EQ(ToRuns(second)[1].first, 10);
    EXPECT_EQ(s.poi->currentDeposit, 41 + 1 + 10 * (static_cast<int32_t>(second.size()) - 1));
}

TEST_F(PoiPaymentTest, LeavingLetsTheHeroFightAgain) {
    Launch({StationSpec{}});
    Step();
    EnterStation(stations_[0]);
    hero_->canInteractWithNPCs = false;
    Leave();
    EXPECT_TRUE(hero_->canInteractWithNPCs);
}

TEST_F(PoiPaymentTest, PartialDepositIsRestoredAfterARestartAndPaymentContinues) {
    const StationSpec shop{.price = 250};
    Launch({shop});
    Step();
    SetCash(1000);
    StandIn(stations_[0], 1.45f);  // 1 + 10 + 10 + 10
    Leave();
    ASSERT_EQ(stations_[0].poi->currentDeposit, 31);
    ASSERT_EQ(StoredDeposit("DEPOSIT_Shop_Area3"), 31);

    Relaunch({shop});
    StepSeconds(0.5f);
    const Station& s = stations_[0];
    EXPECT_EQ(s.poi->currentDeposit, 31);
    EXPECT_TRUE(s.poi->isLocked);
    EXPECT_FALSE(s.poi->wasUnlockedAtStart);
    EXPECT_EQ(s.floorText->text, "219");
    EXPECT_EQ(Cash(), 969);

    const auto payments = StandIn(s, 3.2f);
    ASSERT_FALSE(payments.empty());
    EXPECT_EQ(payments.front().amount, 1);
    EXPECT_EQ(s.poi->currentDeposit, 31 + 969 - Cash());
    EXPECT_EQ(StoredDeposit("DEPOSIT_Shop_Area3"), s.poi->currentDeposit);

    // The same station id in another area has a deposit of its own.
    Relaunch({shop}, Area::Area4);
    StepSeconds(0.5f);
    EXPECT_EQ(stations_[0].poi->currentDeposit, 0);
    EXPECT_TRUE(stations_[0].poi->isLocked);
}

TEST_F(PoiPaymentTest, PaidStationStartsUnlockedWithItsBuilding) {
    prefs_->SetInt("DEPOSIT_Shop_Area3", 250);
    Launch({StationSpec{.price = 250}});
    const Station& s = stations_[0];
    Step();
    EXPECT_FALSE(s.poi->isLocked);
    EXPECT_TRUE(s.poi->wasUnlockedAtStart);
    EXPECT_TRUE(s.building->activeSelf());
    EXPECT_FALSE(s.oldLook->activeSelf());
    StepSeconds(1.0f);
    EXPECT_FALSE(s.poi->isLocked);
    EXPECT_TRUE(s.topPart->activeSelf());
    EXPECT_FALSE(s.floorPart->activeSelf());
    EXPECT_FLOAT_EQ(s.group->alpha, 1.0f);

    // It takes no money.
    SetCash(100);
    StandIn(s, 2.0f);
    EXPECT_EQ(Cash(), 100);
}

TEST_F(PoiPaymentTest, AnUnpaidCashStationStartsLockedWhateverTheSceneSays) {
    Launch({StationSpec{.cash = true, .locked = false, .price = 30}});
    StepSeconds(0.1f);
    const Station& s = stations_[0];
    EXPECT_TRUE(s.poi->isLocked);
    EXPECT_FALSE(s.poi->wasUnlockedAtStart);
    EXPECT_FALSE(s.building->activeSelf());
    SetCash(100);
    EnterStation(s);
    StepSeconds(3.0f);
    EXPECT_FALSE(s.poi->isLocked);
    EXPECT_EQ(Cash(), 70);
}

TEST_F(PoiPaymentTest, AStationNotBoughtWithCashTakesNoMoney) {
    Launch({StationSpec{.cash = false, .locked = true}});
    Step();
    SetCash(100);
    StandIn(stations_[0], 2.0f);
    EXPECT_EQ(Cash(), 100);
    EXPECT_TRUE(stations_[0].poi->isLocked);
    EXPECT_EQ(StoredDeposit("DEPOSIT_Shop_Area3"), -1);
}

}  // namespace
}  // namespace tavrin::test
