// Shared set-up of the clock and task tests: a real store in a temp folder, a headless engine whose
// stepped clock starts at a fixed date, and stand-ins for the parts that are built elsewhere (the game
// manager's active area).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/text/log.h"
#include "game/core/active_area.h"
#include "game/core/time_manager.h"
#include "game/poi/task_manager.h"
#include "tests/support/fixture_support.h"
#include "tests/support/test_support.h"

namespace tavrin::test {

// Stands in for the game manager: only the active area is read.
class AreaStub : public engine::Component, public ActiveAreaSource {
    ENGINE_COMPONENT(AreaStub)
  public:
    Area area = Area::Area1;
    Area ActiveArea() const override { return area; }
};

// 2026-03-01T12:00:00Z
inline const std::chrono::system_clock::time_point kStartDate{std::chrono::seconds{1772366400}};
inline constexpr int64_t kStartEpoch = 1772366400;

class ClockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OpenStore();
        NewEngine(kStartDate);
    }
    void TearDown() override {
        engine_.reset();
        CloseStore(prefs_);
    }

    void OpenStore() { OpenStoreIn(prefs_, dir_.Path()); }
    void NewEngine(std::chrono::system_clock::time_point date) {
        engine_.reset();
        engine_ = std::make_unique<engine::Engine>();
        engine_->steppedClock().SetUtc(date);
    }
    // The game closed (its scene torn down) and launched again at `date` over the same store file.
    void Relaunch(std::chrono::system_clock::time_point date) {
        engine_.reset();
        OpenStore();
        NewEngine(date);
    }

    struct Managers {
        engine::GameObject* object = nullptr;
        TimeManager* time = nullptr;
        TaskManager* tasks = nullptr;
        AreaStub* area = nullptr;
    };
    // One object with the clock and the task registry (and the area stand-in when asked).
    Managers AddManagers(bool withArea = false, Area area = Area::Area1) {
        auto& scene = engine_->activeScene();
        scene.BeginBuild();
        Managers m;
        m.object = scene.CreateObject("Managers");
        m.time = m.object->AddComponent<TimeManager>();
        m.tasks = m.object->AddComponent<TaskManager>();
        if (withArea) {
            m.area = m.object->AddComponent<AreaStub>();
            m.area->area = area;
        }
        scene.EndBuild();
        return m;
    }

    std::chrono::system_clock::time_point Now() const { return engine_->clock().UtcNow(); }

    TempDir dir_;
    std::unique_ptr<engine::Prefs> prefs_;
    std::unique_ptr<engine::Engine> engine_;
    engine::text::LogCapture log_;
};

}  // namespace tavrin::test
