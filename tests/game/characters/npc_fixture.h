// Shared set-up of the character tests: a headless engine with physics, a game manager holding a
// walking player, the NPC manager with a small level table, and enemies built in code.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/input/input_system.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/text/log.h"
#include "engine/text/random.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_components.h"
#include "game/characters/enemy_npc.h"
#include "game/characters/npc_area.h"
#include "game/characters/npc_base_parts.h"
#include "game/characters/npc_manager.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller.h"

namespace tavrin::test {

// Builds a small headless world for each test and records what the characters do to it instead of
// letting the real handlers run. SetUp points the shared hooks at recorders that append to vectors
// in the fixture, then builds the managers, the level table and the player in the active scene. A
// test adds enemies with MakeEnemy, describes spawns with Record, steps time with Frames and then
// reads the vectors. The hooks are static and hold a pointer to the fixture, so they are cleared
// both before and after a test.
class NpcTest : public ::testing::Test {
  protected:
    struct Damage {
        float amount;
        NPCBase* attacker;
    };
    struct Text {
        std::string text;
        bool atPlayer;
        engine::Color color;
    };

    void SetUp() override {
        ResetHooks();
        engine::RegisterPhysicsComponents();
        // Seeded before the engine exists, so whatever draws from the global generator during
        // start-up gets the same sequence in every test.
        engine::Random::SeedGlobal(7);
        engine_ = std::make_unique<engine::Engine>();
        engine::input::InputSystem::Install(*engine_);
        engine::PhysicsWorld::Of(*engine_);
        // The recorder only notes the hit and takes no health away itself, so a test checks the
        // amounts and attackers rather than the player's health.
        NPCBase::Hooks().modifyPlayerHealth = [this](PlayerControllerBase&, float amount, NPCBase* attacker) {
            damage_.push_back({amount, attacker});
        };
        NPCBase::Hooks().createFloatingText = [this](const std::string& text, engine::Transform* at,
                                                     engine::Color color, float) {
            // A null transform is what marks a text as shown at the player; the last argument of
            // the hook is dropped.
            texts_.push_back({text, at == nullptr, color});
        };
        NPCBase::Hooks().addQuestProgress = [this](const std::string& type, int32_t value) {
            // Type and value are joined into one string, so a type "kill" with value 3 is stored
            // as "kill:3".
            quests_.push_back(type + ":" + std::to_string(value));
        };
        auto& scene = engine_->activeScene();
        scene.BeginBuild();
        manager_ = scene.CreateObject("GameManager")->AddComponent<TavrinGameManager>();
        auto* npcManagerObject = scene.CreateObject("NPCManager");
        npcManager_ = npcManagerObject->AddComponent<NPCManager>();
        for (int32_t level = 1; level <= 4; ++level) {
            NPCLevel row;
            row.level = level;
            // Health, melee, ranged and experience grow with the level: level 1 gives 75, 10, 6
            // and 5, level 4 gives 300, 40, 24 and 20. The boss, ship and cash values stay the
            // same on every row. At level 3 normal and boss melee are both 30, so a test that must
            // tell them apart needs another level.
            row.npcHealth = 75.0f * static_cast<float>(level);
            row.npcDamageMelee = 10.0f * static_cast<float>(level);
            row.npcDamageRanged = 6.0f * static_cast<float>(level);
            row.npcDamageMeleeBoss = 30.0f;
            row.npcDamageRangedBoss = 20.0f;
            row.npcShipDamage = 40.0f;
            row.xpOnKilled = 5 * level;
            row.cashOnKilled = 15;
            npcManager_->npcLevels.push_back(row);
        }
        player_ = scene.CreateObject("Player");
        player_->transform().SetPosition({0, 0, 0});
        auto* body = player_->AddComponent<engine::Rigidbody>();
        body->isKinematic = true;
        body->useGravity = false;
        playerCollider_ = player_->AddComponent<engine::BoxCollider>();
        pc_ = player_->AddComponent<PlayerController>();
        pc_->shootAtThisCollider = playerCollider_;
        // Both pointers name the same player object, so a test that swaps the player has to change
        // the two together.
        manager_->pc = pc_;
        manager_->pcBase = pc_;
        scene.EndBuild();
    }

