// The automatic player on the real first island, stepped headless: it plays only through the input
// system, gives up walks the shore stops, buys in the shop, claims quests and revives through the
// game's own buttons.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/scene/instantiate.h"
#include "game/carry/pickup_base.h"
#include "game/player/player_controller_base.h"
#include "game/player/player_health.h"
#include "game/poi/enter_shop_poi.h"
#include "game/services/services_manager.h"
#include "tests/game/core/autoplay_fixture.h"

namespace tavrin::test {
namespace {

engine::GameObject* Hero(engine::Engine& e) {
    for (const auto& o : e.activeScene().objects())
        if (!o->IsDestroying() && o->activeInHierarchy() && o->CompareTag("Player")) return o.get();
    return nullptr;
}

TEST_F(AutoplayIslandTest, PlaysOnlyThroughInputAndDrawsNothingFromTheGameGenerator) {
    Launch();
    AutoplayBot bot;
    const auto frames = static_cast<int64_t>(20 * 60);
    for (int64_t i = 0; i < frames; ++i) {
        engine::Random before = engine::Random::Global();
        const engine::Vector3 heroBefore = Hero(*engine_)->transform().position();
        bot.BeforeFrame(*engine_);
        // Between the bot's turn and the frame nothing in the game moved and no number was drawn.
        engine::Random after = engine::Random::Global();
        ASSERT_EQ(before.NextUInt(), after.NextUInt()) << "frame " << i;
        ASSERT_EQ(Hero(*engine_)->transform().position(), heroBefore) << "frame " << i;
        engine_->RunFrames(1);
    }
    // And yet it played: it walked off, picked up loot, paid the armory and tapped its way through.
    EXPECT_GT(Profile()->StatisticValue("stat_totalEarned"), 0);
    EXPECT_NE(std::find(bot.stats().stationsUnlocked.begin(), bot.stats().stationsUnlocked.end(), "Armory"),
              bot.stats().stationsUnlocked.end());
    EXPECT_GT(bot.stats().taps, 0);
}

TEST_F(AutoplayIslandTest, TheSameSeedPlaysTheSameGame) {
    struct Outcome {
        engine::Vector3 hero;
        int32_t cash = 0;
        int32_t kills = 0;
        int32_t taps = 0;
    } runs[2];
    for (Outcome& run : runs) {
        // A fresh store each time.
        prefs_->DeleteAll();
        Launch(7);
        AutoplayOptions options;
        options.seed = 7;
        AutoplayBot bot(options);
        Play(bot, 25);
        run = {Hero(*engine_)->transform().position(), Profile()->InventoryValue("cash"), bot.stats().kills,
               bot.stats().taps};
    }
    EXPECT_EQ(runs[0].hero, runs[1].hero);
    EXPECT_EQ(runs[0].cash, runs[1].cash);
    EXPECT_EQ(runs[0].kills, runs[1].kills);
    EXPECT_EQ(runs[0].taps, runs[1].taps);
}

TEST_F(AutoplayIslandTest, GivesUpAWalkTheShoreStopsAndMovesOn) {
    Launch();
    HideIslandLoot();
    // A coin out in the sea south of the landing place, the nearest thing to pick up.
    engine::GameObject* coin =
        engine::Instantiate(engine_->activeScene(), "Coin", engine::Vector3(0, 0, -24));
    ASSERT_NE(coin, nullptr);
    AutoplayOptions options;
    options.tuning.nearLoot = 15;
    AutoplayBot bot(options);
    ASSERT_TRUE(PlayUntil(bot, 3, [&] { return bot.goal().kind == AutoplayGoalKind::Loot; }));
    EXPECT_LT(GroundDistance(bot.goal().target, coin->transform().position()), 0.01f);
    ASSERT_TRUE(PlayUntil(bot, 20, [&] { return bot.stats().stuck == 1; }));
    // He stopped at the shore, the coin is left for a while and the bot chose something else.
    const engine::Vector3 at = Hero(*engine_)->transform().position();
    EXPECT_GT(at.z, -19.0f);
    EXPECT_TRUE(bot.memory().IsBlocked(coin->transform().position(), engine_->time().unscaledTime));
    Play(bot, 0.5);
    EXPECT_GT(GroundDistance(bot.goal().target, coin->transform().position()), 1.0f);
    EXPECT_NE(bot.goal().kind, AutoplayGoalKind::Loot);
}

TEST_F(AutoplayIslandTest, GivesUpAPickupThatNeverComesAndMovesOn) {
    Launch();
    HideIslandLoot();
    // A coin hanging over the path, out of the hero's reach: he can stand right under it for ever.
    engine::GameObject* coin =
        engine::Instantiate(engine_->activeScene(), "Coin", engine::Vector3(1.5f, 4, -11));
    ASSERT_NE(coin, nullptr);
    AutoplayBot bot;
    ASSERT_TRUE(PlayUntil(bot, 3, [&] { return bot.goal().kind == AutoplayGoalKind::Loot; }));
    ASSERT_TRUE(PlayUntil(bot, 3, [&] {
        return GroundDistance(Hero(*engine_)->transform().position(), coin->transform().position()) < 0.3f;
    }));
    EXPECT_FALSE(PlayUntil(bot, 10, [&] { return bot.goal().kind != AutoplayGoalKind::Loot; }));
    // Well after any walk to a pickup should have ended, he leaves it and plays on.
    ASSERT_TRUE(PlayUntil(bot, 10, [&] { return bot.goal().kind != AutoplayGoalKind::Loot; }));
    EXPECT_EQ(bot.stats().stuck, 1);
    EXPECT_TRUE(bot.memory().IsBlocked(coin->transform().position(), engine_->time().unscaledTime));
    EXPECT_FALSE(coin->GetComponent<PickupBase>()->isPickedUp);
}

TEST_F(AutoplayIslandTest, BuysUpgradesInTheArmoryAndClosesTheShop) {
    StoreCash(120);
    prefs_->SetInt("DEPOSIT_Armory_Area1", 50);
    Launch();
    HideIslandLoot();
    AutoplayBot bot;
    PlayerProfile* profile = Profile();
    // One level of each in turn, damage first (50), then maximum health (60); the 10 left buys nothing.
    ASSERT_TRUE(PlayUntil(bot, 20, [&] {
        return profile->StatisticValue("playerMaxHealth") == 1 && profile->StatisticValue("damage") == 1;
    }));
    EXPECT_EQ(profile->InventoryValue("cash"), 10);
    auto* shop = engine_->activeScene().Find("Stations/Armory")->GetComponent<EnterShopPoi>();
    ASSERT_TRUE(PlayUntil(bot, 5, [&] { return !shop->isShopOpen(); }));
    Play(bot, 1);
    EXPECT_TRUE(Hero(*engine_)->GetComponent<PlayerControllerBase>()->isControllable);
    EXPECT_EQ(bot.stats().upgradesBought, 2);
    EXPECT_EQ(profile->StatisticValue("playerHealthRegen"), 0);
    EXPECT_EQ(profile->StatisticValue("movementSpeedIncrease"), 0);
    EXPECT_EQ(bot.memory().cheapestUpgrade, 40);  // the speed row's first level
}

TEST_F(AutoplayIslandTest, ClaimsACompletedQuestThroughTheQuestWindow) {
    prefs_->SetString("missionData",
                      "[{\"Id\":\"kill_1\",\"Desc\":\"Defeat 5 "
                      "enemies\",\"isCompleted\":true,\"isClaimed\":false,\"rewardValue\":40,"
                      "\"rewardType\":0,\"Type\":3,\"TargetArea\":0,\"NpcId\":null,\"AttributeId\":null,"
                      "\"ReqLevel\":1,\"Progress\":5,"
                      "\"Target\":5}]");
    Launch();
    HideIslandLoot();
    AutoplayBot bot;
    ASSERT_TRUE(PlayUntil(bot, 10, [&] { return Profile()->InventoryValue("cash") == 40; }));
    // The window closes again and the bot goes back to playing; the claim was paid once.
    ASSERT_TRUE(PlayUntil(
        bot, 10, [&] { return !bot.world().questWindowOpen && bot.goal().kind == AutoplayGoalKind::Fight; }));
    EXPECT_EQ(Profile()->InventoryValue("cash"), 40);
    EXPECT_EQ(bot.stats().questsClaimed, 1);
    EXPECT_EQ(bot.stats().taps, 3);  // the quest button, the claim, the close button
}

TEST_F(AutoplayIslandTest, RevivesThroughTheDeathViewOnceTheVideoIsOffered) {
    Launch();
    HideIslandLoot();
    auto* services = engine_->FindObjectOfType<ServicesManager>();
    ASSERT_NE(services, nullptr);
    services->minAdInterval = 5;
    AutoplayBot bot;
    Play(bot, 1);
    PlayerHealth* health = Hero(*engine_)->GetComponent<PlayerHealth>();
    health->ModifyHealth(-10000, false);
    ASSERT_TRUE(health->isDead);
    // No tap while the video is not offered yet; then the revive button, the video, and he stands again.
    Play(bot, 2);
    EXPECT_EQ(bot.stats().taps, 0);
    ASSERT_TRUE(PlayUntil(bot, 15, [&] { return !Hero(*engine_)->GetComponent<PlayerHealth>()->isDead; }));
    EXPECT_EQ(bot.stats().deaths, 1);
    EXPECT_GE(bot.stats().taps, 1);
    Play(bot, 1);
    EXPECT_EQ(bot.stats().revives, 1);
}

}  // namespace
}  // namespace tavrin::test
