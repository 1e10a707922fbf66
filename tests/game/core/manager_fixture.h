// Shared set-up of the game-manager and controller tests: a real store in a temp folder, a headless
// engine with input and physics, templates and scenes as JSON files in a temp assets folder, and area
// scenes built in code.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/anim_components.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_components.h"
#include "engine/input/input_system.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/text/log.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller.h"
#include "game/progression/player_profile.h"
#include "tests/support/fixture_support.h"
#include "tests/support/test_support.h"

namespace tavrin::test {

// The walking hero: a dynamic body that does not tip over or fall, a capsule, the controller, a mesh
// child with the humanoid animator and one ragdoll bone.
inline constexpr const char* kPlayerTemplate = R"({
  "name": "Player",
  "components": [
    { "type": "Rigidbody", "fields": { "useGravity": false, "constraints": 112 } },
    { "type": "CapsuleCollider" },
    { "type": "PlayerController", "fields": {
        "rb": ".", "meshParent": "Mesh", "animationPlayer": "Mesh:Animator", "_Controller": "Mesh:Animator",
        "localConstantPositionForMeshParent": [0, 0.1, 0],
        "ragdollRigidbodies": ["Mesh/Bone"], "cameraFovOnMove": 70, "cameraFovOnIdle": 50 } }
  ],
  "children": [
    { "name": "Mesh", "components": [ { "type": "Animator", "fields": { "controller": "Humanoid" } } ],
      "children": [
        { "name": "Bone", "components": [
            { "type": "SphereCollider", "fields": { "isTrigger": true } },
            { "type": "Rigidbody", "fields": { "isKinematic": true, "useGravity": false } } ] } ] }
  ]
})";

// A stand-in ship: the walking controller marked as a boat (the ship's own controller comes later).
inline constexpr const char* kShipTemplate = R"({
  "name": "Ship",
  "scale": 2,
  "components": [ { "type": "PlayerController", "fields": { "pcType": 1 } } ]
})";

class ManagerTest : public ::testing::Test {
  protected:
    static constexpr int kRagdollLayer = 9;

    void SetUp() override {
        PlayerProfile::Hooks() = {};
        TavrinGameManager::Hooks() = {};
        PlayerControllerBase::Hooks() = {};
        engine::RegisterPhysicsComponents();
        engine::RegisterAnimComponents();
        engine::RegisterGraphicsComponents();
        RegisterProgressionComponents();
        RegisterPlayerComponents();
        RegisterGameManagerComponents();
        engine::Layers::SetLayerName(kRagdollLayer, "Ragdolled");
        WriteAsset("templates/Player.json", kPlayerTemplate);
        WriteAsset("templates/Ship.json", kShipTemplate);
        OpenStore();
        NewEngine();
    }
    void TearDown() override {
        engine_.reset();
        CloseStore(prefs_);
        PlayerProfile::Hooks() = {};
        TavrinGameManager::Hooks() = {};
        PlayerControllerBase::Hooks() = {};
    }

    void WriteAsset(const std::string& relative, const std::string& text) {
        WriteTextFile(assets_.Path() / relative, text);
    }
    void OpenStore() { OpenStoreIn(prefs_, store_.Path()); }
    void NewEngine() {
        engine_.reset();
        engine_ = std::make_unique<engine::Engine>();
        engine_->SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(assets_.Path()));
        input_ = &engine::input::InputSystem::Install(*engine_);
        engine::PhysicsWorld::Of(*engine_);
    }

    struct AreaScene {
        TavrinGameManager* manager = nullptr;
        PlayerProfile* profile = nullptr;
        engine::Camera* camera = nullptr;
    };
    // An area scene as it loads: a camera, the manager (at `spawn`) and, when asked, the profile whose
    // game start initialises the scene. `extra` adds objects inside the same build batch.
    AreaScene BuildArea(Area area, bool withProfile = true, engine::Vector3 spawn = {2, 0, 3},
                        const std::function<void(engine::Scene&, TavrinGameManager&)>& extra = {}) {
        engine::Scene& scene = engine_->activeScene();
        AreaScene out;
        scene.BeginBuild();
        engine::GameObject* cameraObject = scene.CreateObject("Main Camera");
        out.camera = cameraObject->AddComponent<engine::Camera>();
        out.camera->fieldOfView = 60;
        engine::GameObject* managerObject = scene.CreateObject("GameManager");
        managerObject->transform().SetPosition(spawn);
        out.manager = managerObject->AddComponent<TavrinGameManager>();
        out.manager->activeArea = area;
        out.manager->playerTemplate = "Player";
        out.manager->playerShipTemplate = "Ship";
        if (extra) extra(scene, *out.manager);
        if (withProfile) {
            engine::GameObject* profileObject = scene.CreateObject("PlayerProfile");
            out.profile = profileObject->AddComponent<PlayerProfile>();
        }
        scene.EndBuild();
        return out;
    }

    // Every live walking controller of the active scene (inactive and disabled ones included).
    std::vector<PlayerController*> Controllers() const {
        return engine_->activeScene().FindObjectsOfType<PlayerController>(true);
    }

    // Frames until `seconds` of unscaled time passed.
    void Run(double seconds) { engine_->RunFor(seconds); }

    TempDir assets_;
    TempDir store_;
    std::unique_ptr<engine::Prefs> prefs_;
    std::unique_ptr<engine::Engine> engine_;
    engine::input::InputSystem* input_ = nullptr;
    engine::text::LogCapture log_;
};

}  // namespace tavrin::test
