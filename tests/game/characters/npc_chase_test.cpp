// Enemies on a real navigation mesh inside their area: the whole area turns on an intruder, a hit
// wakes the idle neighbours, the chase closes in on the target, and a lost target sends them back.
#include "engine/nav/nav_mesh_system.h"
#include "engine/nav/nav_walkable.h"
#include "tests/game/characters/npc_fixture.h"

namespace tavrin::test {
namespace {

class NpcChaseTest : public NpcTest {
  protected:
    void SetUp() override {
        NpcTest::SetUp();
        auto& scene = engine_->activeScene();
        auto* ground = scene.CreateObject("Ground");
        ground->transform().SetPosition({0, -0.5f, 0});
        auto* walkable = ground->AddComponent<engine::NavWalkable>();
        walkable->shape = engine::NavShape::Box;
        walkable->size = {60, 1, 60};
        ASSERT_TRUE(engine::NavMesh::Rebuild());

        scene.BeginBuild();
        auto* areaObject = scene.CreateObject("Area");
        areaObject->transform().SetPosition({15, 0, 0});
        area_ = areaObject->AddComponent<NpcArea>();
        auto* points = scene.CreateObject("SpawnPoints", areaObject);
        for (int i = 0; i < 2; ++i) {
            auto* p = scene.CreateObject("Point" + std::to_string(i), points);
            p->transform().SetLocalPosition({static_cast<float>(i * 4), 0, 4});
        }
        area_->spawnPointParent = points;
        auto* blue = scene.CreateObject("Blue", areaObject);
        area_->blue = blue->AddComponent<NpcAreaTrigger>();
        area_->blue->type = NpcAreaTriggerType::Blue;
        scene.EndBuild();
        area_->Init();  // the NPC manager has not started the scene's areas
        Frames(1);

        for (int i = 0; i < 3; ++i) {
            NPC* e = MakeEnemy({15.0f + static_cast<float>(i) * 3.0f, 0, 0});
            ASSERT_TRUE(e->Init(Record(1)));
            e->npcArea = area_;
            area_->activeNpcs.emplace_back(e);
            enemies_.push_back(e);
        }
        Frames(2);
    }

