// Shared set-up of the experience and level-up tests: the game-scene base (real store, headless engine,
// relaunches) with an area scene holding the real hero, the real experience bar, level-up panel and
// house-ad templates, the real level table and the services object, whose analytics records are kept.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/text/random.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/core/tavrin_game_manager.h"
#include "game/progression/experience.h"
#include "game/progression/player_profile.h"
#include "game/services/services_manager.h"
#include "game/ui/xp_canvas.h"
#include "tests/game/support/game_scene_fixture.h"

namespace tavrin::test {

class LevelsTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        RecordAnalytics();
        engine::Random::SeedGlobal(11);
    }

    // The area scene: profile (its game start initialises the scene and spawns the hero), services,
    // the heads-up display with the experience bar, the level-up panel. `extra` adds objects (JSON, with
    // a trailing comma).
    static std::string SceneText(const std::string& extra = "") {
        return R"({ "name": "Levels", "objects": [
          { "name": "PlayerProfile", "components": [ { "type": "PlayerProfile" } ] },
          { "name": "GameManager", "components": [ { "type": "TavrinGameManager", "fields": {
              "playerTemplate": "Hero", "globalTimescale": 1 } } ] },
          { "name": "Ground", "position": [0, -0.5, 0], "components": [
              { "type": "BoxCollider", "fields": { "size": [60, 1, 60] } } ] },
          { "name": "ServicesManager", "components": [ { "type": "ServicesManager", "fields": {
              "rewardedUnits": [ { "placementName": "A", "adIdAndroid": "00000000000000a1" },
                                 { "placementName": "B", "adIdAndroid": "00000000000000b2" } ] } } ] },)" +
               extra + R"(
          { "template": "ui/LevelUpPanel", "name": "LevelUpPanel" },
          { "name": "Hud", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ],
            "children": [ { "template": "ui/XPCanvas", "name": "XPCanvas" } ] }
        ]})";
    }

    // A new launch on the same store, then the scene and a second of frames.
    void Launch(const std::string& text = SceneText()) { LaunchText("Levels", text, 1.0); }

    // A first launch on an emptied store (each case of a table starts as a new install).
    void LaunchFresh(const std::string& text = SceneText()) {
        engine_.reset();
        ASSERT_TRUE(prefs_->DeleteAll());
        events_.clear();
        Launch(text);
    }

    PlayerProfile& profile() { return *PlayerProfile::Instance(); }
    XPCanvas& xp() { return *XPCanvas::Instance(); }
    ServicesManager& services() { return *ServicesManager::Instance(); }
    int32_t Cash() { return profile().InventoryValue("cash"); }
    int32_t Gems() { return profile().InventoryValue("gems"); }
    float Scale() const { return engine_->time().scale; }
    static std::string Text(const engine::Ref<engine::ui::Text>& t) { return t.Get() ? t->text : "<none>"; }
    // The stored value of the level's reward entry, "" when there is none.
    std::string RewardValue(int32_t level) {
        for (const AttributeEntry& e : profile().player.attributes.values) {
            if (e && e->key == experience::LevelUpRewardKey(level)) return e->value;
        }
        return "";
    }
    // Brings the hero to `exp` experience through the profile (saved) and lets the level-up run.
    void GainExp(int32_t amount) {
        profile().AddExp(amount);
        RunReal(0.1);
    }
};

}  // namespace tavrin::test
