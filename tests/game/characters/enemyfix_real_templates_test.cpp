// The game's enemy templates on a real navigation mesh: every kind plays its swing, flinch and fall on
// its own rig, the boss's look follows the walking speed and shows its level badge on the bar, a look's
// texture is put on at spawn, and wandering enemies go from spawn point to spawn point without end.
#include <algorithm>
#include <set>

#include "engine/anim/animator.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/nav/nav_walkable.h"
#include "engine/scene/demo_components.h"
#include "engine/scene/instantiate.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/ui/rect_transform.h"
#include "tests/game/characters/npc_fixture.h"
#include "tests/support/test_support.h"

namespace tavrin::test {
namespace {

class EnemyTemplatesTest : public NpcTest {
  protected:
    void SetUp() override {
        engine::RegisterEngineComponents();
        engine::ui::RegisterUiComponents();
        RegisterNpcAreaComponents();
        RegisterNpcComponents();
        NpcTest::SetUp();
        engine_->SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(SourceDir() / "assets"));
        auto* ground = engine_->activeScene().CreateObject("Ground");
        ground->transform().SetPosition({0, -0.5f, 0});
        auto* walkable = ground->AddComponent<engine::NavWalkable>();
        walkable->shape = engine::NavShape::Box;
        walkable->size = {120, 1, 120};
        ASSERT_TRUE(engine::NavMesh::Rebuild());
    }

    // A copy of the template at `at`, prepared from `data` (the player stands at the origin, out of reach).
    NPC* Spawn(const std::string& templateName, engine::Vector3 at, const SpawnDataNPC& data) {
        engine::GameObject* copy = engine::Instantiate(engine_->activeScene(), templateName, at);
        if (!copy) return nullptr;
        auto* npc = copy->GetComponentInChildren<NPC>(true);
        if (!npc || !npc->Init(data)) return nullptr;
        return npc;
    }

    static SpawnDataNPC Level(int32_t level, const std::string& charId = "npcLevel", bool boss = false) {
        SpawnDataNPC d;
        d.charId = charId;
        d.npcLevel = level;
        d.isBoss = boss;
        return d;
    }

