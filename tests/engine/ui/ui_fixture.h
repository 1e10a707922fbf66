// A headless engine with the UI and input systems installed, a known screen size, and helpers to build
// canvases and elements by hand.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/input/input_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_system.h"

namespace tavrin::test {

class UiFixture : public ::testing::Test {
  protected:
    // 1080 x 1920: one screen pixel per canvas unit, so expected rects read as written.
    void SetUp() override {
        engine::ui::Screen::SetSize(1080, 1920);
        ui = &engine::ui::UiSystem::Install(engine);
        input = engine::input::InputSystem::Find(engine);
    }
    void TearDown() override {
        engine::ui::Screen::SetSize(engine::ui::Screen::kDefaultWidth, engine::ui::Screen::kDefaultHeight);
    }

    engine::Scene& scene() { return engine.activeScene(); }

    engine::GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0,
                                   engine::GameObject* parent = nullptr) {
        engine::GameObject* o = scene().CreateObject(name, parent);
        o->AddComponent<engine::ui::RectTransform>();
        auto* canvas = o->AddComponent<engine::ui::Canvas>();
        canvas->sortingOrder = sortingOrder;
        return o;
    }

    // An element centred on `center` (canvas units from the parent's centre) of `size`, with an Image.
    engine::GameObject* MakeBox(const std::string& name, engine::GameObject* parent, engine::Vector2 center,
                                engine::Vector2 size, bool withImage = true) {
        engine::GameObject* o = scene().CreateObject(name, parent);
        auto* rt = o->AddComponent<engine::ui::RectTransform>();
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        if (withImage) o->AddComponent<engine::ui::Image>();
        return o;
    }

    // Screen point (bottom-left origin) of a canvas point given from the screen centre, at 1080 x 1920.
    static engine::Vector2 FromCenter(float x, float y) { return {540 + x, 960 + y}; }

    void Tap(engine::Vector2 p, int32_t id = 1) {
        input->FeedFingerDown(id, p.x, p.y);
        input->FeedFingerUp(id, p.x, p.y);
        engine.RunFrames(1);
    }

    engine::Engine engine;
    engine::ui::UiSystem* ui = nullptr;
    engine::input::InputSystem* input = nullptr;
};

}  // namespace tavrin::test
