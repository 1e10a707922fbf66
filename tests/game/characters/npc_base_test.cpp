// NPC base: front-trigger pacing and target choice, projectiles, broadside heading, chase start,
// area damage, knockback and teardown.
#include <cmath>

#include "tests/game/characters/npc_fixture.h"

namespace tavrin::test {
namespace {

// A character whose Attack only records its targets.
class RecordingNpc : public NPCBase {
    ENGINE_COMPONENT(RecordingNpc)
  public:
    // Targets are kept in call order with repeats, so the tests can check how many attacks
    // happened as well as which target came first.
    std::vector<engine::GameObject*> attacks;
    std::vector<float> hits;
    void Attack(engine::GameObject* g) override { attacks.push_back(g); }
    // Replaces the normal hit reaction: the untruncated damage is noted and taken from health, and
    // nothing else follows, so no chase or quest call mixes into the area damage test.
    void OnGetHitByEnemy(float damage, engine::GameObject*) override {
        hits.push_back(damage);
        health -= damage;
    }
};

class NpcBaseTest : public NpcTest {
  protected:
    // A character with a front trigger (not placed in physics contact with anything).
    RecordingNpc* MakeRecorder(NpcTeam team, const char* name = "Recorder", bool interactable = true) {
        auto& scene = engine_->activeScene();
        scene.BeginBuild();
        auto* root = scene.CreateObject(name);
        // Every recorder lands on this same spot, so position says nothing about who is in front
        // of whom; the tests fill the trigger lists by hand.
        root->transform().SetPosition({50, 0, 50});
        auto* npc = root->AddComponent<RecordingNpc>();
        npc->npcTeam = team;
        npc->canBeInteractedWith = interactable;
        auto* front = scene.CreateObject("Front", root);
        // trigger_ is overwritten by each call. A test that makes several recorders must fetch the
        // trigger from the character it means, or it will work on the one made last.
        trigger_ = front->AddComponent<InfrontOfNPCTrigger>();
        trigger_->eachX = 1.0f;
        npc->infrontOfNpcTrigger = trigger_;
        scene.EndBuild();
        return npc;
    }
    InfrontOfNPCTrigger* trigger_ = nullptr;
};

TEST_F(NpcBaseTest, FrontTriggerAttacksEveryIntervalOnlyWhilePlayerInside) {
    auto* npc = MakeRecorder(NpcTeam::Red);
    Frames(1);
    trigger_->objectsInsideTrigger.emplace_back(player_);
    // Three frames of 0.25 s reach 0.75, short of the 1.0 interval; the fourth reaches exactly 1.0
    // and fires. Quarters add up without rounding error, so the boundary is exact.
    Frames(3, 0.25f);
    EXPECT_TRUE(npc->attacks.empty());
    Frames(1, 0.25f);
    ASSERT_EQ(npc->attacks.size(), 1u);
    EXPECT_EQ(npc->attacks[0], player_);
    Frames(4, 0.25f);
    EXPECT_EQ(npc->attacks.size(), 2u);
    // A long frame fires once and keeps the remainder.
    trigger_->eachX = 0.3f;
    // Starting from zero makes the remainder predictable: 0.333 - 0.3 leaves 0.033 on the clock
    // after the one attack.
    trigger_->elapsed = 0.0f;
    Frames(1, 0.333f);
    EXPECT_EQ(npc->attacks.size(), 3u);
    EXPECT_NEAR(trigger_->elapsed, 0.033f, 1e-4f);
    // Player leaves: the clock stops.
    trigger_->objectsInsideTrigger.clear();
    // An empty trigger pauses the clock and does not reset it, so the leftover time must be
    // unchanged after 1.25 s.
    const float before = trigger_->elapsed;
    Frames(5, 0.25f);
    EXPECT_EQ(npc->attacks.size(), 3u);
    EXPECT_FLOAT_EQ(trigger_->elapsed, before);
}

TEST_F(NpcBaseTest, ZeroIntervalIsClampedAndLoggedOnce) {
    auto* npc = MakeRecorder(NpcTeam::Red);
    Frames(1);
    // With a zero interval each of the four frames attacks once. A remainder taken against zero
    // would turn elapsed into NaN, hence the check below, and the warning must not repeat on each
    // frame.
    trigger_->eachX = 0.0f;
    trigger_->objectsInsideTrigger.emplace_back(player_);
    Frames(4, 0.25f);
    EXPECT_EQ(npc->attacks.size(), 4u);
    EXPECT_FALSE(std::isnan(trigger_->elapsed));
    EXPECT_EQ(log_.Count("front trigger eachX"), 1u);
}

TEST_F(NpcBaseTest, RedOwnerPrefersLivingPlayerElseEveryAlly) {
    auto* npc = MakeRecorder(NpcTeam::Red);
    auto* allyA = MakeRecorder(NpcTeam::Blue, "AllyA");
    auto* allyB = MakeRecorder(NpcTeam::Blue, "AllyB");
    auto* hiddenAlly = MakeRecorder(NpcTeam::Blue, "Hidden", false);
    Frames(1);
    auto* trigger = npc->infrontOfNpcTrigger.Get();
    // AllyA is listed ahead of the player, so the player being chosen cannot come from list order.
    // The non-interactable ally is there to be skipped.
    trigger->objectsInsideTrigger = {&allyA->gameObject(), player_, &allyB->gameObject(),
                                     &hiddenAlly->gameObject()};
    Frames(4, 0.25f);
    ASSERT_EQ(npc->attacks.size(), 1u);
    EXPECT_EQ(npc->attacks[0], player_);
    // The dead player stays in the list. The next second then attacks both visible allies in list
    // order, which brings the total from one to three.
    pc_->MarkDead();
    Frames(4, 0.25f);
    ASSERT_EQ(npc->attacks.size(), 3u);
    EXPECT_EQ(npc->attacks[1], &allyA->gameObject());
    EXPECT_EQ(npc->attacks[2], &allyB->gameObject());
}

TEST_F(NpcBaseTest, TriggerWithoutPlayerNeverAttacks) {
    auto* npc = MakeRecorder(NpcTeam::Red);
    auto* ally = MakeRecorder(NpcTeam::Blue, "Ally");
    Frames(1);
    npc->infrontOfNpcTrigger->objectsInsideTrigger = {&ally->gameObject()};
    // 20 frames of 0.25 s are 5 s, five full intervals at eachX 1.0, so an attack that was merely
    // late would still show.
    Frames(20, 0.25f);
    EXPECT_TRUE(npc->attacks.empty());
    // A non-interactable owner never attacks, even with the player inside.
    npc->canBeInteractedWith = false;
    npc->infrontOfNpcTrigger->objectsInsideTrigger = {player_};
    Frames(20, 0.25f);
    EXPECT_TRUE(npc->attacks.empty());
}

TEST_F(NpcBaseTest, FrontTriggerListsWhatPhysicsPutsInside) {
    NPC* enemy = MakeEnemy({0, 0, -2});
    // Init comes before the trigger is read, because it points infrontOfNpcTrigger at the one
    // under the chosen variant.
    ASSERT_TRUE(enemy->Init(Record(1)));
    auto* trigger = enemy->infrontOfNpcTrigger.Get();
    ASSERT_NE(trigger, nullptr);
    Frames(3);
    EXPECT_TRUE(trigger->Contains(player_));
    EXPECT_EQ(trigger->objectsInsideTrigger.size(), 1u);
    // The transform and the rigidbody are both moved, so that they agree on the new place and the
    // exit is found by physics, not by editing the list.
    player_->transform().SetPosition({30, 0, 30});
    player_->GetComponent<engine::Rigidbody>()->MovePosition({30, 0, 30});
    Frames(3);
    EXPECT_FALSE(trigger->Contains(player_));
}

TEST_F(NpcBaseTest, BroadsideYawTable) {
    struct Case {
        engine::Vector3 dir;
        float yaw;
    };
    // Pure axis directions, straight up included, give 0, and the length does not matter, as {-3,
    // 0, 0} shows. Diagonals depend on the signs of x and z: equal signs such as {1, 0, 1} give
    // 315, opposite signs give 45.
    const Case cases[] = {
        {{1, 0, 0}, 0.0f},   {{0, 0, 1}, 0.0f},   {{0, 0, -1}, 0.0f},  {{0, 1, 0}, 0.0f},
        {{1, 0, 1}, 315.0f}, {{-1, 0, 1}, 45.0f}, {{1, 0, -1}, 45.0f}, {{-3, 0, 0}, 0.0f},
    };
    for (const auto& c : cases) {
        const float yaw = NPCBase::BroadsideYaw(c.dir);
        EXPECT_NEAR(yaw, c.yaw, 1e-3f) << c.dir.x << "," << c.dir.y << "," << c.dir.z;
        // The closed form agrees with the yaw of the rotation turning up onto the direction.
        const float reference =
            engine::Quaternion::FromToRotation(engine::Vector3::Up(), c.dir.Normalized()).EulerAngles().y;
        // The rotation is compared only where the direction is mostly level and x is clearly not
        // zero, which leaves five of the eight cases. Adding 360 before fmod maps a yaw of -45 to
        // 315, the range the closed form uses.
        if (std::fabs(c.dir.y) < 0.5f && std::fabs(c.dir.x) > 0.1f) {
            EXPECT_NEAR(std::fmod(reference + 360.0f, 360.0f), yaw, 0.05f) << c.dir.x << "," << c.dir.z;
        }
    }
}

TEST_F(NpcBaseTest, ProjectileHurtsThePlayerOnceThroughPhysics) {
    auto& scene = engine_->activeScene();
    scene.BeginBuild();
    auto* bullet = scene.CreateObject("Bullet");
    bullet->transform().SetPosition({0, 0, 4});
    bullet->AddComponent<engine::BoxCollider>()->isTrigger = true;
    auto* body = bullet->AddComponent<engine::Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    auto* contact = bullet->AddComponent<DamagePlayerOnContact>();
    auto* mover = bullet->AddComponent<MoveToTransform>();
    // With useTransform off the mover heads for the fixed targetVector. The 4 units at speed 15
    // take about 0.27 s, well inside the one second run below.
    mover->useTransform = false;
    mover->targetVector = {0, 0, 0};
    mover->speed = 15.0f;
    scene.EndBuild();
    engine_->RunFor(1.0);
    ASSERT_EQ(damage_.size(), 1u);
    EXPECT_FLOAT_EQ(damage_[0].amount, -20.0f);
    EXPECT_EQ(damage_[0].attacker, nullptr);
    ASSERT_EQ(texts_.size(), 1u);
    EXPECT_EQ(texts_[0].text, "-20");
    EXPECT_TRUE(texts_[0].atPlayer);
    // A hit both sets the flag and deactivates the bullet, so a lasting overlap cannot hurt a
    // second time.
    EXPECT_TRUE(contact->didDamage);
    EXPECT_FALSE(bullet->activeSelf());
}

TEST_F(NpcBaseTest, SpentImpactZoneDoesNotHurt) {
    auto& scene = engine_->activeScene();
    scene.BeginBuild();
    auto* zone = scene.CreateObject("Zone");
    zone->AddComponent<engine::BoxCollider>()->isTrigger = true;
    zone->AddComponent<DamagePlayerOnContact>()->didDamage = true;
    scene.EndBuild();
    Frames(10);
    EXPECT_TRUE(damage_.empty());
}

TEST_F(NpcBaseTest, ChasedObjectAndChaseRestart) {
    NPC* melee = MakeEnemy({10, 0, 0});
    ASSERT_TRUE(melee->Init(Record(1)));
    // The state is forced first to show that setting a target keeps a running chase, while setting
    // null ends it.
    melee->npcState = NPCState::Chasing;
    melee->SetChasedObject(player_);
    EXPECT_EQ(melee->npcState, NPCState::Chasing);
    melee->SetChasedObject(nullptr);
    EXPECT_EQ(melee->npcState, NPCState::NonAgressive);

    auto* mark = melee->npcCanvas->exlamationMarkCanvasGroup.Get();
    melee->StartChasing();
    EXPECT_EQ(melee->npcState, NPCState::Chasing);
    EXPECT_FLOAT_EQ(melee->agent->speed, melee->agentChaseSpeed);
    EXPECT_FLOAT_EQ(melee->agent->radius, 2.0f);
    // The mark has to be back at 0 before the second call, otherwise its alpha afterwards would
    // not prove that it was shown again.
    engine_->RunFor(1.2);
    EXPECT_FLOAT_EQ(mark->alpha, 0.0f);
    melee->StartChasing();  // melee: the mark shows again
    engine_->RunFor(0.2);
    EXPECT_GT(mark->alpha, 0.5f);

    NPC* ranged = MakeEnemy({-10, 0, 0});
    ASSERT_TRUE(ranged->Init(Record(1, false, NPCAttackType::Ranged)));
    ranged->StartChasing();
    engine_->RunFor(1.2);
    auto* rangedMark = ranged->npcCanvas->exlamationMarkCanvasGroup.Get();
    ranged->StartChasing();  // ranged and already chasing: ignored
    engine_->RunFor(0.2);
    EXPECT_FLOAT_EQ(rangedMark->alpha, 0.0f);
}

TEST_F(NpcBaseTest, AreaDamageHitsLivingCharactersOfTheTeamWithTruncatedText) {
    auto* attacker = MakeRecorder(NpcTeam::Red);
    auto* allyA = MakeRecorder(NpcTeam::Blue, "AllyA");
    auto* deadAlly = MakeRecorder(NpcTeam::Blue, "Dead");
    auto* redFriend = MakeRecorder(NpcTeam::Red, "Friend");
    deadAlly->isAlive = false;
    Frames(1);
    // The last MakeRecorder call left trigger_ on the friend's trigger, so it is pointed back at
    // the attacker's.
    trigger_ = attacker->infrontOfNpcTrigger.Get();
    trigger_->objectsInsideTrigger = {&allyA->gameObject(), &deadAlly->gameObject(), &redFriend->gameObject(),
                                      player_};
    // Only AllyA passes the alive and team checks. Health loses the full 12.9, while the text cuts
    // the fraction off and reads -12, not the rounded -13.
    attacker->CheckForEnemiesInTriggerAndDamageThem(trigger_, NpcTeam::Blue, 12.9f,
                                                    engine::Color{0, 1, 0, 1});
    ASSERT_EQ(allyA->hits.size(), 1u);
    EXPECT_FLOAT_EQ(allyA->hits[0], 12.9f);
    EXPECT_TRUE(deadAlly->hits.empty());
    EXPECT_TRUE(redFriend->hits.empty());
    ASSERT_EQ(texts_.size(), 1u);
    EXPECT_EQ(texts_[0].text, "-12");
    EXPECT_FALSE(texts_[0].atPlayer);
    EXPECT_EQ(texts_[0].color, (engine::Color{1, 0, 0, 1}));
}

TEST_F(NpcBaseTest, HealthBarNeverShowsNaN) {
    NPC* enemy = MakeEnemy({10, 0, 0});
    auto* slider = enemy->gameObject().FindChild("Canvas")->AddComponent<engine::ui::Slider>();
    enemy->npcCanvas->healthSlider = slider;
    // 5 divided by a maximum of 0 has no usable ratio, so the bar must fall back to 0. This is the
    // state of an enemy whose maximum was not filled in.
    enemy->maxHealth = 0.0f;
    enemy->health = 5.0f;
    enemy->RefreshHpBar();
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    enemy->maxHealth = 100.0f;
    enemy->TakeDamage(-5.0f);  // heal to 10 of 100
    EXPECT_NEAR(slider->value(), 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(enemy->npcCanvas->canvasGroup->alpha, 1.0f);
}

TEST_F(NpcBaseTest, KnockbackPushesAwayFromThePlayer) {
    NPC* enemy = MakeEnemy({0, 0, -6});
    // With the agent switched off, the change in position can come only from the knockback.
    enemy->agent->SetEnabled(false);
    enemy->KnockbackEffect();
    engine_->RunFor(0.2);
    // The player is on the positive z side, so the push goes 0.75 further along negative z, from
    // -6 to -6.75. Without pcBase there is no one to be pushed away from, and the second call must
    // leave the enemy where it is.
    EXPECT_NEAR(enemy->transform().position().z, -6.75f, 1e-3f);
    EXPECT_NEAR(enemy->transform().position().x, 0.0f, 1e-4f);
    manager_->pcBase = nullptr;
    enemy->KnockbackEffect();
    engine_->RunFor(0.2);
    EXPECT_NEAR(enemy->transform().position().z, -6.75f, 1e-3f);
}

TEST_F(NpcBaseTest, TakeDamageToZeroDiesOnTheNextFrameNotDuringTheCall) {
    NPC* enemy = MakeEnemy({10, 0, 0});
    ASSERT_TRUE(enemy->Init(Record(1)));
    // The damage far exceeds the health, yet isAlive holds until the next frame. Code that runs
    // right after TakeDamage must therefore not read isAlive to learn whether the blow was fatal.
    enemy->TakeDamage(1000.0f);
    EXPECT_TRUE(enemy->isAlive);
    Frames(1);
    EXPECT_FALSE(enemy->isAlive);
}

}  // namespace
}  // namespace tavrin::test
