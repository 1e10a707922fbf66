// The game-state hash on the real first island: two launches played the same way hash the same, and
// each kind of change (store, balances, positions, health, pickups, tasks, quests) moves the hash and
// the part it belongs to, down to the last bit of a float.
#include "game/core/state_hash.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "game/carry/pickup_base.h"
#include "game/characters/npc_base.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller_base.h"
#include "game/poi/task_manager.h"
#include "game/progression/mission_manager.h"
#include "game/progression/player_profile.h"
#include "tests/game/persistence/island_launch.h"

namespace tavrin::test {
namespace {

// Looks a part up by name. A missing name records a failure without stopping the test and yields
// 0, so a misspelt part still fails the test even where two such zeros compare equal.
uint64_t PartOf(const StateHash& hash, const std::string& name) {
    for (const auto& p : hash.parts)
        if (p.name == name) return p.hash;
    ADD_FAILURE() << "no part " << name;
    return 0;
}

class StateHashTest : public IslandLaunchTest {
  protected:
    // A launch on an empty store in `folder` with the date fixed, then a walk to the first coin.
    void PlayFreshLaunch(const std::string& folder) {
        // The old engine goes before its store is closed, so whatever it still does while shutting
        // down finds the store open.
        engine_.reset();
        CloseStore(prefs_);
        OpenStoreIn(prefs_, dir_.Path() / folder);
        // The random seed and the boss ship cooldowns are global and outlive an engine. Without
        // this reset the second launch would start from what the first one left behind, and the
        // two hashes could differ.
        engine::Random::SeedGlobal(1);
        NpcArea::ClearBossShipCooldowns();
        engine::EngineConfig config;
        config.headless = true;
        engine_ = std::make_unique<engine::Engine>(config);
        // Set before the scene loads, so that code running during the load already reads the same
        // time in both launches.
        engine_->steppedClock().SetUtc(
            std::chrono::system_clock::time_point{std::chrono::seconds{1767225600}});
        engine_->SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(engine::text::Resources::Root()));
        engine::ui::UiSystem::Install(*engine_);
        engine::PhysicsWorld::Of(*engine_);
        engine::NavMeshSystem::Of(*engine_);
        std::string error;
        // A fatal assertion in a helper only returns from the helper, which is why the test wraps
        // its calls in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(engine_->LoadSceneNow(kScene, &error)) << error;
        engine_->RunFor(1.0);
        ASSERT_TRUE(WalkTo("Loot/Coin01", 0.3f, 5));
        engine_->RunFor(1.0);
    }
};

TEST(StateDigestTest, TellsApartWhatLooksAlike) {
    // Each call fills a new digest, so two results differ only through what was fed in.
    auto digest = [](const std::function<void(StateDigest&)>& fill) {
        StateDigest d;
        fill(d);
        return d.value();
    };
    // Text boundaries, the sign of zero, and a float from the double of the same value.
    EXPECT_NE(digest([](StateDigest& d) { d.Text("ab"), d.Text("c"); }),
              digest([](StateDigest& d) { d.Text("a"), d.Text("bc"); }));
    // The two zeros compare equal as floats and differ only in the sign bit, so hashing by value
    // would miss this.
    EXPECT_NE(digest([](StateDigest& d) { d.Float(0.0f); }), digest([](StateDigest& d) { d.Float(-0.0f); }));
    // Widening 0.1f to double is exact, so both sides hold the same number and only the type fed
    // in differs.
    EXPECT_NE(digest([](StateDigest& d) { d.Float(0.1f); }), digest([](StateDigest& d) { d.Double(0.1f); }));
    EXPECT_EQ(digest([](StateDigest& d) { d.Float(0.1f); }), digest([](StateDigest& d) { d.Float(0.1f); }));
    // The text is padded to 16 digits: 1 gives fifteen zeros and a 1.
    EXPECT_EQ(StateHash::Hex(0x0123456789abcdefull), "0123456789abcdef");
    EXPECT_EQ(StateHash::Hex(1), "0000000000000001");
}

TEST_F(StateHashTest, SamePlayGivesTheSameHashAndEveryChangeShowsInItsPart) {
    ASSERT_NO_FATAL_FAILURE(PlayFreshLaunch("first"));
    const StateHash first = ComputeStateHash(*engine_, prefs_.get());
    ASSERT_NO_FATAL_FAILURE(PlayFreshLaunch("second"));
    StateHash previous = ComputeStateHash(*engine_, prefs_.get());
    EXPECT_EQ(previous.Hex(), first.Hex()) << "a second launch played the same way ends elsewhere";
    // Computing again changes nothing: what the game holds is already stored.
    EXPECT_EQ(ComputeStateHash(*engine_, prefs_.get()).Hex(), first.Hex());
    // The seven parts changed below plus "scene", which has to stay put. A new part fails here
    // until this test covers it.
    ASSERT_EQ(first.parts.size(), 8u);

    // The smallest step a float can take upwards, so 1.0f becomes about 1.00000012f.
    auto nudge = [](float f) { return std::nextafter(f, INFINITY); };
    struct Change {
        const char* part;
        std::function<bool()> apply;  // false: the scene lacks what the change needs
    };
    // The changes pile up in this order and are not undone. No frame runs between them, so the
    // game itself cannot move the hash.
    const std::vector<Change> changes = {
        {"store", [&] { return prefs_->SetInt("unrelated key", 1); }},
        {"profile",
         [] {
             return PlayerProfile::Instance() && PlayerProfile::Instance()->AddToInventoryValue("cash", 1);
         }},
        {"player",
         [&] {
             PlayerControllerBase* pc =
                 TavrinGameManager::Instance() ? TavrinGameManager::Instance()->pcBase.Get() : nullptr;
             if (!pc) return false;
             engine::Vector3 p = pc->transform().position();
             p.x = nudge(p.x);
             pc->transform().SetPosition(p);
             return true;
         }},
        {"npcs",
         [&] {
             auto npcs = engine_->FindObjectsOfType<NPCBase>(true);
             if (npcs.empty()) return false;
             npcs.back()->health = nudge(npcs.back()->health);
             return true;
         }},
        {"pickups",
         [&] {
             auto pickups = engine_->FindObjectsOfType<PickupBase>(true);
             if (pickups.empty()) return false;
             engine::Vector3 p = pickups.back()->transform().position();
             p.z = nudge(p.z);
             pickups.back()->transform().SetPosition(p);
             return true;
         }},
        {"tasks",
         [] {
             TaskManager* tasks = TaskManager::Instance();
             if (!tasks) return false;
             GameTask task;
             task.taskId = "hash test";
             tasks->StartNewTask(task);
             return true;
         }},
        {"quests",
         [] {
             MissionManager* missions = MissionManager::Instance();
             // The empty check must come first, because front() on an empty vector is undefined.
             if (!missions || missions->activeQuests.empty()) return false;
             missions->activeQuests.front().Progress += 1;
             return true;
         }},
    };
    for (const Change& change : changes) {
        ASSERT_TRUE(change.apply()) << change.part << ": the island lacks what this change needs";
        const StateHash now = ComputeStateHash(*engine_, prefs_.get());
        EXPECT_NE(now.Hex(), previous.Hex()) << change.part;
        EXPECT_NE(PartOf(now, change.part), PartOf(previous, change.part)) << change.part;
        // Only "scene" is required to stay the same; the other parts are left unchecked, since one
        // change may reach several, such as a balance that is also stored.
        EXPECT_EQ(PartOf(now, "scene"), PartOf(previous, "scene")) << change.part;
        // The next change is measured against this state, not the first one; otherwise an earlier
        // change would hide one that has no effect on the total.
        previous = now;
    }
}

}  // namespace
}  // namespace tavrin::test
