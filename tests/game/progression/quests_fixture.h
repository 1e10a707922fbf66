// Shared set-up of the quest tests: the game-scene base (real store, headless engine, relaunches) with an
// area scene holding the real quest window and button templates, the real catalogue and level table.
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/text/random.h"
#include "engine/text/resources.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/core/tavrin_game_manager.h"
#include "game/persistence/data_manager.h"
#include "game/progression/mission_manager.h"
#include "game/progression/player_profile.h"
#include "game/ui/quest_window.h"
#include "tests/game/support/game_scene_fixture.h"

namespace tavrin::test {

class QuestsTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        MissionManager::AreaProgress() = {};
        engine::Random::SeedGlobal(7);
    }
    void TearDown() override {
        GameSceneTest::TearDown();
        MissionManager::AreaProgress() = {};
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
    void Launch(const std::string& text = SceneText()) { LaunchText("Quests", text, 1.0); }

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

    TempDir tables_;
};

}  // namespace tavrin::test