    static std::string CurrentState(engine::Animator& anim, const char* layer) {
        return std::string(anim.GetCurrentStateName(anim.GetLayerIndex(layer)));
    }
};

TEST_F(EnemyTemplatesTest, EveryKindSwingsFlinchesAndFallsOnItsOwnRig) {
    struct Kind {
        const char* templateName;
        const char* attackState;
        const char* attackLayer;
    };
    // The humanoid rig swings on its upper-body layer; the creatures attack with their whole body.
    const std::vector<Kind> kinds = {
        {"EnemyPirate", "SwordSwing", "Action"}, {"EnemySkeleton", "SwordSwing", "Action"},
        {"EnemyWolf", "Attack", "Base"},         {"EnemyGhost", "Attack", "Base"},
        {"EnemyTentacle", "Attack", "Base"},     {"EnemyPlant", "Attack", "Base"},
    };
    std::vector<NPC*> npcs;
    for (size_t i = 0; i < kinds.size(); ++i) {
        NPC* npc = Spawn(kinds[i].templateName, {-30.0f + 10.0f * static_cast<float>(i), 0, 30}, Level(1));
        ASSERT_TRUE(npc) << kinds[i].templateName;
        ASSERT_TRUE(npc->animationPlayer) << kinds[i].templateName;
        npcs.push_back(npc);
    }
    Frames(2);

    for (auto* npc : npcs) npc->Attack(player_);
    Frames(3);
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(CurrentState(*npcs[i]->animationPlayer, kinds[i].attackLayer), kinds[i].attackState)
            << kinds[i].templateName;
    // A hit during the swing: the creatures flinch over it; the humanoids' upper body keeps swinging.
    for (auto* npc : npcs) npc->OnGetHitByEnemy(1.0f, player_);
    Frames(2);
    for (size_t i = 0; i < kinds.size(); ++i) {
        engine::Animator& anim = *npcs[i]->animationPlayer;
        EXPECT_EQ(CurrentState(anim, kinds[i].attackLayer), kinds[i].attackState) << kinds[i].templateName;
        if (std::string(kinds[i].attackLayer) == "Base") {
            EXPECT_EQ(CurrentState(anim, "Action"), "Hit") << kinds[i].templateName;
        }
    }
    engine_->RunFor(1.5);  // the cycle ends and the swing is over

    for (auto* npc : npcs) npc->OnGetHitByEnemy(1.0f, player_);
    Frames(2);
    for (size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(CurrentState(*npcs[i]->animationPlayer, "Action"), "Hit") << kinds[i].templateName;
        EXPECT_TRUE(npcs[i]->isAlive);
    }
    engine_->RunFor(1.0);

    std::vector<engine::Ref<engine::GameObject>> bodies;
    for (auto* npc : npcs) {
        bodies.emplace_back(&npc->gameObject());
        npc->OnGetHitByEnemy(npc->health + 1.0f, player_);
    }
    Frames(3);
    for (size_t i = 0; i < kinds.size(); ++i) {
        NPC* npc = npcs[i];
        EXPECT_FALSE(npc->isAlive);
        engine::Animator& anim = *npc->animationPlayer;
        EXPECT_TRUE(anim.enabled()) << kinds[i].templateName;
        EXPECT_EQ(CurrentState(anim, "Base"), "Death") << kinds[i].templateName;
        // The killing blow lays the body down; it does not flinch first.
        EXPECT_NE(CurrentState(anim, "Action"), "Hit") << kinds[i].templateName;
    }
    engine_->RunFor(1.0);
    for (size_t i = 0; i < kinds.size(); ++i) {
        engine::Animator& anim = *npcs[i]->animationPlayer;
        ASSERT_EQ(CurrentState(anim, "Base"), "Death") << kinds[i].templateName;
        EXPECT_GT(anim.GetCurrentState(anim.GetLayerIndex("Base"))->normalizedTime(), 0.5)
            << kinds[i].templateName;
        ASSERT_FALSE(npcs[i]->meshRenderers.empty()) << kinds[i].templateName;
        const engine::Color c = npcs[i]->meshRenderers.front()->material.color;
        EXPECT_NEAR(c.r, 0.5f, 0.01f) << kinds[i].templateName;
    }
    engine_->RunFor(1.5);  // the manager takes the corpse away
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_TRUE(!bodies[i] || !bodies[i]->activeSelf()) << kinds[i].templateName;
}

TEST_F(EnemyTemplatesTest, TheBossLookWalksByItsOwnAnimatorAndShowsItsBadgeOnTheBar) {
    NPC* boss = Spawn("EnemyGhost", {20, 0, 20}, Level(2, "npcBoss", true));
    NPC* ghost = Spawn("EnemyGhost", {-20, 0, 20}, Level(2));
    ASSERT_TRUE(boss && ghost);
    Frames(2);

    engine::Animator* bossLook = boss->animationPlayer.Get();
    engine::Animator* mainLook = boss->_Controller.Get();
    ASSERT_TRUE(bossLook && mainLook);
    ASSERT_NE(bossLook, mainLook);
    EXPECT_TRUE(bossLook->gameObject().activeInHierarchy());
    EXPECT_FALSE(mainLook->gameObject().activeInHierarchy());
    boss->SetSpeed(0.5f);
    ghost->SetSpeed(0.5f);
    EXPECT_FLOAT_EQ(bossLook->GetFloat("Speed"), 0.5f);
    EXPECT_FLOAT_EQ(boss->Speed(), 0.5f);
    EXPECT_FLOAT_EQ(ghost->_Controller->GetFloat("Speed"), 0.5f);

    // Chasing runs, and the look keeps what it was told (nothing else feeds its speed).
    boss->chasedObject = player_;
    boss->StartChasing();
    Frames(30);
    EXPECT_FLOAT_EQ(bossLook->GetFloat("Speed"), 1.0f);
    EXPECT_EQ(CurrentState(*bossLook, "Base"), "Locomotion");

    // The level badge sits at the bar's left end, level with it (both centre-anchored in the health
    // root, so their anchored positions are their places there).
    NPCCanvas* canvas = boss->npcCanvas.Get();
    ASSERT_TRUE(canvas && canvas->levelImage && canvas->healthSlider && canvas->healthCanvas);
    auto* badge = canvas->levelImage->GetComponent<engine::ui::RectTransform>();
    auto* bar = canvas->healthSlider->gameObject().GetComponent<engine::ui::RectTransform>();
    auto* root = canvas->healthCanvas->GetComponent<engine::ui::RectTransform>();
    ASSERT_TRUE(badge && bar && root);
    const engine::Vector3 at = canvas->levelImage->transform().localPosition();
    const float halfBadge = 0.5f * badge->sizeDelta.x * canvas->levelImage->transform().localScale().x;
    const engine::Vector2 barAt = bar->anchoredPosition;
    EXPECT_NEAR(at.x + halfBadge, barAt.x - 0.5f * bar->sizeDelta.x, 0.01f);
    EXPECT_NEAR(at.y, barAt.y, 0.01f);
    EXPECT_LT(-at.x, 0.5f * root->sizeDelta.x);  // its centre within the health root
    EXPECT_TRUE(canvas->bossImage && canvas->bossImage->activeSelf());
}

TEST_F(EnemyTemplatesTest, TheLooksTextureIsPutOnAtSpawn) {
    engine::GameObject* copy = engine::Instantiate(engine_->activeScene(), "EnemyPirate", {10, 0, 30});
    engine::GameObject* plainCopy = engine::Instantiate(engine_->activeScene(), "EnemyPirate", {-10, 0, 30});
    ASSERT_TRUE(copy && plainCopy);
    NPC* npc = copy->GetComponent<NPC>();
    NPC* plain = plainCopy->GetComponent<NPC>();
    for (auto& mesh : npc->npcMeshes) mesh.textureToApply = "stripes";
    ASSERT_TRUE(npc->Init(Level(1)));
    ASSERT_TRUE(plain->Init(Level(1)));
    auto textures = [](NPC& enemy) {
        std::set<std::string> names;
        std::vector<engine::MeshRenderer*> renderers;
        enemy.activeNPCMesh()->meshParent->GetComponentsInChildren(renderers, true);
        for (auto* r : renderers) names.insert(r->material.mainTexture);
        return names;
    };
    EXPECT_EQ(textures(*npc), std::set<std::string>{"stripes"});
    EXPECT_EQ(textures(*plain), std::set<std::string>{""});
}

TEST_F(EnemyTemplatesTest, WanderingGoesOnFromSpawnPointToSpawnPoint) {
    auto& scene = engine_->activeScene();
    scene.BeginBuild();
    auto* areaObject = scene.CreateObject("Area");
    areaObject->transform().SetPosition({20, 0, 0});
    auto* area = areaObject->AddComponent<NpcArea>();
    auto* points = scene.CreateObject("SpawnPoints", areaObject);
    const std::vector<engine::Vector3> spots = {{-5, 0, 0}, {5, 0, 0}, {0, 0, 8}};
    for (size_t i = 0; i < spots.size(); ++i)
        scene.CreateObject("Point" + std::to_string(i), points)->transform().SetLocalPosition(spots[i]);
    area->spawnPointParent = points;
    scene.EndBuild();
    area->Init();
    Frames(1);

    NPC* npc = Spawn("EnemyPirate", {20, 0, 0}, Level(1));
    ASSERT_TRUE(npc);
    ASSERT_FALSE(npc->moveTrigger);  // the templates walk without a waypoint marker
    // A second pirate rests on the last spot and never leaves it: walking there ends beside him.
    const engine::Vector3 heldSpot = points->transform().position() + spots.back();
    ASSERT_TRUE(Spawn("EnemyPirate", heldSpot, Level(1)));
    Frames(2);
    npc->SetRandomWaypointSpotOnSpawn(area);
    ASSERT_TRUE(npc->isMoving);

    std::set<size_t> reached;
    int arrivals = 0;
    int besideTheHeldSpot = 0;
    bool wasMoving = true;
    for (int step = 0; step < 900; ++step) {  // a minute and a half in tenths of a second
        engine_->RunFor(0.1);
        if (wasMoving && !npc->isMoving) {
            ++arrivals;
            const engine::Vector3 at = npc->transform().position();
            for (size_t i = 0; i + 1 < spots.size(); ++i)
                if (engine::Vector3::Distance(at, points->transform().position() + spots[i]) < 1.0f)
                    reached.insert(i);
            if (engine::Vector3::Distance(at, heldSpot) < 2.5f) ++besideTheHeldSpot;
        }
        wasMoving = npc->isMoving;
    }
    EXPECT_GE(arrivals, 8);
    EXPECT_EQ(reached.size(), spots.size() - 1);
    EXPECT_GE(besideTheHeldSpot, 1);
    EXPECT_EQ(npc->npcState, NPCState::NonAgressive);
}

}  // namespace
}  // namespace tavrin::test
