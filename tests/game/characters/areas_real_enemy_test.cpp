// An area with the real enemy: spawned from a template, the enemy reads its level row from the game's
// table, turns on the player who enters the inner trigger, and after its death the area refills.
#include "engine/input/input_system.h"
#include "engine/nav/register_nav.h"
#include "engine/physics/box_collider.h"
#include "engine/ui/ui_components.h"
#include "game/characters/enemy_npc.h"
#include "game/characters/npc_base_parts.h"
#include "tests/game/characters/areas_fixture.h"

namespace tavrin::test {
namespace {

// The enemy on the copy's root, so that the copy's parent is the spawn point itself.
constexpr const char* kRealEnemy = R"({
  "name": "Skeleton",
  "components": [
    { "type": "Rigidbody", "fields": { "isKinematic": true, "useGravity": false } },
    { "type": "BoxCollider" },
    { "type": "NavAgent" },
    { "type": "NPC", "fields": { "npcTeam": 0, "canBeInteractedWith": true, "mainRb": ".", "agent": ".",
        "npcCanvas": "Canvas", "npcMeshes": [ { "charId": "npcLevel3", "meshParent": "npcLevel3" } ] } }
  ],
  "children": [
    { "name": "npcLevel3", "children": [
        { "name": "Front", "position": [0, 0, 2], "components": [
            { "type": "BoxCollider", "fields": { "isTrigger": true, "size": [4, 2, 4] } },
            { "type": "InfrontOfNPCTrigger" } ] } ] },
    { "name": "Canvas", "components": [
        { "type": "CanvasGroup" },
        { "type": "NPCCanvas", "fields": { "canvasGroup": "Canvas", "healthCanvas": "Canvas/Health",
                                           "exlamationMarkCanvasGroup": "Canvas/Mark" } } ],
      "children": [ { "name": "Health" }, { "name": "Mark", "components": [ { "type": "CanvasGroup" } ] } ] }
  ]
})";

// Swaps the recording enemy for the real NPC while keeping the store, engine and area helpers of
// the base fixture.
class AreasRealEnemyTest : public AreasTest {
  protected:
    void SetUp() override {
        // The base set-up comes first because it installs the recording hooks;
        // RegisterNpcComponents below then puts the real enemy's calls in their place.
        AreasTest::SetUp();
        NPCBase::Hooks() = {};
        NPC::Hooks() = {};
        engine::ui::RegisterUiComponents();
        engine::RegisterNavComponents();
        RegisterNpcComponents();  // the enemy's own calls for the areas
        WriteAsset("templates/Skeleton.json", kRealEnemy);
        engine::input::InputSystem::Install(*engine_);
    }
    void TearDown() override {
        // The engine is destroyed in the base call, so the enemies are gone before their hooks are
        // emptied.
        AreasTest::TearDown();
        NPCBase::Hooks() = {};
        NPC::Hooks() = {};
    }
};

TEST_F(AreasRealEnemyTest, SpawnChaseDeathAndRefill) {
    scene().BeginBuild();
    NPCManager* manager = AddManager("Skeleton");
    engine::GameObject* player = scene().CreateObject("Player");
    // 40 units away, outside the outer radius of 10, so that the later move to the centre counts
    // as an entry.
    player->transform().SetPosition({-40, 0, 0});
    auto* body = player->AddComponent<engine::Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    player->AddComponent<engine::BoxCollider>();
    player->AddComponent<AreasTestPlayer>();
    scene().EndBuild();

    NpcArea* area = AddArea({Record(3, 2)}, 2);
    area->respawnTime = 5;
    ASSERT_EQ(area->activeNpcs.size(), 2u);
    const NPCLevel* row = manager->FindLevel(3);
    ASSERT_TRUE(row);
    // References instead of raw pointers, because the test asks about these enemies again after
    // they have been removed.
    std::vector<engine::Ref<NPC>> enemies;
    for (auto& ref : area->activeNpcs) {
        auto* npc = dynamic_cast<NPC*>(ref.Get());
        ASSERT_TRUE(npc);
        EXPECT_FLOAT_EQ(npc->maxHealth, row->npcHealth);
        EXPECT_EQ(npc->npcArea.Get(), area);
        enemies.emplace_back(npc);
    }
    engine_->RunFrames(5);

    // The area's centre, well inside the inner trigger.
    player->transform().SetPosition({0, 0, 0});
    engine_->RunFrames(3);
    EXPECT_TRUE(area->blue->isPlayerInTrigger);
    for (auto& npc : enemies) {
        EXPECT_EQ(npc->chasedObject.Get(), player);
        EXPECT_NE(npc->npcState, NPCState::NonAgressive);
    }

    // Taken while the enemy is alive, since the way to the point leads through its object.
    engine::Ref<engine::GameObject> point(enemies[0]->gameObject().parent());
    // Twice the full health, so one hit is enough. Both die, because the refill waits for the last
    // death.
    for (auto& npc : enemies) npc->OnGetHitByEnemy(row->npcHealth * 2, player);
    engine_->RunFrames(1);
    // The area drops the dead at once, although their bodies stay in the scene for another two
    // seconds.
    EXPECT_TRUE(area->activeNpcs.empty());
    EXPECT_EQ(manager->killedNPCCount, 2);
    engine_->RunFor(2.5);
    for (auto& npc : enemies) EXPECT_FALSE(npc) << "removed 2 s after death";
    ASSERT_TRUE(point) << "the spawn point stays";
    // 2.5 + 3 = 5.5 seconds since the deaths, past the respawnTime of 5; the bodies left earlier,
    // so both points are free.
    engine_->RunFor(3.0);
    EXPECT_EQ(area->activeNpcs.size(), 2u) << "refilled after respawnTime";
}

}  // namespace
}  // namespace tavrin::test
