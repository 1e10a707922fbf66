// Pickups on a real scene stepped headless: contact through physics triggers, the delayed credit, the
// flight, refusals, and scattered loot held off until its activation delay.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/instantiate.h"
#include "game/carry/chest_pickup.h"
#include "game/carry/pickup_base.h"
#include "game/core/tavrin_game_manager.h"
#include "game/fx/fx_manager.h"
#include "tests/game/carry/carry_fixture.h"

namespace tavrin::test {
namespace {

// Steps a real scene to follow pickups from contact to credit, and loot from its scatter to the
// moment it can be taken. A contact starts a pause of 0.3 s; after it the pickup is credited and
// flies to the player, or falls back to idle when the carrier is full or the player has gone. The
// run times are chosen around that pause, so changing one shifts what the next check sees. Tests
// that need a contact at a known moment park the player at kAway, out of reach of the origin, and
// then move it. ChestPickupTest reuses these helpers for chests, which open an offer and stop
// time.
constexpr engine::Vector3 kAway{8, 0, 0};

class PickupTest : public CarryTest {
  protected:
    // A coin lying at `at`, from the template (a trigger sphere with a CashPickup).
    CashPickup* AddCoin(engine::Vector3 at, int32_t amount = 10) {
        engine::GameObject* coin = engine::Instantiate(scene(), "Coin", at);
        auto* pickup = coin->GetComponent<CashPickup>();
        // Replaces the template's amount of 10 before any frame runs, so no contact can have used
        // the old value.
        pickup->amountToGive = amount;
        return pickup;
    }
    // Only sets the position; the contact or its end is noticed in the next Run.
    void MoveTo(TestController* pc, engine::Vector3 at) { pc->transform().SetPosition(at); }
};

TEST_F(PickupTest, APickupCreditsOnceWhenTheFlightStartsAndFliesIntoThePlayer) {
    FXManager* fx = AddFx();
    TestController* pc = AddPlayer(kAway);
    CashPickup* coin = AddCoin({0, 0, 0}, 25);
    // The coin is destroyed at the end, and only a Ref can be asked about it then; the raw pointer
    // coin must not be used after the last run. The glow gets its own Ref for the same reason.
    engine::Ref<engine::GameObject> coinObject(&coin->gameObject());
    ASSERT_TRUE(coin->fxInstance) << "a cash pickup glows";
    engine::Ref<engine::GameObject> glow = coin->fxInstance;
    Run(0.1);
    EXPECT_FALSE(coin->isPickedUp);

    MoveTo(pc, {0, 0, 0});
    Run(0.1);
    EXPECT_TRUE(coin->isPickedUp);
    EXPECT_EQ(Balance("cash"), 0) << "nothing credited during the 0.3 s pause";
    // A second contact in the pause changes nothing.
    MoveTo(pc, kAway);
    Run(0.05);
    MoveTo(pc, {0, 0, 0});
    // Ends 0.25 s after the first contact, still inside the pause. Had the second contact
    // restarted the pause, the credit expected 0.15 s later would not be there yet.
    Run(0.1);
    EXPECT_EQ(Balance("cash"), 0);

    Run(0.15);
    EXPECT_EQ(Balance("cash"), 25) << "credited when the flight starts";
    EXPECT_EQ(StoredBalance("cash"), 25) << "and saved at once";
    EXPECT_DOUBLE_EQ(profile_->StatisticValue("stat_totalEarned"), 25.0);
    EXPECT_EQ(coin->pickedUpByTransform.Get(), &pc->gameObject());
    EXPECT_FALSE(glow) << "the glow goes when the pickup is collected";
    EXPECT_TRUE(log_.Contains(std::string("PlaySoundFX:") + fx->badgePickupSound));

    // Touching again during the flight does not credit again, and the pickup ends inside the player.
    MoveTo(pc, {1, 0, 0});
    // Long enough for the flight and for the second between arrival and destruction.
    Run(2.0);
    EXPECT_FALSE(coinObject) << "arrived, deactivated and destroyed a second later";
    EXPECT_EQ(Balance("cash"), 25);
    EXPECT_EQ(StoredBalance("cash"), 25);
}

TEST_F(PickupTest, AFullCarrierLeavesThePickupForALaterContact) {
    TestController* pc = AddPlayer(kAway, /*cashCap=*/100);
    // The balance now equals the cap, so there is no room for the coin's 10.
    SetBalance("cash", 100);
    CashPickup* coin = AddCoin({0, 0, 0});
    MoveTo(pc, {0, 0, 0});
    Run(0.5);
    EXPECT_FALSE(coin->isPickedUp) << "refused: back to idle";
    EXPECT_FALSE(coin->pickedUpByTransform);
    EXPECT_EQ(coin->transform().position(), (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(Balance("cash"), 100);

    // Standing on it does not retry; leaving and coming back after spending does.
    Carrier(pc)->DeductItem(CarryableType::Cash, 30);
    // Room for 30 has been made, but the player has not moved, so no new contact begins and the
    // balance stays at 70. Only the return below adds 10, giving 80.
    Run(0.5);
    EXPECT_EQ(Balance("cash"), 70);
    MoveTo(pc, kAway);
    Run(0.1);
    MoveTo(pc, {0, 0, 0});
    Run(0.5);
    EXPECT_EQ(Balance("cash"), 80);
}

TEST_F(PickupTest, ThePlayerGoneDuringThePauseLeavesThePickupUntouched) {
    TestController* pc = AddPlayer(kAway);
    CashPickup* coin = AddCoin({0, 0, 0});
    MoveTo(pc, {0, 0, 0});
    Run(0.1);
    ASSERT_TRUE(coin->isPickedUp);
    // Destroyed 0.1 s into the pause, before anything is credited. The next run passes the end of
    // the pause, where the coin finds no player and becomes collectable again.
    scene().Destroy(&pc->gameObject());
    Run(0.4);
    EXPECT_FALSE(coin->isPickedUp);
    EXPECT_EQ(Balance("cash"), 0);
    // A new player collects it.
    AddPlayer({0, 0, 0});
    Run(0.5);
    EXPECT_EQ(Balance("cash"), 10);
}

TEST_F(PickupTest, OnlyAPlayerControllerCollects) {
    AddPlayer(kAway);
    CashPickup* coin = AddCoin({0, 0, 0});
    scene().BeginBuild();
    // The crate has a kinematic body and a collider like the player and lies on the coin, so the
    // missing controller is the one thing that keeps it from collecting.
    engine::GameObject* crate = scene().CreateObject("Crate");
    crate->AddComponent<engine::Rigidbody>()->isKinematic = true;
    crate->AddComponent<engine::SphereCollider>();
    scene().EndBuild();
    Run(0.5);
    EXPECT_FALSE(coin->isPickedUp);
}

TEST_F(PickupTest, AVisualOnlyPickupHasNoGlowAndIsNeverCollected) {
    TestController* pc = AddPlayer(kAway);
    scene().BeginBuild();
    engine::GameObject* object = scene().CreateObject("Decor");
    auto* coin = object->AddComponent<CashPickup>();
    // Set before EndBuild, so the flag is already in place when the pickup comes alive.
    coin->isVisualOnly = true;
    object->AddComponent<engine::SphereCollider>()->isTrigger = true;
    scene().EndBuild();
    AddFx();
    EXPECT_FALSE(coin->fxInstance);
    MoveTo(pc, {0, 0, 0});
    Run(0.5);
    EXPECT_FALSE(coin->isPickedUp);
    EXPECT_EQ(Balance("cash"), 0);
}

TEST_F(PickupTest, ScatteredLootIsHeldOffUntilItsActivationEvenWhilePaused) {
    FXManager* fx = AddFx();
    TestController* pc = AddPlayer(kAway);
    // A count of zero or less yields an empty list.
    EXPECT_TRUE(fx->SpawnPickupsAtPosition("Coin", 0, {0, 0, 0}, 3, 0.5f, true, 30).empty());
    EXPECT_TRUE(fx->SpawnPickupsAtPosition("Coin", -2, {0, 0, 0}, 3, 0.5f, true, 30).empty());

    // A spread of 0 keeps the single item over the origin, 0.5 is the activation delay in seconds,
    // and 30 replaces the amount from the template.
    auto items = fx->SpawnPickupsAtPosition("Coin", 1, {0, 0, 0}, 0, 0.5f, true, 30);
    ASSERT_EQ(items.size(), 1u);
    auto* coin = items[0]->GetComponent<CashPickup>();
    EXPECT_FALSE(coin->enabled());
    EXPECT_EQ(coin->amountToGive, 30);
    EXPECT_NEAR(items[0]->transform().localScale().x, 1.25f, 1e-5f);

    // Game time stands still from here on. The runs around the delay, off at 0.45 s and on at 0.55
    // s, can thus only pass if the delay counts real time.
    engine_->time().scale = 0;
    Run(0.45);
    EXPECT_FALSE(coin->enabled());
    EXPECT_NEAR(items[0]->transform().position().y, 0.1f, 1e-4f) << "the jump runs in real time";
    Run(0.1);
    EXPECT_TRUE(coin->enabled()) << "activation runs in real time";
    engine_->time().scale = 1;
    (void)pc;
}

TEST_F(PickupTest, LootThatLandsUnderAStandingPlayerIsTakenWhenItSwitchesOn) {
    FXManager* fx = AddFx();
    // The height of 0.1 is where loot comes to rest, so the item lands inside the player's
    // collider.
    AddPlayer({0, 0.1f, 0});
    auto items = fx->SpawnPickupsAtPosition("Coin", 1, {0, 0, 0}, 0, 0.5f, true, 30);
    ASSERT_EQ(items.size(), 1u);
    auto* coin = items[0]->GetComponent<CashPickup>();
    Run(0.3);
    EXPECT_FALSE(coin->isPickedUp) << "the contact while switched off is only remembered";
    EXPECT_EQ(Balance("cash"), 0);
    // Reaches 0.9 s in all: the item switches on at 0.5 s, and the usual pause of 0.3 s puts the
    // credit at about 0.8 s.
    Run(0.6);
    EXPECT_EQ(Balance("cash"), 30) << "the overlapping player counts once the pickup is on";
    Run(1.0);
    EXPECT_EQ(Balance("cash"), 30);
}

TEST_F(PickupTest, ShipScatterMakesLootBigger) {
    FXManager* fx = AddFx();
    // The controller's type decides the size: 5.625 is 4.5 times the 1.25 of loot on land.
    AddPlayer(kAway)->pcType = PlayerControllerType::Boat;
    auto items = fx->SpawnPickupsAtPosition("Coin", 3, {0, 0, 0}, 3, 0.5f, true, 5);
    ASSERT_EQ(items.size(), 3u);
    for (engine::GameObject* item : items) {
        EXPECT_NEAR(item->transform().localScale().x, 5.625f, 1e-4f);
        // A random yaw only: the item stays upright.
        EXPECT_NEAR((item->transform().rotation() * engine::Vector3::Up()).y, 1.0f, 1e-4f);
    }
    // The jump is over by then, so the items can be checked at their resting height. The spread is
    // tested on each axis by itself, so an item in a corner may lie more than 3 from the centre.
    Run(0.3);
    for (engine::GameObject* item : items) {
        const engine::Vector3 p = item->transform().position();
        EXPECT_LE(std::abs(p.x), 3.0f);
        EXPECT_LE(std::abs(p.z), 3.0f);
        EXPECT_NEAR(p.y, 0.1f, 1e-4f);
    }
}

TEST_F(PickupTest, OnTheSeaWithoutAShipLootIsStillShipSized) {
    FXManager* fx = AddFx();
    // The game manager between two ships: no controller, the open-sea area.
    auto* gm = scene().CreateObject("GameManager")->AddComponent<TavrinGameManager>();
    // With no player in the scene the size follows the active area. It is looked up at each spawn,
    // as the change to Area1 shows: the next item is back at 1.25.
    gm->activeArea = Area::OpenSeaWater;
    auto items = fx->SpawnPickupsAtPosition("Coin", 1, {0, 0, 0}, 1, 0.5f, true, 5);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NEAR(items[0]->transform().localScale().x, 5.625f, 1e-4f);
    gm->activeArea = Area::Area1;
    items = fx->SpawnPickupsAtPosition("Coin", 1, {0, 0, 0}, 1, 0.5f, true, 5);
    EXPECT_NEAR(items[0]->transform().localScale().x, 1.25f, 1e-4f);
}

// The chest offer as the chest pickup sees it.
class RecordingOffer : public engine::Component, public ChestOfferView {
    ENGINE_COMPONENT(RecordingOffer)
  public:
    // One entry per call, in order, so the tests see both which chest was opened and how often.
    std::vector<std::string> opened;
    void OnChestOpenView(const ChestPair& pair) override { opened.push_back(pair.chestId); }
};

class ChestPickupTest : public PickupTest {
  protected:
    // Wires up the whole chest between BeginBuild and EndBuild, so that its canvas reference is
    // set when it comes alive and hides that canvas. Without pairs the chest has an offer but
    // nothing to show in it.
    ChestPickup* AddChest(engine::Vector3 at, RecordingOffer* offer, bool withPairs = true) {
        scene().BeginBuild();
        engine::GameObject* object = scene().CreateObject("Chest");
        object->transform().SetPosition(at);
        auto* chest = object->AddComponent<ChestPickup>();
        chest->pickupCarryableType = CarryableType::Chest;
        object->AddComponent<engine::SphereCollider>()->isTrigger = true;
        // The canvas is a child of the chest and would be destroyed with it unless it is detached
        // first.
        engine::GameObject* canvas = scene().CreateObject("Offer", object);
        chest->canvasObj = canvas;
        chest->onPickedUpChestCanvas = offer;
        if (withPairs)
            for (auto [id, tier] :
                 {std::pair{"chest_T0", ChestTier::Common}, std::pair{"chest_T1", ChestTier::Rare}}) {
                engine::GameObject* mesh = scene().CreateObject(std::string("Mesh_") + id, object);
                chest->chestPairs.push_back({id, tier, mesh, ""});
            }
        scene().EndBuild();
        return chest;
    }
};

TEST_F(ChestPickupTest, AChestOpensTheOfferOfItsTierAndStopsTime) {
    AddFx();
    auto* offer = scene().CreateObject("OfferController")->AddComponent<RecordingOffer>();
    TestController* pc = AddPlayer(kAway);
    ChestPickup* chest = AddChest({0, 0, 0}, offer);
    EXPECT_FALSE(chest->canvasObj->activeSelf()) << "the offer canvas is hidden at creation";
    // Picks the pair whose tier matches and shows its mesh alone; the same pair later supplies the
    // id passed to the offer.
    chest->Init(ChestTier::Rare);
    EXPECT_FALSE(chest->chestPairs[0].chestMesh->activeSelf());
    EXPECT_TRUE(chest->chestPairs[1].chestMesh->activeSelf());
    engine::Ref<engine::GameObject> glow = chest->fxInstance;
    ASSERT_TRUE(glow);

    MoveTo(pc, {0, 0, 0});
    engine::Ref<engine::GameObject> canvas = chest->canvasObj;
    // Steps one frame at a time and stops as soon as the offer opens, so the checks see the state
    // right at that moment. The limit of 300 frames turns a chest that never opens into a failed
    // assertion instead of an endless loop.
    for (int i = 0; i < 300 && offer->opened.empty(); ++i) engine_->RunFrames(1);
    ASSERT_EQ(offer->opened, std::vector<std::string>{"chest_T1"});
    EXPECT_EQ(engine_->time().scale, 0.0f);
    Run(0.5);  // the glow shrinks in real time
    ASSERT_TRUE(canvas);
    EXPECT_TRUE(canvas->activeInHierarchy()) << "the canvas was detached before the chest went";
    EXPECT_EQ(canvas->parent(), nullptr);
    EXPECT_FALSE(glow);
    EXPECT_EQ(Balance("cash"), 0);
    engine_->time().scale = 1;
}

TEST_F(ChestPickupTest, AChestWithoutAMatchingPairSkipsTheOfferAndKeepsTimeRunning) {
    auto* offer = scene().CreateObject("OfferController")->AddComponent<RecordingOffer>();
    TestController* pc = AddPlayer(kAway);
    ChestPickup* chest = AddChest({0, 0, 0}, offer, /*withPairs=*/false);
    engine::Ref<engine::GameObject> chestObject(&chest->gameObject());
    chest->Init(ChestTier::Epic);
    MoveTo(pc, {0, 0, 0});
    // Covers the pause, the flight and the removal. Time must keep running here, since no offer
    // opens that could start it again.
    Run(3.0);
    EXPECT_TRUE(offer->opened.empty());
    EXPECT_EQ(engine_->time().scale, 1.0f);
    EXPECT_FALSE(chestObject);
    // The tier is logged as a number, and Epic is 2.
    EXPECT_TRUE(log_.Contains("ChestPickup: no chest pair for tier 2"));
}

TEST_F(ChestPickupTest, AChestWhosePlayerVanishesMidFlightCanBeCollectedAgain) {
    auto* offer = scene().CreateObject("OfferController")->AddComponent<RecordingOffer>();
    TestController* pc = AddPlayer(kAway);
    ChestPickup* chest = AddChest({0, 0, 0}, offer);
    chest->moveToTargetSpeed = 0.5f;  // a slow flight, so the player can vanish during it
    MoveTo(pc, {0, 0, 0});
    // Just past the 0.3 s pause, so the flight has begun, and at this low speed it is far from
    // over.
    Run(0.35);
    ASSERT_EQ(chest->pickedUpByTransform.Get(), &pc->gameObject());
    scene().Destroy(&pc->gameObject());
    Run(0.1);
    EXPECT_FALSE(chest->isPickedUp);
    // The chest has drifted from the origin during the broken-off flight, so the new player is
    // placed where it is now. The higher speed then lets the second flight finish within the run.
    AddPlayer(chest->transform().position());
    chest->moveToTargetSpeed = 8.0f;
    Run(3.0);
    // Exactly one opening: the broken-off flight opened nothing, and the second opened the offer
    // once.
    EXPECT_EQ(offer->opened.size(), 1u);
    engine_->time().scale = 1;
}

}  // namespace
}  // namespace tavrin::test
