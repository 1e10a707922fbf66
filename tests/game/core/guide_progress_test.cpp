// The guide's progress through real stations (the Station template) on a headless engine: the arrows
// point at the first station still locked, move on when it opens, and switch off once all are open,
// also when a restart brings the openings back from the store.
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/graphics/mesh_renderer.h"
#include "game/core/guiding_progress.h"
#include "game/core/guiding_system.h"
#include "game/poi/poi_base.h"
#include "tests/game/support/game_scene_fixture.h"

namespace tavrin::test {
namespace {

// Four cash stations in the game's order, a guide that starts at the first one and the progress that
// moves it on. The area is Area1, so deposits are stored under "DEPOSIT_<id>_Area1".
constexpr const char* kScene = R"({
  "name": "GuideProgressCheck",
  "objects": [
    { "name": "GameManager", "components": [ { "type": "TavrinGameManager", "fields": { "activeArea": 0 } } ] },
    { "name": "Stations", "children": [
      { "template": "Station", "name": "Armory", "position": [5, 0, 0],
        "overrides": [ { "type": "PoiBase", "fields": { "uniquePoiId": "Armory", "depositToUnlock": 50 } } ],
        "children": [ { "name": "Building", "active": false } ] },
      { "template": "Station", "name": "GoldMine", "position": [-5, 0, 0],
        "overrides": [ { "type": "PoiBase", "fields": { "uniquePoiId": "GoldMine", "depositToUnlock": 150 } } ],
        "children": [ { "name": "Building", "active": false } ] },
      { "template": "Station", "name": "SkullMarket", "position": [0, 0, 5],
        "overrides": [ { "type": "PoiBase", "fields": { "uniquePoiId": "SkullMarket", "depositToUnlock": 250 } } ],
        "children": [ { "name": "Building", "active": false } ] },
      { "template": "Station", "name": "Dock", "position": [0, 0, 15],
        "overrides": [ { "type": "PoiBase", "fields": { "uniquePoiId": "Dock", "depositToUnlock": 500 } } ],
        "children": [ { "name": "Building", "active": false } ] }
    ] },
    { "template": "Guide", "name": "Guide",
      "overrides": [ { "type": "GuidingSystem", "fields": { "actualTarget": "Stations/Armory" } } ],
      "components": [ { "type": "GuidingProgress", "fields": {
          "targets": ["Stations/Armory", "Stations/GoldMine", "Stations/SkullMarket", "Stations/Dock"] } } ] }
  ]
})";

const std::vector<std::string> kOrder = {"Armory", "GoldMine", "SkullMarket", "Dock"};
const std::vector<int> kPrices = {50, 150, 250, 500};

class GuideProgressTest : public GameSceneTest {
  protected:
    void Launch() {
        LaunchText("GuideProgressCheck", kScene, 0.5);
        engine::Scene& scene = engine_->activeScene();
        guide_ = scene.Find("Guide");
        ASSERT_NE(guide_, nullptr);
        system_ = guide_->GetComponent<GuidingSystem>();
        ASSERT_NE(system_, nullptr);
        ASSERT_NE(guide_->GetComponent<GuidingProgress>(), nullptr);
        stations_.clear();
        for (const std::string& name : kOrder) {
            engine::GameObject* station = scene.Find("Stations/" + name);
            ASSERT_NE(station, nullptr) << name;
            stations_.push_back(station->GetComponent<PoiBase>());
            ASSERT_NE(stations_.back(), nullptr) << name;
        }
    }

    std::string TargetName() const {
        engine::GameObject* target = system_->actualTarget.Get();
        return target ? target->name() : std::string("<none>");
    }

    // True when every arrow mesh of the guide is drawn (false: every one is hidden).
    bool ArrowsShown(bool shown) const {
        std::vector<engine::MeshRenderer*> meshes;
        guide_->GetComponentsInChildren(meshes, true);
        if (meshes.empty()) return false;
        for (engine::MeshRenderer* mesh : meshes)
            if (mesh->enabled() != shown) return false;
        return true;
    }

    engine::GameObject* guide_ = nullptr;
    GuidingSystem* system_ = nullptr;
    std::vector<PoiBase*> stations_;
};

TEST_F(GuideProgressTest, OpeningTheNextStationMovesTheArrowOnAndTheLastSwitchesItOff) {
    Launch();
    EXPECT_EQ(TargetName(), "Armory");
    EXPECT_TRUE(system_->isSystemActive);
    EXPECT_TRUE(ArrowsShown(true));

    // A station opened out of order does not move the arrow past a locked one.
    stations_[2]->UnlockPoi(false);
    RunReal(0.1);
    EXPECT_EQ(TargetName(), "Armory");

    stations_[0]->UnlockPoi(false);
    RunReal(0.1);
    EXPECT_EQ(TargetName(), "GoldMine");
    // The target trigger follows the arrow to the gold mine.
    engine::GameObject* trigger = guide_->FindChild("Trigger");
    ASSERT_NE(trigger, nullptr);
    EXPECT_NEAR(trigger->transform().position().x, -5.0f, 1e-3f);
    EXPECT_NEAR(trigger->transform().position().z, 0.0f, 1e-3f);

    // The skull market is already open: the next locked one is the dock.
    stations_[1]->UnlockPoi(false);
    RunReal(0.1);
    EXPECT_EQ(TargetName(), "Dock");
    EXPECT_TRUE(system_->isSystemActive);

    stations_[3]->UnlockPoi(false);
    RunReal(0.1);
    EXPECT_FALSE(system_->isSystemActive);
    EXPECT_TRUE(ArrowsShown(false));
    // It stays off (and nothing relights it) while the game goes on.
    RunReal(1.5);
    EXPECT_FALSE(system_->isSystemActive);
    EXPECT_TRUE(ArrowsShown(false));
    EXPECT_FALSE(log_.Contains("error"));
}

TEST_F(GuideProgressTest, ARestartWithStoredOpeningsStartsAtTheFirstStationStillLocked) {
    // How many of the stations, in order, are paid in full in the store -> the arrow's first target.
    struct Case {
        int paid;
        const char* target;  // nullptr: all open, the guide is off
    };
    const Case cases[] = {{0, "Armory"}, {1, "GoldMine"}, {3, "Dock"}, {4, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE("paid " + std::to_string(c.paid));
        OpenStore();
        for (size_t i = 0; i < kOrder.size(); ++i) {
            const int deposit = static_cast<int>(i) < c.paid ? kPrices[i] : 0;
            ASSERT_TRUE(prefs_->SetInt("DEPOSIT_" + kOrder[i] + "_Area1", deposit));
        }
        Launch();
        for (int i = 0; i < c.paid; ++i) EXPECT_TRUE(stations_[static_cast<size_t>(i)]->wasUnlockedAtStart);
        if (c.target) {
            EXPECT_EQ(TargetName(), c.target);
            EXPECT_TRUE(system_->isSystemActive);
            EXPECT_TRUE(ArrowsShown(true));
        } else {
            EXPECT_FALSE(system_->isSystemActive);
            EXPECT_TRUE(ArrowsShown(false));
        }
    }
    // A part payment is no opening: with the armory one coin short the arrow stays on it.
    OpenStore();
    ASSERT_TRUE(prefs_->SetInt("DEPOSIT_Armory_Area1", kPrices[0] - 1));
    Launch();
    EXPECT_TRUE(stations_[0]->isLocked);
    EXPECT_EQ(TargetName(), "Armory");
    EXPECT_FALSE(log_.Contains("error"));
}

}  // namespace
}  // namespace tavrin::test
