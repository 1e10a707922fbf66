// Shared set-up of the quest tests: a real store in a temp folder, a headless engine, and an area scene
// read from JSON text with the real quest window and button templates, the real catalogue and level
// table. A relaunch builds a new engine over the same store, as a restart of the app does.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/demo_components.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/text/log.h"
#include "engine/text/random.h"
#include "engine/text/resources.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_components.h"
#include "game/core/registration.h"
#include "game/core/tavrin_game_manager.h"
#include "game/persistence/data_manager.h"
#include "game/progression/mission_manager.h"
#include "game/progression/player_profile.h"
#include "game/services/services_manager.h"
#include "game/ui/quest_window.h"
#include "tests/support/test_support.h"

namespace tavrin::test {

class QuestsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::RegisterEngineComponents();
        engine::ui::RegisterUiComponents();
        RegisterGameComponents();
        ServicesManager::SetRewardedVideoProvider({});
        MissionManager::AreaProgress() = {};
        previousRoot_ = engine::text::Resources::Root();
        engine::text::Resources::SetRoot(SourceDir() / "assets");
        engine::Random::SeedGlobal(7);
        OpenStore();
    }
    void TearDown() override {
        engine_.reset();
        engine::Prefs::SetCurrent(nullptr);
        prefs_.reset();
        ServicesManager::SetRewardedVideoProvider({});
        MissionManager::AreaProgress() = {};
        engine::text::Resources::SetRoot(previousRoot_);
    }

    void OpenStore() {
        engine::Prefs::SetCurrent(nullptr);
        prefs_.reset();
        std::string error;
        prefs_ = engine::Prefs::Open(store_.Path(), &error);
        ASSERT_TRUE(prefs_) << error;
        engine::Prefs::SetCurrent(prefs_.get());
    }

    // The area scene: profile (its game start initialises the scene), game manager without a hero, the
    // mission manager on `catalogue`, the quest window and the heads-up quest button; `extra` adds
    // objects (JSON, with a trailing comma).
    static std::string SceneText(const std::string& catalogue = "QuestCatalogue",
                                 const std::string& extra = "") {
        return R"({ "name": "Quests", "objects": [
          { "name": "PlayerProfile", "components": [ { "type": "PlayerProfile" } ] },
          { "name": "GameManager", "components": [ { "type": "TavrinGameManager", "fields": { "globalTimescale": 1 } } ] },)" +
               extra + R"(
          { "name": "MissionManager", "components": [ { "type": "MissionManager", "fields": {
              "questCsvFileName": ")" +
               catalogue +
               R"(", "qw": "QuestWindow:QuestWindow", "questButton": "Hud/QuestButton:QuestButton" } } ] },
          { "template": "ui/QuestWindow", "name": "QuestWindow" },
          { "name": "Hud", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ],
            "children": [ { "template": "ui/QuestButton", "name": "QuestButton" } ] }
        ]})";
    }

    // A new launch on the same store, then the scene and a few frames (the first refill or the load).
    void Launch(const std::string& text = SceneText()) {
        engine_.reset();
        OpenStore();
        engine_ = std::make_unique<engine::Engine>();
        engine::JsonSceneLoader loader(SourceDir() / "assets");
        std::string error;
        auto prepared = loader.PrepareText("Quests", text, error);
        ASSERT_TRUE(prepared) << error;
        engine::Scene& scene = engine_->activeScene();
        scene.BeginBuild();
        ASSERT_TRUE(loader.Build(scene, prepared, error)) << error;
        scene.EndBuild();
        RunReal(1.0);
    }

    void RunReal(double seconds) { engine_->RunFor(seconds); }

    MissionManager& missions() { return *MissionManager::Instance(); }
    QuestWindow& window() { return *engine_->activeScene().Find("QuestWindow")->GetComponent<QuestWindow>(); }
    QuestItemView& slot(size_t i) { return *window().questPanels.at(i).Get(); }
    QuestButton& button() {
        return *engine_->activeScene().Find("Hud/QuestButton")->GetComponent<QuestButton>();
    }
    engine::ui::Button& claimButton(size_t i) { return *slot(i).claimRegular.Get(); }
    engine::ui::Button& claim2xButton(size_t i) { return *slot(i).claim2x.Get(); }
    PlayerProfile& profile() { return *PlayerProfile::Instance(); }
    int32_t Cash() { return profile().InventoryValue("cash"); }
    double QuestsClaimed() { return profile().StatisticValue("stat_questCompleted"); }

    std::vector<GameQuestData> Stored() {
        auto stored = DataManager::LoadData<std::vector<GameQuestData>>("missionData");
        EXPECT_TRUE(stored.ok());
        return stored.value;
    }
    void Store(const std::vector<GameQuestData>& quests) {
        ASSERT_TRUE(DataManager::SaveData(quests, "missionData"));
    }

    static GameQuestData Quest(std::string id, QuestType type, int32_t progress, int32_t target,
                               float reward = 40, QuestRewardType rewardType = QuestRewardType::Cash) {
        GameQuestData q;
        q.Id = std::move(id);
        q.Desc = "Quest " + q.Id;
        q.Type = type;
        q.Progress = progress;
        q.Target = target;
        q.isCompleted = progress >= target;
        q.rewardValue = reward;
        q.rewardType = rewardType;
        q.ReqLevel = 1;
        return q;
    }

    static std::set<QuestType> Types(const std::vector<GameQuestData>& quests) {
        std::set<QuestType> types;
        for (const auto& q : quests) types.insert(q.Type);
        return types;
    }

    void WriteTable(const std::string& name, const std::string& text) {
        const auto dir = tables_.Path() / "tables";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / (name + ".csv")) << text;
        // The level table comes along, so the profile starts as usual.
        std::filesystem::copy_file(SourceDir() / "assets" / "tables" / "PlayerLevelData.csv",
                                   dir / "PlayerLevelData.csv",
                                   std::filesystem::copy_options::overwrite_existing);
        engine::text::Resources::SetRoot(tables_.Path());
    }

    TempDir store_;
    TempDir tables_;
    std::filesystem::path previousRoot_;
    std::unique_ptr<engine::Prefs> prefs_;
    std::unique_ptr<engine::Engine> engine_;
    engine::text::LogCapture log_;
};

}  // namespace tavrin::test