    void TearDown() override {
        // The engine goes first, while the recorders and their vectors are still alive, so a hook
        // called during its destruction still has somewhere to write.
        engine_.reset();
        ResetHooks();
    }

    static void ResetHooks() {
        NPCBase::Hooks() = {};
        NPC::Hooks() = {};
        TavrinGameManager::Hooks() = {};
        PlayerControllerBase::Hooks() = {};
    }

    // An enemy at `position`: the NPC with a navigation agent, variants named by `variants` (each with
    // its own front trigger, a 4 x 2 x 4 box in front), and a health canvas.
    NPC* MakeEnemy(engine::Vector3 position, const std::vector<std::string>& variants = {"npcLevel1"},
                   NpcTeam team = NpcTeam::Red) {
        auto& scene = engine_->activeScene();
        scene.BeginBuild();
        auto* root = scene.CreateObject("Enemy");
        root->transform().SetPosition(position);
        auto* npc = root->AddComponent<NPC>();
        npc->npcTeam = team;
        npc->agent = root->AddComponent<engine::NavAgent>();
        auto* mainBody = root->AddComponent<engine::Rigidbody>();
        mainBody->isKinematic = true;
        mainBody->useGravity = false;
        root->AddComponent<engine::BoxCollider>();
        npc->mainRb = mainBody;
        for (const auto& id : variants) {
            auto* mesh = scene.CreateObject(id, root);
            auto* front = scene.CreateObject("Front", mesh);
            // The box is 4 deep and centred 2 ahead, so it reaches from 0 to 4 along the mesh's z
            // axis and from -2 to 2 across. Changing the depth without the offset would move its
            // near edge off the mesh's origin.
            front->transform().SetLocalPosition({0, 0, 2});
            auto* box = front->AddComponent<engine::BoxCollider>();
            box->isTrigger = true;
            box->size = {4, 2, 4};
            front->AddComponent<InfrontOfNPCTrigger>()->eachX = 1.0f;
            NPCMesh variant;
            variant.charId = id;
            variant.meshParent = mesh;
            npc->npcMeshes.push_back(variant);
        }
        auto* canvasObject = scene.CreateObject("Canvas", root);
        auto* canvas = canvasObject->AddComponent<NPCCanvas>();
        canvas->canvasGroup = canvasObject->AddComponent<engine::ui::CanvasGroup>();
        auto* mark = scene.CreateObject("Mark", canvasObject);
        canvas->exlamationMarkCanvasGroup = mark->AddComponent<engine::ui::CanvasGroup>();
        auto* health = scene.CreateObject("HealthCanvas", canvasObject);
        canvas->healthCanvas = health;
        npc->npcCanvas = canvas;
        scene.EndBuild();
        return npc;
    }

    // The level is not checked here; the table built in SetUp has rows for 1 to 4 only.
    SpawnDataNPC Record(int32_t level, bool boss = false, NPCAttackType attack = NPCAttackType::Melee) {
        SpawnDataNPC data;
        data.npcLevel = level;
        data.isBoss = boss;
        data.attackType = attack;
        return data;
    }

    void Frames(int n, float delta = 1.0f / 60.0f) {
        // The time that passes is n times delta, so 60 frames at the default make about one
        // second, and an n of zero or less runs nothing.
        for (int i = 0; i < n; ++i) engine_->Frame(delta);
    }

    // The only owner among these members: the raw pointers below, and those MakeEnemy returns,
    // must not be used once TearDown has reset it.
    std::unique_ptr<engine::Engine> engine_;
    TavrinGameManager* manager_ = nullptr;
    NPCManager* npcManager_ = nullptr;
    engine::GameObject* player_ = nullptr;
    engine::BoxCollider* playerCollider_ = nullptr;
    PlayerController* pc_ = nullptr;
    std::vector<Damage> damage_;
    std::vector<Text> texts_;
    std::vector<std::string> quests_;
    engine::text::LogCapture log_;
};

}  // namespace tavrin::test
