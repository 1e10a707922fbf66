// Shared set-up of the area, NPC manager and enemy-rush tests: a real store in a temp folder, a headless
// engine with physics, enemy templates as JSON files in a temp assets folder, and a stand-in enemy that
// records the calls the areas make into it (the enemy's own behaviour is tested with the enemy).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/text/random.h"
#include "game/characters/npc_area.h"
#include "game/characters/npc_manager.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller_base.h"
#include "tests/support/fixture_support.h"
#include "tests/support/test_support.h"

namespace tavrin::test {

// Records what the areas and the manager ask of an enemy.
class AreasTestEnemy : public engine::Component {
    // Instances are created from the "AreasTestEnemy" entries in the JSON templates, which works
    // only once the fixture's SetUp has registered the type.
    ENGINE_COMPONENT(AreasTestEnemy)

  public:
    int initCalls = 0;
    // Stays -1 until the initEnemy hook runs, so an enemy that was never initialised differs from
    // one of level 0.
    int32_t initLevel = -1;
    bool isBoss = false;
    bool ship = false;
    engine::Ref<NpcArea> area;
    int walks = 0;
    int exits = 0;
    // Each intruder overwrites the one before, so this holds the last target handed over, not a
    // history.
    engine::Ref<engine::GameObject> chased;
    bool ally = false;  // team Blue
};

// A bare player controller: the triggers recognise the player by it.
class AreasTestPlayer : public PlayerControllerBase {
    ENGINE_COMPONENT(AreasTestPlayer)
};

// The enemy on a child of the copy's root (as the game's templates have it).
inline constexpr const char* kEnemyTemplate = R"({
  "name": "Enemy",
  "children": [
    { "name": "Body", "components": [
        { "type": "Rigidbody", "fields": { "isKinematic": true, "useGravity": false } },
        { "type": "SphereCollider", "fields": { "radius": 0.5 } },
        { "type": "AreasTestEnemy" } ] }
  ]
})";

// The enemy on the copy's root itself.
inline constexpr const char* kRootEnemyTemplate = R"({
  "name": "RootEnemy",
  "components": [ { "type": "AreasTestEnemy" } ]
})";

