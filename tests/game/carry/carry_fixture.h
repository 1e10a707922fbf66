// Shared set-up of the carrying and effects tests: a real store in a temp folder, a headless engine whose
// templates come from a temp assets folder, the scene's profile and effects manager, and a player built
// in code (a minimal controller on a kinematic body with a collider, carrying the carrier).
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/audio_clips.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/text/log.h"
#include "engine/text/random.h"
#include "game/carry/carryable_type.h"
#include "game/carry/pickup_base.h"
#include "game/carry/player_carry_multiple.h"
#include "game/fx/fx_manager.h"
#include "game/player/player_controller_base.h"
#include "game/progression/player_profile.h"
#include "tests/game/support/all_components.h"
#include "tests/support/fixture_support.h"
#include "tests/support/test_support.h"

namespace tavrin::test {

// The smallest player controller: the real base, nothing added.
class TestController : public PlayerControllerBase {
    ENGINE_COMPONENT(TestController)
};

class CarryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterEveryComponent();
        PlayerProfile::Hooks() = {};
        PickupBase::Hooks() = {};
        engine::Random::SeedGlobal(7);
        // Short clips of known length, so sounds end quickly and nothing is synthesised.
        for (auto [name, seconds] :
             {std::pair{"test_badge", 0.1}, std::pair{"test_spend", 0.2}, std::pair{"test_music", 1.0}}) {
            engine::AudioClip clip;
            clip.name = name;
            clip.sampleRate = 8000;
            clip.samples.assign(static_cast<size_t>(seconds * 8000), 0.1f);
            engine::AudioClips::Add(std::move(clip));
        }
        std::filesystem::create_directories(assets_.Path() / "templates");
        std::filesystem::create_directories(assets_.Path() / "scenes");
        WriteTemplate("Glow", R"({ "name": "Glow", "components": [ { "type": "ParticleSystem" } ] })");
        WriteTemplate(
            "Confetti",
            R"({ "name": "Confetti", "components": [ { "type": "ParticleSystem", "fields": { "preset": "Confetti" } } ] })");
        WriteTemplate("Coin", R"({ "name": "Coin", "components": [
            { "type": "CashPickup", "fields": { "amountToGive": 10 } },
            { "type": "SphereCollider", "fields": { "isTrigger": true, "radius": 0.5 } } ] })");
        WriteTemplate("StackCoin", R"({ "name": "StackCoin", "components": [ { "type": "CashPickup" } ] })");
        OpenStoreIn(prefs_, store_.Path());
        engine_ = std::make_unique<engine::Engine>();
        engine_->SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(assets_.Path()));
        profile_ = AddProfile();
    }
    void TearDown() override {
        engine_.reset();
        CloseStore(prefs_);
        PlayerProfile::Hooks() = {};
        PickupBase::Hooks() = {};
    }

    void WriteTemplate(const std::string& name, const std::string& json) {
        std::ofstream(assets_.Path() / "templates" / (name + ".json")) << json;
    }

    engine::Scene& scene() { return engine_->activeScene(); }

    PlayerProfile* AddProfile() {
        scene().BeginBuild();
        auto* profile = scene().CreateObject("PlayerProfile")->AddComponent<PlayerProfile>();
        scene().EndBuild();
        return profile;
    }

    FXManager* AddFx() {
        auto* fx = scene().CreateObject("FXManager")->AddComponent<FXManager>();
        fx->badgePickupSound = "test_badge";
        fx->spendCashSound = "test_spend";
        fx->lootGlow = "Glow";
        fx->lootGlowGreen = "Glow";
        fx->confettiBlast = "Confetti";
        fx->levelMusic = "test_music";
        return fx;
    }

    // The player: a controller with a kinematic body and a sphere collider, and its carrier, capped at
    // `cashCap` cash and `skullCap` skulls.
    TestController* AddPlayer(engine::Vector3 at, int32_t cashCap = 1000, int32_t skullCap = 100) {
        scene().BeginBuild();
        engine::GameObject* object = scene().CreateObject("Player");
        object->transform().SetPosition(at);
        auto* body = object->AddComponent<engine::Rigidbody>();
        body->isKinematic = true;
        body->useGravity = false;
        object->AddComponent<engine::SphereCollider>()->radius = 0.5f;
        auto* carrier = object->AddComponent<PlayerCarryMultiple>();
        carrier->carryingSettings = {{CarryableType::Cash, cashCap, {}, "", {}, {}},
                                     {CarryableType::Skulls, skullCap, {}, "", {}, {}},
                                     {CarryableType::Gems, 100000, {}, "", {}, {}}};
        auto* controller = object->AddComponent<TestController>();
        controller->playerCarryMultiple = carrier;
        controller->rb = body;
        scene().EndBuild();
        return controller;
    }

    PlayerCarryMultiple* Carrier(TestController* pc) {
        return pc->playerCarryMultiple.As<PlayerCarryMultiple>().Get();
    }

    int32_t Balance(std::string_view key) const { return profile_->InventoryValue(key); }
    // The balance as the store holds it now (what a relaunch would read).
    int32_t StoredBalance(std::string_view key) {
        auto loaded = profile_->LoadPlayerData();
        if (!loaded.ok()) return -999999;
        for (const auto& entry : loaded.value.inventory.items)
            if (entry && entry->key == key) return std::stoi(entry->value);
        return 0;
    }
    void SetBalance(std::string_view key, int64_t value) {
        profile_->AddToInventoryValue(key, value - profile_->InventoryValue(key));
    }

    void Run(double seconds) { engine_->RunFor(seconds); }

    TempDir store_;
    TempDir assets_;
    std::unique_ptr<engine::Prefs> prefs_;
    std::unique_ptr<engine::Engine> engine_;
    PlayerProfile* profile_ = nullptr;
    engine::text::LogCapture log_;
};

}  // namespace tavrin::test
