// The shipped demo scene loaded headless with the user interface and input installed, at the default
// portrait screen, with helpers to find its parts and to play input through the real input path.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/graphics/camera.h"
#include "engine/input/input_system.h"
#include "engine/scene/demo_components.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_system.h"
#include "tests/support/test_support.h"

namespace demo_test {

class DemoScene : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::RegisterEngineComponents();
        engine::ui::RegisterUiComponents();
        engine::ui::Screen::SetSize(engine::ui::Screen::kDefaultWidth, engine::ui::Screen::kDefaultHeight);
        engine.SetSceneLoader(
            std::make_shared<engine::JsonSceneLoader>(tavrin::test::SourceDir() / "assets"));
        engine::ui::UiSystem::Install(engine);
        input = engine::input::InputSystem::Find(engine);
        std::string error;
        ASSERT_TRUE(engine.LoadSceneNow("EngineDemo", &error)) << error;
        camera = engine::Camera::Main(engine);
        ASSERT_NE(camera, nullptr);
        camera->SetTargetSize(engine::ui::Screen::kDefaultWidth, engine::ui::Screen::kDefaultHeight);
        engine.RunFrames(1);
    }

    engine::GameObject& Find(const std::string& path) {
        engine::GameObject* o = engine.activeScene().Find(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    template <class T>
    T& Get(const std::string& path) {
        T* c = Find(path).GetComponent<T>();
        EXPECT_NE(c, nullptr) << path;
        if (!c) throw std::runtime_error("no component on " + path);
        return *c;
    }
    // The screen point (bottom-left origin) where a world point is seen.
    engine::Vector2 ScreenPointOf(engine::Vector3 world) const {
        const engine::Vector3 p = camera->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
    // Runs frames until `done` holds or `seconds` passed; returns whether it held.
    template <class Fn>
    bool RunUntil(Fn&& done, double seconds) {
        const int frames = static_cast<int>(seconds * 60.0);
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            engine.RunFrames(1);
        }
        return done();
    }

    engine::Engine engine;
    engine::input::InputSystem* input = nullptr;
    engine::Camera* camera = nullptr;
};

}  // namespace demo_test
