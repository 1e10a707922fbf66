// The front trigger on the armed hero in a real area scene: which enemies it lists, when it attacks
// (finger lifted, interval, power mode), and when it must not (dead, disabled or missing controller).
#include <cmath>

#include "engine/input/scripted_input.h"
#include "tests/game/player/weapons_fixture.h"

namespace tavrin::test {
namespace {

class FrontTriggerTest : public WeaponsTest {
  protected:
    void SetUp() override {
        WeaponsTest::SetUp();
        BuildIsland();
    }
    // Frames one at a time until `done` or `seconds` pass; true when done.
    template <class Done>
    bool RunUntil(double seconds, Done done) {
        const auto frames = static_cast<int64_t>(std::ceil(seconds * 60.0));
        for (int64_t i = 0; i < frames; ++i) {
            engine_->RunFrames(1);
            if (done()) return true;
        }
        return false;
    }
};

TEST_F(FrontTriggerTest, AnEnemyWalkingIntoReachIsAttackedInTheFrameItIsListed) {
    Stand();
    InfrontOfPlayerTrigger* trigger = Trigger("Sword");
    Run(1.0);
    // Idle: the timer is held full, and nothing is attacked.
    EXPECT_FLOAT_EQ(trigger->elapsed, trigger->eachX);
    EXPECT_EQ(Attacks(), 0u);

    NPC* enemy = AddEnemy({0, 0, 5});
    Run(0.2);
    EXPECT_TRUE(trigger->npcInTrigger.empty());
    enemy->transform().SetPosition({0, 0, 1.5f});
    ASSERT_TRUE(RunUntil(0.5, [&] { return !trigger->npcInTrigger.empty(); }));
    EXPECT_EQ(Attacks(), 1u);
    EXPECT_LT(trigger->elapsed, 0.02f);
    EXPECT_EQ(Hero()->npcFight.size(), 1u);

    // It walks out again: the exit takes it off the list, and the timer fills up and holds.
    enemy->transform().SetPosition({0, 0, 8});
    Run(2.0);
    EXPECT_TRUE(trigger->npcInTrigger.empty());
    EXPECT_FLOAT_EQ(trigger->elapsed, trigger->eachX);
}

TEST_F(FrontTriggerTest, WhileAFingerIsDownNoAttackComesAndTheFirstFollowsTheRelease) {
    // The finger goes down at once and stays there 2 s without steering.
    input_->Play(engine::input::ScriptedInput().FingerDown(0.0, 1, {500, 500}).FingerUp(2.0, 1, {500, 500}));
    Run(0.1);
    ASSERT_FALSE(Hero()->ais);
    AddEnemy({0, 0, 1.5f}, 1e9f);
    Run(1.5);
    EXPECT_EQ(Trigger("Sword")->npcInTrigger.size(), 1u);
    EXPECT_EQ(Attacks(), 0u);
    ASSERT_TRUE(RunUntil(1.0, [&] { return Hero()->ais; }));
    EXPECT_EQ(Attacks(), 1u);
}

TEST_F(FrontTriggerTest, AnEnemyThatCannotBeInteractedWithIsNeverListed) {
    Stand();
    NPC* shy = AddEnemy({0, 0, 1.5f}, 100.0f, false);
    Run(1.0);
    EXPECT_TRUE(Trigger("Sword")->npcInTrigger.empty());
    // Becoming interactable while inside does not list it: only an entering enemy is looked at.
    shy->canBeInteractedWith = true;
    Run(0.5);
    EXPECT_TRUE(Trigger("Sword")->npcInTrigger.empty());
    EXPECT_EQ(Attacks(), 0u);
    EXPECT_FLOAT_EQ(shy->health, 100.0f);
}

TEST_F(FrontTriggerTest, AttacksComeEveryIntervalDividedByThePowerModeMultiplier) {
    struct Case {
        float multiplier;  // 0: no power mode in the scene (multiplier 1)
        float interval;
    };
    const Case cases[] = {{0.0f, 1.0f}, {2.0f, 0.5f}, {1.5f, 1.0f / 1.5f}};
    for (const Case& c : cases) {
        HealthHooks().powerMode = {};
        if (c.multiplier > 0.0f) {
            const float m = c.multiplier;
            HealthHooks().powerMode = [m] {
                return std::optional<PowerModeValues>(PowerModeValues{m, 1.0f, true});
            };
        }
        InfrontOfPlayerTrigger* trigger = Trigger("Sword");
        trigger->eachX = 1.0f;
        Stand();
        NPC* enemy = AddEnemy({0, 0, 1.5f}, 1e9f);
        std::vector<double> times;
        std::size_t seen = Attacks();
        for (int frame = 0; frame < 60 * 4; ++frame) {
            engine_->RunFrames(1);
            if (Attacks() != seen) {
                seen = Attacks();
                times.push_back(engine_->time().unscaledTime);
            }
        }
        ASSERT_GE(times.size(), 3u) << c.multiplier;
        const double mean = (times.back() - times.front()) / static_cast<double>(times.size() - 1);
        EXPECT_NEAR(mean, c.interval, 1.0 / 60.0 + 1e-6) << c.multiplier;
        enemy->gameObject().scene().Destroy(&enemy->gameObject());
        Run(0.1);
    }
}

TEST_F(FrontTriggerTest, ADeadDisabledOrMissingControllerNeverAttacks) {
    Stand();
    AddEnemy({0, 0, 1.5f}, 1e9f);
    PlayerController* hero = Hero();

    hero->canInteractWithNPCs = false;
    Run(1.0);
    EXPECT_EQ(Attacks(), 0u);
    hero->canInteractWithNPCs = true;

    // The active controller is missing for a moment (a ship being replaced): nothing happens.
    TavrinGameManager* gm = TavrinGameManager::Instance();
    const engine::Ref<PlayerControllerBase> active = gm->pcBase;
    gm->pcBase = {};
    Run(1.0);
    EXPECT_EQ(Attacks(), 0u);
    gm->pcBase = active;

    hero->SetEnabled(false);
    Run(1.0);
    EXPECT_EQ(Attacks(), 0u);
    hero->SetEnabled(true);

    // The corpse keeps its finger-up flags but must not fight.
    hero->MarkDead();
    Run(1.0);
    EXPECT_EQ(Attacks(), 0u);
}

TEST_F(FrontTriggerTest, AnEnemyKilledBySwordHitsLeavesTheList) {
    Stand();
    NPC* weak = AddEnemy({0.3f, 0, 1.5f}, 15.0f);
    NPC* strong = AddEnemy({-0.3f, 0, 1.5f}, 1e9f);
    InfrontOfPlayerTrigger* trigger = Trigger("Sword");
    Run(0.1);
    ASSERT_EQ(trigger->npcInTrigger.size(), 2u);
    // Two swings of 10 (at 0 and 0.8 s) kill the weak one; it takes itself off the list as it dies. The
    // knockback of two hits leaves the strong one still in reach.
    Run(1.0);
    EXPECT_FALSE(weak->isAlive);
    ASSERT_EQ(trigger->npcInTrigger.size(), 1u);
    EXPECT_EQ(trigger->npcInTrigger.front().Get(), strong);
    // With only the strong one listed the attacks go on.
    const std::size_t before = Attacks();
    Run(0.7);
    EXPECT_GT(Attacks(), before);
}

}  // namespace
}  // namespace tavrin::test
