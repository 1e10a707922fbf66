/*
 * Creates a non-resizable window of the launch's size and then its renderer, stopping at the first
 * failure; if the renderer fails, the window already created stays owned by the caller's
 * FixedWindow.
 */
#include "app/fixed_window.h"

#ifdef TAVRIN_HAS_WINDOW
#include <cstdio>

namespace tavrin {

bool OpenFixedWindow(const LaunchOptions& options, const std::string& title, FixedWindow& out) {
    engine::WindowConfig config;
    config.title = title;
    config.width = options.width;
    config.height = options.height;
    config.resizable = false;
    std::string error;
    out.window = engine::Window::Create(config, error);
    if (!out.window) {
        std::fprintf(stderr, "tavrin: %s\n", error.c_str());
        return false;
    }
    if (!out.renderer.Init(error)) {
        std::fprintf(stderr, "tavrin: renderer: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace tavrin
#endif
