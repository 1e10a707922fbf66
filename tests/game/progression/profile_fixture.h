// Shared set-up of the profile tests: a real store in a temp folder, a headless engine, scenes built by
// hand and loaded through a real scene change.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/text/log.h"
#include "game/progression/player_profile.h"
#include "tests/support/fixture_support.h"
#include "tests/support/test_support.h"

namespace tavrin::test {

// Scenes by name, each built by a function (the engine's scene change runs it inside a build batch).
class FunctionSceneLoader final : public engine::SceneLoader {
  public:
    std::map<std::string, std::function<void(engine::Scene&)>> scenes;

    bool Exists(const std::string& name) const override { return scenes.count(name) > 0; }
    std::shared_ptr<const void> Prepare(const std::string& name, std::string& error) override {
        if (!Exists(name)) {
            error = "no scene " + name;
            return nullptr;
        }
        return std::make_shared<const std::string>(name);
    }
    bool Build(engine::Scene& scene, const std::shared_ptr<const void>& prepared, std::string&) override {
        scenes.at (*static_cast<const std::string*>(prepared.get()))(scene);
        return true;
    }
};

class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerProfile::Hooks() = {};
        OpenStore();
        engine_ = std::make_unique<engine::Engine>();
        loader_ = std::make_shared<FunctionSceneLoader>();
        engine_->SetSceneLoader(loader_);
    }
    void TearDown() override {
        engine_.reset();
        CloseStore(prefs_);
        PlayerProfile::Hooks() = {};
    }

    // (Re)opens the store in the temp folder, as a new launch would.
    void OpenStore() { OpenStoreIn(prefs_, dir_.Path()); }

    // A new launch: a fresh engine over the same store file.
    void Relaunch() {
        engine_.reset();
        OpenStore();
        engine_ = std::make_unique<engine::Engine>();
        loader_ = std::make_shared<FunctionSceneLoader>();
        engine_->SetSceneLoader(loader_);
    }

    // Creates a profile object in the active scene; `setup` sets its scene data before Awake runs.
    PlayerProfile* AddProfile(const std::function<void(PlayerProfile&)>& setup = {}) {
        return AddProfileTo(engine_->activeScene(), setup);
    }
    static PlayerProfile* AddProfileTo(engine::Scene& scene,
                                       const std::function<void(PlayerProfile&)>& setup = {}) {
        scene.BeginBuild();
        auto* object = scene.CreateObject("PlayerProfile");
        auto* profile = object->AddComponent<PlayerProfile>();
        if (setup) setup(*profile);
        scene.EndBuild();
        return profile;
    }

    std::string Stored() { return prefs_->GetString("playerProfile"); }

    TempDir dir_;
    std::unique_ptr<engine::Prefs> prefs_;
    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<FunctionSceneLoader> loader_;
    engine::text::LogCapture log_;
};

}  // namespace tavrin::test
