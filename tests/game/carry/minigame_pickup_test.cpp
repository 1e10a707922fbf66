// The minigame pickup: one flight into the minigame controller, counted once however often it is touched.
#include <gtest/gtest.h>

#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "game/carry/minigame_pickup.h"
#include "tests/game/carry/carry_fixture.h"

namespace tavrin::test {
namespace {

// Brings an object tagged Player into contact with a star and checks the flight that follows, or
// its absence. The star asks the minigameTarget hook where to fly and reports its arrival through
// minigamePickupCollected. Both hooks are static state shared by all pickups; CarryTest empties
// them before and after each test, so the lambdas here, which refer to locals, are gone before the
// next test runs.
class MinigamePickupTest : public CarryTest {};

TEST_F(MinigamePickupTest, ACollectedPickupFliesIntoTheCarAndCountsOnce) {
    AddFx();
    engine::GameObject* car = scene().CreateObject("PoliceCar");
    car->transform().SetPosition({4, 0, 0});
    int collected = 0;
    PickupBase::Hooks().minigameTarget = [&] { return car; };
    PickupBase::Hooks().minigamePickupCollected = [&] { ++collected; };

    scene().BeginBuild();
    engine::GameObject* object = scene().CreateObject("Star");
    auto* star = object->AddComponent<MinigamePickup>();
    star->transitionSpeed = 2.0f;
    object->AddComponent<engine::SphereCollider>()->isTrigger = true;
    engine::GameObject* player = scene().CreateObject("Player");
    player->SetTag("Player");
    // Five units off, the player is out of contact, so the first check finds the star idle.
    player->transform().SetPosition({0, 0, 5});
    player->AddComponent<engine::Rigidbody>()->isKinematic = true;
    player->AddComponent<engine::SphereCollider>();
    scene().EndBuild();
    // The Ref turns empty when the object is destroyed. The raw pointers object and star do not,
    // and must not be used after the long run below.
    engine::Ref<engine::GameObject> ref(object);

    Run(0.1);
    EXPECT_FALSE(star->isCollecting());
    player->transform().SetPosition({0, 0, 0});
    Run(0.1);
    EXPECT_TRUE(star->isCollecting());
    EXPECT_TRUE(log_.Contains("Pickup! "));
    // Touched again during the flight: still one flight.
    player->transform().SetPosition({0, 0, 5});
    Run(0.05);
    // The star has left its starting point by now, so the player is put at its current position to
    // force a second contact.
    player->transform().SetPosition(object->transform().position());
    car->transform().SetPosition({6, 0, 0});  // the car keeps driving; the flight follows it
    Run(1.0);
    EXPECT_FALSE(ref);
    EXPECT_EQ(collected, 1);
}

TEST_F(MinigamePickupTest, WithoutAMinigameControllerThePickupStays) {
    scene().BeginBuild();
    engine::GameObject* object = scene().CreateObject("Star");
    auto* star = object->AddComponent<MinigamePickup>();
    object->AddComponent<engine::SphereCollider>()->isTrigger = true;
    // Neither object is given a position, so player and star overlap from the start. The refusal
    // therefore comes from the empty hook and not from a missed contact.
    engine::GameObject* player = scene().CreateObject("Player");
    player->SetTag("Player");
    player->AddComponent<engine::Rigidbody>()->isKinematic = true;
    player->AddComponent<engine::SphereCollider>();
    scene().EndBuild();
    Run(0.5);
    EXPECT_FALSE(star->isCollecting());
    EXPECT_TRUE(log_.Contains("MinigamePickup: no minigame controller"));
}

}  // namespace
}  // namespace tavrin::test