// Tests add a manager first and an area second, because an area with default settings spawns as
// soon as AddArea has built it. The hooks are process-wide, so the fixture saves them before a
// test and puts them back afterwards.
class AreasTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both sets of hooks are copied before anything below can change them; TearDown restores
        // exactly these copies.
        savedHooks_ = GetNpcAreaHooks();
        savedManagerHooks_ = TavrinGameManager::Hooks();
        engine::RegisterPhysicsComponents();
        RegisterNpcAreaComponents();
        RegisterGameManagerComponents();
        engine::ComponentRegistry::Global().Register<AreasTestEnemy>();
        // A fixed seed makes choices drawn from the global generator repeat from run to run.
        engine::Random::SeedGlobal(7);
        InstallHooks();
        WriteAsset("templates/Enemy.json", kEnemyTemplate);
        WriteAsset("templates/RootEnemy.json", kRootEnemyTemplate);
        OpenStoreIn(prefs_, store_.Path());
        engine_ = std::make_unique<engine::Engine>();
        engine_->SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(assets_.Path()));
        engine::PhysicsWorld::Of(*engine_);
    }
    // The engine goes first, so components that are torn down with it still find the store open
    // and the test hooks in place. Only then is the store closed and are the saved hooks restored.
    void TearDown() override {
        engine_.reset();
        CloseStore(prefs_);
        GetNpcAreaHooks() = savedHooks_;
        TavrinGameManager::Hooks() = savedManagerHooks_;
    }

    // Gives null for a component of another type. The hooks below use the result unchecked, so
    // they must be passed only what findEnemy returned.
    static AreasTestEnemy* Enemy(engine::Component& c) { return dynamic_cast<AreasTestEnemy*>(&c); }

    static void InstallHooks() {
        auto& h = GetNpcAreaHooks();
        // Starts from empty hooks, so a hook that is not set below stays empty instead of keeping
        // an earlier function.
        h = {};
        // Searches the copy and what lies below it, so it finds the enemy both on the "Body" child
        // and on the root itself.
        h.findEnemy = [](engine::GameObject& copy) -> engine::Component* {
            return copy.GetComponentInChildren<AreasTestEnemy>(true);
        };
        h.initEnemy = [](engine::Component& c, const SpawnDataNPC& data) {
            auto* e = Enemy(c);
            ++e->initCalls;
            e->initLevel = data.npcLevel;
            e->isBoss = data.isBoss;
        };
        h.setEnemyArea = [](engine::Component& c, NpcArea* a) { Enemy(c)->area = a; };
        h.makeShip = [](engine::Component& c) { Enemy(c)->ship = true; };
        h.setRandomWaypointSpotOnSpawn = [](engine::Component& c, NpcArea&) { ++Enemy(c)->walks; };
        h.onEnteredChaseBounds = [](engine::Component& c, engine::GameObject& g) { Enemy(c)->chased = &g; };
        h.onExitedAreaBounds = [](engine::Component& c, engine::Transform*) { ++Enemy(c)->exits; };
        // Looks upwards from the collider, so a collider on a child also counts for its ally. The
        // enemy lookup below accepts only a collider on the enemy's own object.
        h.allyOfCollider = [](const engine::Collider& col) -> engine::Component* {
            auto* e = col.gameObject().GetComponentInParent<AreasTestEnemy>();
            return e && e->ally ? e : nullptr;
        };
        h.enemyOfMainCollider = [](const engine::Collider& col) -> engine::Component* {
            auto* e = col.gameObject().GetComponent<AreasTestEnemy>();
            return e && !e->ally ? e : nullptr;
        };
    }

    void WriteAsset(const std::string& relative, const std::string& text) {
        WriteTextFile(assets_.Path() / relative, text);
    }

    engine::Scene& scene() { return engine_->activeScene(); }

    static SpawnDataNPC Record(int32_t level, int32_t count, bool boss = false) {
        SpawnDataNPC d;
        d.npcLevel = level;
        d.npcCount = count;
        d.isBoss = boss;
        return d;
    }

    // The template name is the file name under templates/ without its extension. It must be set
    // before an area spawns, since the copies are made from it.
    NPCManager* AddManager(const std::string& enemyTemplate = "Enemy") {
        engine::GameObject* o = scene().CreateObject("NPCManager");
        auto* m = o->AddComponent<NPCManager>();
        m->npcTemplate = enemyTemplate;
        return m;
    }

    // An area at `at` with `points` spawn points (2 units apart) and both triggers; spawns when built
    // unless `active` is false.
    NpcArea* AddArea(const std::vector<SpawnDataNPC>& records, int points, engine::Vector3 at = {},
                     bool active = true, float blueRadius = 5, float greenRadius = 10) {
        // The area starts only at EndBuild. Until then its records, points and triggers can be
        // filled in any order, and its first spawn finds them complete.
        scene().BeginBuild();
        engine::GameObject* root = scene().CreateObject("Area");
        root->transform().SetPosition(at);
        if (!active) root->SetActive(false);
        auto* area = root->AddComponent<NpcArea>();
        area->spawnDataNpc = records;
        engine::GameObject* parent = scene().CreateObject("SpawnPoints", root);
        for (int i = 0; i < points; ++i) {
            engine::GameObject* p = scene().CreateObject("Point" + std::to_string(i), parent);
            // Local x is i * 2 - 2, so four points lie at -2, 0, 2 and 4 from the area's position.
            // With zero points the parent stays empty and nothing can be placed.
            p->transform().SetLocalPosition({static_cast<float>(i) * 2.0f - 2.0f, 0, 0});
        }
        area->spawnPointParent = parent;
        area->center = scene().CreateObject("Center", root);
        area->blue = AddTrigger(root, NpcAreaTriggerType::Blue, blueRadius);
        area->green = AddTrigger(root, NpcAreaTriggerType::Green, greenRadius);
        scene().EndBuild();
        return area;
    }

    // The radius is set on the trigger, not on the sphere; the trigger test checks that it reaches
    // the collider.
    NpcAreaTrigger* AddTrigger(engine::GameObject* root, NpcAreaTriggerType type, float radius) {
        engine::GameObject* o =
            scene().CreateObject(type == NpcAreaTriggerType::Blue ? "Blue" : "Green", root);
        auto* sphere = o->AddComponent<engine::SphereCollider>();
        sphere->isTrigger = true;
        auto* t = o->AddComponent<NpcAreaTrigger>();
        t->type = type;
        t->radius = radius;
        return t;
    }

    // Keeps the order of activeNpcs and skips references whose enemy is gone. The result is a
    // separate list of raw pointers, so the area may change while a test loops over it, but a
    // pointer must not be used after its enemy is destroyed.
    static std::vector<AreasTestEnemy*> Living(const NpcArea& area) {
        std::vector<AreasTestEnemy*> out;
        for (const auto& r : area.activeNpcs)
            if (auto* e = dynamic_cast<AreasTestEnemy*>(r.Get())) out.push_back(e);
        return out;
    }

    // The folders are declared before the store and the engine. Members are destroyed in reverse
    // order, so the folders outlive both.
    TempDir store_;
    TempDir assets_;
    std::unique_ptr<engine::Prefs> prefs_;
    std::unique_ptr<engine::Engine> engine_;
    NpcAreaHooks savedHooks_;
    GameManagerHooks savedManagerHooks_;
};

}  // namespace tavrin::test
