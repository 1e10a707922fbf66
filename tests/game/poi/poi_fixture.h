// Shared set-up of the station tests: a real store in a temp folder, a headless engine stepped one
// physics step per frame, the area's managers (profile, clock, tasks, game manager), the walking hero
// with his carrier, and stations built in code with their canvas, effects and building.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_system.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/demo_components.h"
#include "engine/text/log.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_components.h"
#include "game/carry/player_carry_multiple.h"
#include "game/core/tavrin_game_manager.h"
#include "game/core/time_manager.h"
#include "game/player/player_controller_base.h"
#include "game/poi/poi_base.h"
#include "game/poi/task_manager.h"
#include "game/progression/player_profile.h"
#include "tests/support/fixture_support.h"
#include "tests/support/test_support.h"

namespace tavrin::test {

// How a test station is set up.
struct StationSpec {
    std::string name = "Station";
    std::string id = "Shop";
    engine::Vector3 position{0, 0, 0};
    bool cash = true;    // isUnlockableByCash
    bool locked = true;  // the scene's isLocked
    int32_t price = 250;
    PoiType type = PoiType::EnterShop;
    GameTaskType taskType = GameTaskType::OnEnterTrigger;
    float taskTime = 2.0f;       // the station task's timeToComplete
    float cooldownTime = 90.0f;  // the cooldown task's timeToComplete
};

// A station and the pieces it drives.
struct Station {
    PoiBase* poi = nullptr;
    engine::BoxCollider* trigger = nullptr;
    PoiCanvas* canvas = nullptr;
    engine::ui::CanvasGroup* group = nullptr;
    engine::ui::Image* icon = nullptr;
    engine::ui::Image* fill = nullptr;
    engine::ui::Text* name = nullptr;
    engine::ui::Text* floorText = nullptr;
    engine::ui::Text* cooldownText = nullptr;
    engine::GameObject* topPart = nullptr;
    engine::GameObject* floorPart = nullptr;
    PoiVisuals* visuals = nullptr;
    engine::ParticleSystem* unlockedFx = nullptr;
    engine::ParticleSystem* lockedFx = nullptr;
    engine::GameObject* building = nullptr;
    engine::GameObject* oldLook = nullptr;  // objectToDisable
    engine::MeshRenderer* roof = nullptr;   // a material that turns grey while locked
};

// The hero as stations see him: the controller base with its flags and carrier, moved by the tests
// through its kinematic body (the walking controller's joystick steering is not what these tests drive).
class TestHero : public PlayerControllerBase {
    ENGINE_COMPONENT(TestHero)
};

class PoiTest : public ::testing::Test {
  protected:
    static constexpr float kStep = engine::Time::kFixedDelta;
    static inline const engine::Vector3 kAway{30, 0, 0};

    void SetUp() override {
        PlayerProfile::Hooks() = {};
        OpenStore();
    }
    void TearDown() override {
        engine_.reset();
        CloseStore(prefs_);
        PlayerProfile::Hooks() = {};
    }

    void OpenStore() { OpenStoreIn(prefs_, dir_.Path()); }

    // The components station scenes read from JSON name: the engine's and the interface's, the clock,
    // the tasks and the stations' base.
    static void RegisterStationSceneComponents() {
        engine::RegisterEngineComponents();
        engine::ui::RegisterUiComponents();
        RegisterTaskComponents();
        RegisterTimeManagerComponent();
        RegisterPoiComponents();
    }

    // A launch of the game into a scene with the given stations, the hero standing away from them.
    // The managers are built in the same batch, so the profile's game start finds the clock and tasks.
    void Launch(const std::vector<StationSpec>& layouts, Area area = Area::Area3) {
        engine_.reset();
        engine_ = std::make_unique<engine::Engine>();
        stations_.clear();
        auto& scene = engine_->activeScene();
        scene.BeginBuild();
        engine::GameObject* game = scene.CreateObject("Game");
        time_ = game->AddComponent<TimeManager>();
        tasks_ = game->AddComponent<TaskManager>();
        manager_ = game->AddComponent<TavrinGameManager>();
        manager_->activeArea = area;
        profile_ = scene.CreateObject("PlayerProfile")->AddComponent<PlayerProfile>();

        heroObject_ = scene.CreateObject("Hero");
        heroObject_->transform().SetPosition(kAway);
        heroObject_->AddComponent<engine::SphereCollider>()->radius = 0.5f;
        // A second, larger shape on the hero (as a pickup magnet would be): it must not pay a second time.
        auto* magnet = heroObject_->AddComponent<engine::SphereCollider>();
        magnet->isTrigger = true;
        magnet->radius = 1.0f;
        heroBody_ = heroObject_->AddComponent<engine::Rigidbody>();
        heroBody_->isKinematic = true;
        heroBody_->useGravity = false;
        hero_ = heroObject_->AddComponent<TestHero>();
        hero_->rb = heroBody_;
        carrier_ = heroObject_->AddComponent<PlayerCarryMultiple>();
        hero_->playerCarryMultiple = carrier_;
        manager_->pcBase = hero_;

        for (const StationSpec& layout : layouts) stations_.push_back(BuildStation(scene, layout));
        scene.EndBuild();
    }

    // A new launch over the same store file (the process ended and started again).
    void Relaunch(const std::vector<StationSpec>& layouts, Area area = Area::Area3) {
        engine_.reset();
        OpenStore();
        Launch(layouts, area);
    }

