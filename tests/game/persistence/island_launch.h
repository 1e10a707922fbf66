// Launches of the first island on a real store, made as the app makes them: the store in a folder (a
// temporary in-memory one when the file does not open), every component registered, the scene read from
// the repository's assets, physics and navigation worlds, and fixed headless frames. The hero is moved
// only through the joystick, as a player moves him.
#pragma once

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/graphics/camera.h"
#include "engine/input/input_system.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/field_text.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/text/log.h"
#include "engine/text/random.h"
#include "engine/text/resources.h"
#include "engine/ui/ui_system.h"
#include "game/characters/npc_area.h"
#include "game/services/services_manager.h"
#include "tests/game/support/all_components.h"
#include "tests/support/fixture_support.h"
#include "tests/support/test_support.h"

namespace tavrin::test {

class IslandLaunchTest : public ::testing::Test {
  protected:
    static constexpr const char* kScene = "HcGame_LVL1";

    void SetUp() override {
        RegisterEveryComponent();
        ServicesManager::SetRewardedVideoProvider({});
        previousRoot_ = engine::text::Resources::Root();
        engine::text::Resources::SetRoot(SourceDir() / "assets");
    }
    void TearDown() override {
        engine_.reset();
        CloseStore(prefs_);
        ServicesManager::SetRewardedVideoProvider({});
        engine::text::Resources::SetRoot(previousRoot_);
    }

    std::filesystem::path DataDir() const { return dir_.Path() / "data"; }
    std::filesystem::path StoreFile() const { return DataDir() / engine::Prefs::kFileName; }

    // A new launch on the store in DataDir(), then `seconds` of frames. storeError_ holds why the file did
    // not open (the launch then plays on an in-memory store, as the app does).
    void Launch(double seconds) {
        engine_.reset();
        CloseStore(prefs_);
        storeError_.clear();
        prefs_ = engine::Prefs::Open(DataDir(), &storeError_);
        if (!prefs_) prefs_ = engine::Prefs::OpenInMemory();
        ASSERT_TRUE(prefs_);
        engine::Prefs::SetCurrent(prefs_.get());
        engine::Random::SeedGlobal(1);
        NpcArea::ClearBossShipCooldowns();
        engine::EngineConfig config;
        config.headless = true;
        engine_ = std::make_unique<engine::Engine>(config);
        engine_->SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(engine::text::Resources::Root()));
        engine::ui::UiSystem::Install(*engine_);
        engine::PhysicsWorld::Of(*engine_);
        engine::NavMeshSystem::Of(*engine_);
        std::string error;
        ASSERT_TRUE(engine_->LoadSceneNow(kScene, &error)) << error;
        engine_->RunFor(seconds);
    }

    // The game quits: the engine goes and the store is closed (its journal folded into the file).
    void Quit() {
        engine_.reset();
        CloseStore(prefs_);
    }

    engine::GameObject* Hero() const {
        for (engine::Scene* scene : {&engine_->activeScene(), &engine_->persistentScene()})
            for (const auto& object : scene->objects())
                if (!object->IsDestroying() && object->activeInHierarchy() && object->CompareTag("Player"))
                    return object.get();
        return nullptr;
    }

    // Walks the hero with the joystick (full deflection, relative to the camera's heading) until he is
    // within `within` metres of the object at `path`, then lets go. False when he did not get there.
    bool WalkTo(const std::string& path, float within, double timeout) {
        engine::input::InputSystem& input = engine::input::InputSystem::Install(*engine_);
        const double start = engine_->time().unscaledTime;
        bool arrived = false;
        while (engine_->time().unscaledTime - start < timeout) {
            engine::GameObject* hero = Hero();
            engine::GameObject* target = engine::FindObjectByPath(*engine_, path);
            if (!hero || !target) break;
            const engine::Vector3 from = hero->transform().position();
            const engine::Vector3 to = target->transform().position();
            const float dx = to.x - from.x, dz = to.z - from.z;
            const float distance = std::sqrt(dx * dx + dz * dz);
            if (distance <= within) {
                arrived = true;
                break;
            }
            float yaw = 0;
            if (const engine::Camera* camera = engine::Camera::Main(*engine_)) {
                const engine::Vector3 f = camera->transform().forward();
                if (f.x * f.x + f.z * f.z > 1e-8f) yaw = std::atan2(f.x, f.z);
            }
            const float wx = dx / distance, wz = dz / distance;
            const float c = std::cos(yaw), s = std::sin(yaw);
            input.FeedStick({wx * c - wz * s, wx * s + wz * c});
            engine_->RunFrames(1);
        }
        input.FeedStick({0, 0});
        engine_->RunFrames(2);
        return arrived;
    }

    // A declared field of the running game as text ("Stations/Armory/EnterShopPoi.currentDeposit").
    std::string Field(const std::string& address) const {
        std::string error;
        const auto text = engine::GetFieldText(*engine_, address, &error);
        return text ? *text : "<" + error + ">";
    }

    TempDir dir_;
    std::unique_ptr<engine::Prefs> prefs_;
    std::unique_ptr<engine::Engine> engine_;
    std::string storeError_;
    std::filesystem::path previousRoot_;
};

}  // namespace tavrin::test
