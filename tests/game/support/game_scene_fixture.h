// The base of the fixtures that run the game's real components and templates on a headless engine: every
// component registered, the resources read from the repository's assets, a real store in a temp folder,
// no rewarded-video provider, and launches that read an area scene from JSON text. A launch builds a new
// engine over the same store, as a restart of the app does.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/text/log.h"
#include "engine/text/resources.h"
#include "game/services/services_manager.h"
#include "tests/game/support/all_components.h"
#include "tests/support/fixture_support.h"
#include "tests/support/test_support.h"

namespace tavrin::test {

class GameSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterEveryComponent();
        ServicesManager::SetRewardedVideoProvider({});
        previousRoot_ = engine::text::Resources::Root();
        engine::text::Resources::SetRoot(SourceDir() / "assets");
        OpenStore();
    }
    void TearDown() override {
        engine_.reset();
        CloseStore(prefs_);
        ServicesManager::SetRewardedVideoProvider({});
        ServicesManager::SetAnalyticsListener({});
        engine::text::Resources::SetRoot(previousRoot_);
    }

    void OpenStore() { OpenStoreIn(prefs_, store_.Path()); }

    // From now on each analytics record the services send is kept (as described) in `events_`.
    void RecordAnalytics() {
        ServicesManager::SetAnalyticsListener(
            [this](const AnalyticsEvent& e) { events_.push_back(e.Describe()); });
    }
    // The kept analytics records that start with `describedPrefix`.
    int Count(const std::string& describedPrefix) const {
        int n = 0;
        for (const std::string& e : events_) n += e.rfind(describedPrefix, 0) == 0 ? 1 : 0;
        return n;
    }

    // A new launch on the same store: a fresh engine, the scene `label` read from `text` (templates from
    // the repository's assets), then `seconds` of frames.
    void LaunchText(const std::string& label, const std::string& text, double seconds) {
        engine_.reset();
        OpenStore();
        engine_ = std::make_unique<engine::Engine>();
        engine::JsonSceneLoader loader(SourceDir() / "assets");
        ASSERT_TRUE(BuildSceneText(engine_->activeScene(), loader, label, text));
        RunReal(seconds);
    }

    void RunReal(double seconds) { engine_->RunFor(seconds); }

    TempDir store_;
    std::unique_ptr<engine::Prefs> prefs_;
    std::unique_ptr<engine::Engine> engine_;
    engine::text::LogCapture log_;
    std::filesystem::path previousRoot_;
    std::vector<std::string> events_;
};

}  // namespace tavrin::test
