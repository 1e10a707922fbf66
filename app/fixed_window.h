// A window of the launch's size that keeps that size (screen points of scripts and recordings assume it),
// with its renderer: shared by the scenario and replay runs in the window.
#pragma once

#ifdef TAVRIN_HAS_WINDOW
#include <memory>
#include <string>

#include "app/launch_options.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"

namespace tavrin {

struct FixedWindow {
    std::unique_ptr<engine::Window> window;
    engine::Renderer renderer;
};

// Opens the window and its renderer; on failure prints why and returns false.
bool OpenFixedWindow(const LaunchOptions& options, const std::string& title, FixedWindow& out);

}  // namespace tavrin
#endif
