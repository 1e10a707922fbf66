// The upgrade shop on a real scene: offer rows from the real template, the real level tables, the real
// store, the real services manager. Buying changes the hero as the tables say, and the bought levels come
// back after a restart.
#include <cmath>

#include "tests/game/progression/upgrades_fixture.h"

namespace tavrin::test {
namespace {

// What an item changes on the walking hero, read back from the hero.
struct HeroEffect {
    const char* id;
    float (*read)(UpgradeTest& t);
};

class UpgradeShopTest : public UpgradeTest {
  public:
    PlayerHealth& HeroHealth() { return Health(); }
    PlayerDamage& HeroDamage() { return Damage(); }
    PlayerControllerBase& HeroController() { return *Hero(); }

  protected:
    std::function<void()> pendingReward_;
};

float ReadDamage(UpgradeTest& t) {
    return static_cast<UpgradeShopTest&>(t).HeroDamage().damageBonusFromShop;
}
float ReadSpeed(UpgradeTest& t) {
    return static_cast<UpgradeShopTest&>(t).HeroController().movementMultiplier;
}
float ReadRegen(UpgradeTest& t) {
    return static_cast<UpgradeShopTest&>(t).HeroHealth().regenMultiplier;
}
float ReadMaxHealth(UpgradeTest& t) {
    return static_cast<UpgradeShopTest&>(t).HeroHealth().maximumHealth / 100.0f;  // the base health
}

const HeroEffect kHeroEffects[] = {
    {"damage", ReadDamage},
    {"movementSpeedIncrease", ReadSpeed},
    {"playerHealthRegen", ReadRegen},
    {"playerMaxHealth", ReadMaxHealth},
};

TEST_F(UpgradeShopTest, TablesStartAtOneAndRiseInPriceAndValue) {
    StartShop(0);
    for (const char* id : {"damage", "movementSpeedIncrease", "playerHealthRegen", "playerMaxHealth",
                           "shipDamage", "shipSpeedIncrease", "shipHealthRegen"}) {
        SCOPED_TRACE(id);
        const UpgradeItemPtr item = Catalogue(id);
        ASSERT_NE(item, nullptr);
        ASSERT_GE(item->upgradeLevels.size(), 11u);
        EXPECT_EQ(item->upgradeLevels[0].level, 0);
        EXPECT_FLOAT_EQ(item->upgradeLevels[0].value, 1.0f);
        for (size_t i = 1; i < item->upgradeLevels.size(); ++i) {
            EXPECT_EQ(item->upgradeLevels[i].level, static_cast<int32_t>(i));
            EXPECT_GT(item->upgradeLevels[i].cost, item->upgradeLevels[i - 1].cost);
            EXPECT_GT(item->upgradeLevels[i].value, item->upgradeLevels[i - 1].value);
        }
    }
}

TEST_F(UpgradeShopTest, EachLevelBoughtChangesTheHeroAsTheTableSays) {
    StartShop(100000);
    for (const HeroEffect& effect : kHeroEffects) {
        SCOPED_TRACE(effect.id);
        EXPECT_FLOAT_EQ(effect.read(*this), 1.0f);  // level 0 before any purchase
        for (int32_t level = 1; level <= 3; ++level) {
            UpgradeItemPanel& row = Offer(effect.id);
            const int32_t before = Cash();
            const UpgradeLevel& next = TableRow(effect.id, level);
            ASSERT_FALSE(row.IsVideoOffer());
            row.button->Press();
            EXPECT_EQ(Bought(effect.id), level);
            EXPECT_EQ(Cash(), before - next.cost);
            EXPECT_FLOAT_EQ(effect.read(*this), next.value);
            engine_->activeScene().Destroy(&row.gameObject());
        }
    }
    // The other items did not move each other: every one sits at its own level 3.
    for (const HeroEffect& effect : kHeroEffects)
        EXPECT_FLOAT_EQ(effect.read(*this), TableRow(effect.id, 3).value);
}

TEST_F(UpgradeShopTest, UpgradesActOnPlayAtOnce) {
    StartShop(100000);
    ArmHero(WeaponType::Sword);
    const float baseDamage = Damage().GetDamagePlayerShouldDeal();
    ASSERT_GT(baseDamage, 0.0f);
    Health().currentHealth = 40.0f;
    const float regenBefore = Health().regenAmount;

    for (const char* id : {"damage", "playerHealthRegen", "playerMaxHealth", "movementSpeedIncrease"}) {
        Offer(id).button->Press();
        Offer(id).button->Press();
    }
    // Damage dealt, regeneration per second, maximum health and speed follow the level-2 values.
    EXPECT_FLOAT_EQ(Damage().GetDamagePlayerShouldDeal(), baseDamage * TableRow("damage", 2).value);
    EXPECT_FLOAT_EQ(Health().regenAmount, regenBefore * TableRow("playerHealthRegen", 2).value);
    const float maximum = kBaseHp * TableRow("playerMaxHealth", 2).value;
    EXPECT_FLOAT_EQ(Health().maximumHealth, maximum);
    // Health is not reset: it rose only by the increase of the maximum.
    EXPECT_FLOAT_EQ(Health().currentHealth, 40.0f + (maximum - kBaseHp));
    EXPECT_FLOAT_EQ(Hero()->movementMultiplier, TableRow("movementSpeedIncrease", 2).value);

    // A level-up recomputes the health from the level table; the bought bonus stays on the maximum.
    Health().SetValues();
    Run(0.05);
    EXPECT_FLOAT_EQ(Health().maximumHealth, maximum);
    EXPECT_FLOAT_EQ(Health().currentHealth, maximum);
}

TEST_F(UpgradeShopTest, BoughtLevelsComeBackAfterARestartOnTheSameStore) {
    StartShop(100000);
    for (int i = 0; i < 2; ++i) Offer("damage").button->Press();
    Offer("playerMaxHealth").button->Press();
    Offer("playerHealthRegen").button->Press();
    const int32_t cashLeft = Cash();

    // A new launch: a fresh engine over the same store file.
    engine_.reset();
    OpenStore();
    NewEngine();
    StartShop(cashLeft);
    EXPECT_EQ(Bought("damage"), 2);
    EXPECT_FLOAT_EQ(Damage().damageBonusFromShop, TableRow("damage", 2).value);
    EXPECT_FLOAT_EQ(Health().maximumHealth, kBaseHp * TableRow("playerMaxHealth", 1).value);
    EXPECT_FLOAT_EQ(Health().currentHealth, Health().maximumHealth);
    EXPECT_FLOAT_EQ(Health().regenMultiplier, TableRow("playerHealthRegen", 1).value);
    EXPECT_FLOAT_EQ(Hero()->movementMultiplier, 1.0f);
    // The next offer is level 3 of damage, priced as the table says.
    UpgradeItemPanel& row = Offer("damage");
    EXPECT_EQ(row.levelText->text, "2");
    EXPECT_EQ(row.costText->text, std::to_string(TableRow("damage", 3).cost));
}

TEST_F(UpgradeShopTest, ShortBalanceOffersTheVideoWhichBuysOnce) {
    const int32_t price = 50;
    StartShop(price - 10);
    ASSERT_EQ(TableRow("damage", 1).cost, price);
    UpgradeItemPanel& row = Offer("damage");
    EXPECT_TRUE(row.IsVideoOffer());
    EXPECT_TRUE(Shown(row.rvButton.Get()));
    EXPECT_FALSE(row.button->interactable);
    EXPECT_FALSE(Shown(row.costText.Get()));
    EXPECT_FALSE(Shown(row.currencyImage.Get()));
    // The disabled cash button takes no tap.
    row.button->Press();
    EXPECT_EQ(Bought("damage"), 0);

    row.rvButton->Press();
    Run(0.05);  // the reward is paid at the end of the frame
    EXPECT_EQ(Bought("damage"), 1);
    EXPECT_FLOAT_EQ(Damage().damageBonusFromShop, TableRow("damage", 1).value);
    EXPECT_EQ(Cash(), price - 10);  // a video purchase costs no cash

    // A repeated or late reward for the same level buys nothing more.
    EXPECT_FALSE(UpgradeItemPanel::GrantVideoReward("damage", 1, {}));
    EXPECT_EQ(Bought("damage"), 1);
}

TEST_F(UpgradeShopTest, VideoWithoutRewardGrantsNothing) {
    StartShop(0);
    videoOutcome_ = RewardedVideoOutcome::Skip;
    Offer("movementSpeedIncrease").rvButton->Press();
    Run(0.1);
    EXPECT_EQ(Bought("movementSpeedIncrease"), 0);
    EXPECT_FLOAT_EQ(Hero()->movementMultiplier, 1.0f);
}

TEST_F(UpgradeShopTest, VideoRewardReachesTheItemAfterItsRowWasReplaced) {
    StartShop(0);
    UpgradeItemPanel& row = Offer("playerHealthRegen");
    videoOutcome_ = RewardedVideoOutcome::Reward;
    // The row goes before the reward arrives (the view was rebuilt): the reward finds the item by id.
    UpgradeShopHooks().showRewardedVideo = [this](std::function<void()> onReward, std::string, std::string) {
        pendingReward_ = std::move(onReward);
    };
    row.rvButton->Press();
    ASSERT_TRUE(pendingReward_);
    engine_->activeScene().Destroy(&row.gameObject());
    Run(0.05);
    pendingReward_();
    EXPECT_EQ(Bought("playerHealthRegen"), 1);
    EXPECT_FLOAT_EQ(Health().regenMultiplier, TableRow("playerHealthRegen", 1).value);
    pendingReward_();  // delivered twice
    EXPECT_EQ(Bought("playerHealthRegen"), 1);
}

TEST_F(UpgradeShopTest, NoPurchaseWithoutThePrice) {
    // Rows shown while the balance covered the price, then the balance shrank: the stale cash offer is
    // refused and turns into the video offer; nothing is bought and the balance never goes negative.
    StartShop(1000);
    const int32_t price = TableRow("movementSpeedIncrease", 1).cost;
    UpgradeItemPanel& row = Offer("movementSpeedIncrease");
    ASSERT_FALSE(row.IsVideoOffer());
    SetCash(price - 1);
    row.button->Press();
    EXPECT_EQ(Bought("movementSpeedIncrease"), 0);
    EXPECT_EQ(Cash(), price - 1);
    EXPECT_TRUE(row.IsVideoOffer());
    EXPECT_TRUE(Shown(row.rvButton.Get()));

    // Exactly the price: bought, balance 0.
    SetCash(price);
    UpgradeItemPanel& exact = Offer("movementSpeedIncrease");
    exact.button->Press();
    EXPECT_EQ(Bought("movementSpeedIncrease"), 1);
    EXPECT_EQ(Cash(), 0);

    // A carrier without a settings entry for cash still takes the price.
    SetCash(1000);
    Hero()->gameObject().GetComponent<PlayerCarryMultiple>()->carryingSettings.clear();
    Offer("movementSpeedIncrease").button->Press();
    EXPECT_EQ(Bought("movementSpeedIncrease"), 2);
    EXPECT_EQ(Cash(), 1000 - TableRow("movementSpeedIncrease", 2).cost);

    // No controller to take the cash from: refused.
    SetCash(100000);
    UpgradeItemPanel& orphan = Offer("movementSpeedIncrease");
    TavrinGameManager::Instance()->pcBase = nullptr;
    orphan.button->Press();
    EXPECT_EQ(Bought("movementSpeedIncrease"), 2);
    EXPECT_EQ(Cash(), 100000);
}

TEST_F(UpgradeShopTest, TheTableEndShowsMaxAndSellsNothingMore) {
    StartShop(1000000);
    const int32_t last = Catalogue("damage")->upgradeLevels.back().level;
    SetBought("damage", last);
    UpgradeItemPanel& row = Offer("damage");
    EXPECT_EQ(row.levelText->text, "MAX");
    EXPECT_FALSE(Shown(row.button.Get()));
    EXPECT_FALSE(Shown(row.rvButton.Get()));
    EXPECT_FALSE(Shown(row.levelLabelText.Get()));
    EXPECT_FLOAT_EQ(row.slider->value(), row.slider->maxValue);
    const int32_t cash = Cash();
    row.OnButtonClicked();
    EXPECT_FALSE(row.OnItemBuy());
    EXPECT_FALSE(UpgradeItemPanel::GrantVideoReward("damage", last + 1, {}));
    EXPECT_EQ(Bought("damage"), last);
    EXPECT_EQ(Cash(), cash);
    EXPECT_FLOAT_EQ(Damage().damageBonusFromShop, TableRow("damage", last).value);
}

TEST_F(UpgradeShopTest, SliderShowsTheBoughtLevelInItsSpanOfTen) {
    StartShop(0);
    struct Case {
        int32_t bought;
        float min, max;
    };
    for (const Case c :
         {Case{0, 0, 10}, Case{7, 0, 10}, Case{10, 0, 10}, Case{12, 10, 20}, Case{19, 10, 20}}) {
        SCOPED_TRACE(c.bought);
        SetBought("damage", c.bought);
        UpgradeItemPanel& row = Offer("damage");
        EXPECT_EQ(row.levelText->text, std::to_string(c.bought));
        EXPECT_FLOAT_EQ(row.slider->minValue, c.min);
        EXPECT_FLOAT_EQ(row.slider->maxValue, c.max);
        EXPECT_FLOAT_EQ(row.slider->value(), static_cast<float>(c.bought));
    }
}

TEST_F(UpgradeShopTest, FirstOfferCreatesTheLevelEntryAndCountsItsPrice) {
    StartShop(0);
    ASSERT_EQ(Profile().StatisticValue(profile_keys::kStatTotalSpend), 0.0);
    Offer("damage");
    AttributeEntry entry = Profile().GetAttributesAttributeDataByKey("damage");
    EXPECT_EQ(entry->value, "0");
    EXPECT_DOUBLE_EQ(Profile().StatisticValue(profile_keys::kStatTotalSpend), TableRow("damage", 1).cost);
}

TEST_F(UpgradeShopTest, ShipItemsApplyToTheShipOnly) {
    StartShop(0);
    SetBought("shipSpeedIncrease", 2);
    SetBought("shipDamage", 1);
    SetBought("movementSpeedIncrease", 3);
    // A ship controller with its own damage and health parts.
    engine::Scene& scene = engine_->activeScene();
    scene.BeginBuild();
    engine::GameObject* shipObject = scene.CreateObject("Ship");
    auto* ship = shipObject->AddComponent<PlayerController>();
    ship->pcType = PlayerControllerType::Boat;
    auto* shipDamage = shipObject->AddComponent<PlayerDamage>();
    ship->playerDamage = shipDamage;
    scene.EndBuild();

    Database().RefreshFromUpgrades(*ship);
    EXPECT_FLOAT_EQ(ship->movementMultiplier, TableRow("shipSpeedIncrease", 2).value);
    EXPECT_FLOAT_EQ(shipDamage->damageBonusFromShop, TableRow("shipDamage", 1).value);
    // The walking hero keeps his own values; the on-foot speed never reached the ship.
    Database().RefreshFromUpgrades(*Hero());
    EXPECT_FLOAT_EQ(Hero()->movementMultiplier, TableRow("movementSpeedIncrease", 3).value);
    EXPECT_FLOAT_EQ(Damage().damageBonusFromShop, 1.0f);
}

}  // namespace
}  // namespace tavrin::test