    NpcArea* area_ = nullptr;
    std::vector<NPC*> enemies_;
};

TEST_F(NpcChaseTest, IntruderTurnsTheWholeAreaAndTheChaseClosesIn) {
    for (auto* e : enemies_) ASSERT_TRUE(e->agent->isOnNavMesh());
    const float before =
        engine::Vector3::Distance(enemies_[0]->transform().position(), player_->transform().position());
    enemies_[0]->OnEnteredChaseBounds(player_);
    for (auto* e : enemies_) EXPECT_EQ(e->npcState, NPCState::Chasing);
    EXPECT_EQ(enemies_[0]->chasedObject.Get(), player_);
    // The others have no target yet: their chase tick asks DoWeChase, which finds the player in the
    // area's Blue trigger.
    area_->blue->isPlayerInTrigger = true;
    engine_->RunFor(2.0);
    for (auto* e : enemies_) EXPECT_EQ(e->chasedObject.Get(), player_);
    const float after =
        engine::Vector3::Distance(enemies_[0]->transform().position(), player_->transform().position());
    EXPECT_LT(after, before - 3.0f);
}

TEST_F(NpcChaseTest, HitWakesIdleNeighboursButDoesNotRestartAChase) {
    enemies_[1]->npcState = NPCState::Chasing;
    enemies_[1]->npcCanvas->exlamationMarkCanvasGroup->alpha = 0.0f;
    enemies_[0]->OnGetHitByEnemy(5.0f, player_);
    EXPECT_EQ(enemies_[0]->npcState, NPCState::Chasing);
    EXPECT_EQ(enemies_[2]->npcState, NPCState::Chasing);
    // The already chasing neighbour was left alone (no exclamation mark again).
    engine_->RunFor(0.2);
    EXPECT_FLOAT_EQ(enemies_[1]->npcCanvas->exlamationMarkCanvasGroup->alpha, 0.0f);
    EXPECT_GT(enemies_[2]->npcCanvas->exlamationMarkCanvasGroup->alpha, 0.5f);
}

TEST_F(NpcChaseTest, LostTargetSendsTheEnemyBackToASpawnPoint) {
    NPC* enemy = enemies_[0];
    enemy->OnEnteredChaseBounds(player_);
    engine_->RunFor(0.5);
    enemy->OnExitedAreaBounds(nullptr);
    EXPECT_EQ(enemy->npcState, NPCState::NonAgressive);
    EXPECT_FLOAT_EQ(enemy->agent->stoppingDistance, enemy->activeNPCMesh()->defaultAgentStoppingDistance);
    engine_->RunFor(0.2);
    EXPECT_TRUE(enemy->isMoving);
    EXPECT_FLOAT_EQ(enemy->Speed(), 1.0f);
    const engine::Vector3 goal = enemy->agent->destination();
    bool atAPoint = false;
    for (auto& p : area_->spawnPoints)
        if (p && engine::Vector3::Distance(p->transform().position(), goal) < 0.5f) atAPoint = true;
    EXPECT_TRUE(atAPoint);
    // A new chase cancels the pending walk orders of the enemy (its id), not the others'.
    enemy->OnReachedTriggerTarget();
    EXPECT_FALSE(enemy->isMoving);
    enemy->OnEnteredChaseBounds(player_);
    engine_->RunFor(5.0);
    EXPECT_NE(enemy->npcState, NPCState::NonAgressive);
    EXPECT_FALSE(enemy->isMoving);
}

TEST_F(NpcChaseTest, AChaserStandingBesideThePlayerTurnsToHimAndStrikes) {
    // Already within its stopping distance, so its agent never walks (and never turns it); the player
    // stands at its left, outside its front trigger.
    NPC* enemy = MakeEnemy({2.5f, 0, 0});
    enemy->npcMeshes[0].chasePlayerAgentStoppingDistance = 3.0f;
    ASSERT_TRUE(enemy->Init(Record(1)));
    Frames(2);
    engine_->RunFor(1.0);
    EXPECT_NEAR(enemy->transform().forward().z, 1.0f, 1e-3f) << "an idle enemy keeps its heading";
    EXPECT_TRUE(damage_.empty());

    enemy->chasedObject = player_;
    enemy->StartChasing();
    Frames(2);
    EXPECT_NEAR(enemy->transform().forward().x, -1.0f, 1e-3f) << "it faces the player it chases";
    engine_->RunFor(2.0);
    ASSERT_FALSE(damage_.empty()) << "with the player in front its swing lands";
    EXPECT_FLOAT_EQ(damage_[0].amount, -enemy->damageToDeal);
}

TEST_F(NpcChaseTest, ABossStillAttackingAfterItsSpecialAttackResumesTheChase) {
    // The player left the boss's front trigger (he shoots from afar) but stays in its area.
    NPC* boss = MakeEnemy({10, 0, 0}, {"npcLevel"});
    SpawnDataNPC data = Record(4, true);
    data.abilities = {static_cast<Abilities>(1)};  // Bomb
    ASSERT_TRUE(boss->Init(data));
    boss->npcArea = area_;
    area_->activeNpcs.emplace_back(boss);
    int zones = 0;
    NPC::Hooks().performAbility = [&zones](NPC&, Abilities, engine::Vector3) { ++zones; };
    area_->blue->isPlayerInTrigger = true;
    boss->infrontOfNpcTrigger->eachX = 100.0f;  // no front-trigger attack restarts it
    Frames(2);
    boss->Attack(player_);
    EXPECT_EQ(zones, 1);
    EXPECT_EQ(boss->npcState, NPCState::IsAttacking);
    engine_->RunFor(1.3);
    EXPECT_EQ(boss->npcState, NPCState::IsAttacking) << "not before its 1.5 s";
    engine_->RunFor(0.3);
    EXPECT_EQ(boss->npcState, NPCState::Chasing);
    EXPECT_EQ(boss->chasedObject.Get(), player_);
    NPC::Hooks().performAbility = nullptr;
}

TEST_F(NpcChaseTest, DeathRemovesTheEnemyFromItsArea) {
    NPC* enemy = enemies_[1];
    enemy->OnGetHitByEnemy(1000.0f, player_);
    Frames(1);
    EXPECT_FALSE(enemy->isAlive);
    for (auto& ref : area_->activeNpcs) EXPECT_NE(ref.Get(), enemy);
    EXPECT_FALSE(enemy->agent->enabled());  // rag doll
}

}  // namespace
}  // namespace tavrin::test