    static Station BuildStation(engine::Scene& scene, const StationSpec& layout) {
        Station s;
        engine::GameObject* root = scene.CreateObject(layout.name);
        root->transform().SetPosition(layout.position);
        s.trigger = root->AddComponent<engine::BoxCollider>();
        s.trigger->isTrigger = true;
        s.trigger->size = {4, 2, 4};
        s.poi = root->AddComponent<PoiBase>();
        s.visuals = root->AddComponent<PoiVisuals>();

        engine::GameObject* canvasObject = scene.CreateObject("Canvas", root);
        s.canvas = canvasObject->AddComponent<PoiCanvas>();
        s.group = canvasObject->AddComponent<engine::ui::CanvasGroup>();
        s.topPart = scene.CreateObject("Top", canvasObject);
        s.icon = scene.CreateObject("Icon", s.topPart)->AddComponent<engine::ui::Image>();
        s.fill = scene.CreateObject("Fill", s.topPart)->AddComponent<engine::ui::Image>();
        s.fill->fillMethod = engine::ui::FillMethod::Radial360;
        s.fill->fillAmount = 0.7f;
        s.fill->color = {0.2f, 0.8f, 0.3f, 1.0f};
        s.name = scene.CreateObject("Name", s.topPart)->AddComponent<engine::ui::Text>();
        s.cooldownText = scene.CreateObject("Cooldown", s.topPart)->AddComponent<engine::ui::Text>();
        s.floorPart = scene.CreateObject("Floor", canvasObject);
        s.floorText = scene.CreateObject("Price", s.floorPart)->AddComponent<engine::ui::Text>();
        s.canvas->canvasGroup = s.group;
        s.canvas->poiImage = s.icon;
        s.canvas->fillingImage = s.fill;
        s.canvas->poiNameText = s.name;
        s.canvas->topPart = s.topPart;
        s.canvas->floorPart = s.floorPart;
        s.canvas->floorText = s.floorText;
        s.canvas->cooldownTimeText = s.cooldownText;

        s.unlockedFx = scene.CreateObject("UnlockedFx", root)->AddComponent<engine::ParticleSystem>();
        s.unlockedFx->playOnAwake = false;
        s.lockedFx = scene.CreateObject("LockedFx", root)->AddComponent<engine::ParticleSystem>();
        s.lockedFx->playOnAwake = false;
        s.visuals->isUnlockedParticleSystems = {s.unlockedFx};
        s.visuals->isLockedParticleSystems = {s.lockedFx};

        s.building = scene.CreateObject("Building", root);
        s.building->SetActive(false);
        s.roof = scene.CreateObject("Roof", s.building)->AddComponent<engine::MeshRenderer>();
        s.oldLook = scene.CreateObject("Ruins", root);

        PoiBase& poi = *s.poi;
        poi.uniquePoiId = layout.id;
        poi.poiType = layout.type;
        poi.poiDisplayName = layout.name + " name";
        poi.isUnlockableByCash = layout.cash;
        poi.isLocked = layout.locked;
        poi.depositToUnlock = layout.price;
        poi.unlockableBuilding = s.building;
        poi.objectToDisable = s.oldLook;
        poi.poiCanvas = s.canvas;
        poi.poiVisuals = s.visuals;
        poi.materialsToChangeToGrayscaleUnlock = {s.roof};
        poi.templateGameTaskForPoi.taskId = layout.id + "Task";
        poi.templateGameTaskForPoi.type = layout.taskType;
        poi.templateGameTaskForPoi.autoComplete = true;
        poi.templateGameTaskForPoi.timeToComplete = layout.taskTime;
        poi.templateGameTaskForPoi.callbackObjectOnCompletion = root;
        poi.templateGameTaskForPoi.callbackMethodOnCompletion = "OnCompleteTask";
        poi.cooldownGameTask.taskId = layout.id + "Cooldown";
        poi.cooldownGameTask.autoComplete = true;
        poi.cooldownGameTask.timeToComplete = layout.cooldownTime;
        poi.cooldownGameTask.callbackObjectOnCompletion = root;
        poi.cooldownGameTask.callbackMethodOnCompletion = "OnCooldownFinished";
        return s;
    }

    // Frames of exactly one physics step each.
    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) engine_->Frame(kStep);
    }
    void StepSeconds(float seconds) { Step(static_cast<int>(seconds / kStep + 0.5f)); }

    void MoveHeroTo(engine::Vector3 position) {
        heroBody_->MovePosition(position);
        Step();
    }
    void EnterStation(const Station& s) { MoveHeroTo(s.poi->transform().position()); }
    void Leave() { MoveHeroTo(kAway); }

    int32_t Cash() const { return profile_->InventoryValue("cash"); }
    // Sets the cash balance (whatever the profile started with).
    void SetCash(int32_t amount) {
        ASSERT_TRUE(profile_->AddToInventoryValue("cash", int64_t{amount} - Cash()));
    }
    int32_t StoredDeposit(const std::string& key) { return prefs_->GetInt(key, -1); }
    bool Listed(const TaskManager::TaskPtr& task) const {
        const auto& active = tasks_->gameTasks->active;
        return task && std::find(active.begin(), active.end(), task) != active.end();
    }

    TempDir dir_;
    std::unique_ptr<engine::Prefs> prefs_;
    std::unique_ptr<engine::Engine> engine_;
    engine::text::LogCapture log_;
    TimeManager* time_ = nullptr;
    TaskManager* tasks_ = nullptr;
    TavrinGameManager* manager_ = nullptr;
    PlayerProfile* profile_ = nullptr;
    engine::GameObject* heroObject_ = nullptr;
    engine::Rigidbody* heroBody_ = nullptr;
    TestHero* hero_ = nullptr;
    PlayerCarryMultiple* carrier_ = nullptr;
    std::vector<Station> stations_;
};

}  // namespace tavrin::test
