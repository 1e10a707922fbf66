// The windowed main loop: SDL events to the input sink, engine frames, rendering, swaps, frame cap,
// and the screenshot mode that renders a number of simulated seconds to a PNG and quits.
#pragma once

#include <functional>
#include <string>

namespace engine {

class Engine;
class PlatformInputSink;
namespace ui {
struct UiDrawList;
struct UiAtlasImage;
}  // namespace ui

struct WindowOptions {
    std::string title = "Game";
    int width = 540;
    int height = 960;
    bool vsync = true;
    int maxFps = 60;      // <= 0: no cap beyond vsync
    bool hidden = false;  // no visible window (screenshots in scripts)
    // With a screenshot path: simulate `seconds` at a fixed 1/60 s per frame, write the last frame as a
    // PNG and return. Without one: quit after `seconds` of real time; < 0 runs until the window closes.
    std::string screenshotPath;
    double seconds = -1;
    PlatformInputSink* input = nullptr;
    // The user interface to draw over the scene, laid out for the drawable size it is given; may return null.
    std::function<const ui::UiDrawList*(int width, int height)> uiDrawList;
    // The glyph atlas the draw list's FontAtlas commands sample; may return null.
    std::function<const ui::UiAtlasImage*()> uiAtlas;
    // The debug overlay (frame timing, time scale, scene tree), shown and hidden with F1.
    bool debugOverlay = true;
    bool debugOverlayVisible = false;  // shown from the first frame (screenshots of it)
};

// Runs until the engine is asked to quit, the window closes or the time is up. Returns 0, or 1 with a
// reason in `error` (no display, no GL context, shader or file errors); prints nothing itself.
int RunWindowLoop(Engine& engine, const WindowOptions& options, std::string* error = nullptr);

}  // namespace engine
