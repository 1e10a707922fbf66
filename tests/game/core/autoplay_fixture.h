// The first island as the game starts it (every component, the user interface, physics, navigation, a
// real store in a temp folder, the seeded game generator), stepped headless with the automatic player
// feeding the input before each frame.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/text/log.h"
#include "engine/text/random.h"
#include "engine/text/resources.h"
#include "engine/ui/ui_system.h"
#include "game/characters/npc_area.h"
#include "game/core/autoplay.h"
#include "game/progression/player_profile.h"
#include "game/services/services_manager.h"
#include "tests/game/support/all_components.h"
#include "tests/support/fixture_support.h"
#include "tests/support/test_support.h"

namespace tavrin::test {

class AutoplayIslandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterEveryComponent();
        ServicesManager::SetRewardedVideoProvider({});
        previousRoot_ = engine::text::Resources::Root();
        engine::text::Resources::SetRoot(SourceDir() / "assets");
        OpenStoreIn(prefs_, store_.Path());
    }
    void TearDown() override {
        engine_.reset();
        CloseStore(prefs_);
        ServicesManager::SetRewardedVideoProvider({});
        engine::text::Resources::SetRoot(previousRoot_);
    }

    // Starts the island as a launch of the game does, and lets it settle for half a second.
    void Launch(uint64_t seed = 1) {
        engine_.reset();
        engine::Random::SeedGlobal(seed);
        NpcArea::ClearBossShipCooldowns();
        engine_ = std::make_unique<engine::Engine>();
        engine_->SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(SourceDir() / "assets"));
        engine::ui::UiSystem::Install(*engine_);
        engine::PhysicsWorld::Of(*engine_);
        engine::NavMeshSystem::Of(*engine_);
        std::string error;
        ASSERT_TRUE(engine_->LoadSceneNow("HcGame_LVL1", &error)) << error;
        engine_->RunFor(0.5);
    }

    // A stored profile with this much cash (the rest as a new install has it).
    void StoreCash(int cash) {
        prefs_->SetString(
            "playerProfile",
            "{\"playerLevel\":1,\"playerExp\":0,\"inventory\":{\"items\":[{\"key\":\"cash\",\"value\":\"" +
                std::to_string(cash) +
                "\",\"name\":null}]},\"attributes\":{\"values\":[]},\"allies\":{\"allies\":[]},"
                "\"gameSettings\":{\"isHapticOn\":true,\"isMusicOn\":true,\"isSFX\":true}}");
    }

    // The island's own loot out of the way (as the scenario scripts do), so only what a test lays counts.
    void HideIslandLoot() {
        if (engine::GameObject* loot = engine_->activeScene().Find("Loot")) loot->SetActive(false);
    }

    // `seconds` of frames, the bot before each one.
    void Play(AutoplayBot& bot, double seconds) {
        const auto frames = static_cast<int64_t>(seconds * 60.0 + 0.5);
        for (int64_t i = 0; i < frames; ++i) {
            bot.BeforeFrame(*engine_);
            engine_->RunFrames(1);
        }
    }

    // Plays until `done` holds or `seconds` have passed; true when it held.
    template <class Done>
    bool PlayUntil(AutoplayBot& bot, double seconds, Done done) {
        const auto frames = static_cast<int64_t>(seconds * 60.0 + 0.5);
        for (int64_t i = 0; i < frames; ++i) {
            if (done()) return true;
            bot.BeforeFrame(*engine_);
            engine_->RunFrames(1);
        }
        return done();
    }

    PlayerProfile* Profile() { return engine_->persistentScene().FindObjectOfType<PlayerProfile>(); }

    TempDir store_;
    std::unique_ptr<engine::Prefs> prefs_;
    std::unique_ptr<engine::Engine> engine_;
    engine::text::LogCapture log_;
    std::filesystem::path previousRoot_;
};

}  // namespace tavrin::test
