// The windowed main loop.
#include "engine/platform/window_loop.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/platform/debug_overlay.h"
#include "engine/platform/platform_input.h"
#include "engine/platform/window.h"
#include "engine/render/render_target.h"
#include "engine/render/renderer.h"
#include "engine/ui/draw_list.h"

namespace engine {
namespace {

// Draws the frame in the engine's render phase (after LateUpdate, before end-of-frame callbacks).
class WindowRenderSystem final : public EngineSystem {
  public:
    // Set by RunWindowLoop for the length of one run and null outside it, since the engine can
    // hold this system longer than the loop's locals live.
    std::function<void(Engine&)> draw;
    void Render(Engine& engine) override {
        if (draw) draw(engine);
    }
};

// Works in two stages: quit, window and app state events act on the engine even when there is no
// sink, then pointer and key events go to the sink if there is one.
void ForwardEvent(const SDL_Event& event, const Window& window, PlatformInputSink* input, Engine& engine) {
    int dw = 0, dh = 0, ww = 0, wh = 0;
    window.DrawableSize(dw, dh);
    window.WindowSize(ww, wh);
    // Mouse positions come in window units and the sink wants drawable pixels. With a 540 wide
    // window and a 1080 wide drawable sx is 2, so x = 100 is passed on as 200. A zero window size
    // falls back to 1 instead of dividing by zero.
    const float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
    switch (event.type) {
        case SDL_QUIT:
            engine.RequestQuit();
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && input) input->Resized(dw, dh);
            // A minimised window is the desktop's "in the background".
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) engine.SetApplicationPaused(true);
            if (event.window.event == SDL_WINDOWEVENT_RESTORED) engine.SetApplicationPaused(false);
            return;
        case SDL_APP_WILLENTERBACKGROUND:
            engine.SetApplicationPaused(true);
            return;
        case SDL_APP_DIDENTERFOREGROUND:
            engine.SetApplicationPaused(false);
            return;
        default:
            break;
    }
    if (!input) return;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Mouse events that SDL derives from touches are dropped, as the finger events below
            // already carry them. Only the left button acts as finger 0.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                input->FingerDown(0, static_cast<float>(event.button.x) * sx,
                                  static_cast<float>(event.button.y) * sy);
            } else {
                input->FingerUp(0, static_cast<float>(event.button.x) * sx,
                                static_cast<float>(event.button.y) * sy);
            }
            return;
        case SDL_MOUSEMOTION:
            // Motion without the left button held is hovering, which has no counterpart for a
            // finger.
            if (event.motion.which == SDL_TOUCH_MOUSEID || !(event.motion.state & SDL_BUTTON_LMASK)) return;
            input->FingerMove(0, static_cast<float>(event.motion.x) * sx,
                              static_cast<float>(event.motion.y) * sy);
            return;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Touch ids start at 1: finger 0 is the mouse.
            const int64_t id = static_cast<int64_t>(event.tfinger.fingerId) + 1;
            // SDL gives touch positions as fractions of the window, so they scale by the drawable
            // size directly: 0.5 on a 1080 wide drawable is 540.
            const float x = event.tfinger.x * static_cast<float>(dw),
                        y = event.tfinger.y * static_cast<float>(dh);
            if (event.type == SDL_FINGERDOWN)
                input->FingerDown(id, x, y);
            else if (event.type == SDL_FINGERMOTION)
                input->FingerMove(id, x, y);
            else
                input->FingerUp(id, x, y);
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Holding a key makes SDL send further key-down events; the sink gets one down and one
            // up per press.
            if (event.key.repeat) return;
            input->Key(SDL_GetKeyName(event.key.keysym.sym), event.type == SDL_KEYDOWN);
            return;
        default:
            return;
    }
}

int Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return 1;
}

}  // namespace

// The order of the locals matters, as they are destroyed in reverse: the draw callback is detached
// first, then the offscreen target, overlay and renderer go while the window's GL context still
// exists, then the window, and last the caller's context is made current again.
int RunWindowLoop(Engine& engine, const WindowOptions& options, std::string* error) {
    WindowConfig config;
    config.title = options.title;
    config.width = options.width;
    config.height = options.height;
    config.vsync = options.vsync;
    const bool screenshot = !options.screenshotPath.empty();
    config.hidden = options.hidden || screenshot;
    // A caller with a GL context of its own (tests, tools) gets it back current when the loop ends.
    struct RestoreContext {
        // Captured before Window::Create, which makes its own context current.
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        SDL_GLContext context = SDL_GL_GetCurrentContext();
        ~RestoreContext() {
            if (window && context) SDL_GL_MakeCurrent(window, context);
        }
    } restore;
    std::string reason;
    auto window = Window::Create(config, reason);
    if (!window) return Fail(error, reason);

    Renderer renderer;
    if (!renderer.Init(reason)) return Fail(error, "renderer: " + reason);

    std::unique_ptr<DebugOverlay> overlay;
    if (options.debugOverlay) {
        std::string overlayError;
        overlay = DebugOverlay::Create(window->handle(), overlayError);
        // The game runs on without it.
        if (overlay)
            overlay->SetVisible(options.debugOverlayVisible);
        else
            spdlog::warn("debug overlay unavailable: {}", overlayError);
    }
    // The overlay sees each event first and keeps the ones it uses while shown.
    auto pollEvents = [&] {
        // Drains the whole queue, so a frame sees all input that arrived before it.
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (!overlay || !overlay->HandleEvent(event)) ForwardEvent(event, *window, options.input, engine);
    };

    RenderTarget offscreen;
    std::string targetError;
    bool renderThisFrame = true;
    // An engine that has been through an earlier loop still has the system; reusing it avoids
    // drawing each frame twice.
    auto* system = engine.GetSystem<WindowRenderSystem>();
    if (!system) system = engine.AddSystem<WindowRenderSystem>();
    system->draw = [&](Engine& e) {
        const bool showOverlay = overlay && overlay->visible();
        // Built on skipped frames too: in screenshot mode the overlay follows the whole simulation
        // although only the last frame is drawn.
        if (showOverlay) overlay->BuildFrame(e);
        if (!renderThisFrame) return;
        int w = 0, h = 0;
        window->DrawableSize(w, h);
        if (screenshot) {
            w = options.width;
            h = options.height;
            // The target is made on the first frame that is really drawn. If that fails,
            // targetError holds the reason and the check after the loop reports it.
            if ((offscreen.width() != w || offscreen.height() != h) && !offscreen.Create(w, h, targetError))
                return;
            offscreen.Bind();
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        renderer.RenderEngine(e, w, h);
        if (options.uiDrawList)
            if (const ui::UiDrawList* list = options.uiDrawList(w, h))
                renderer.RenderUi(*list, options.uiAtlas ? options.uiAtlas() : nullptr, w, h);
        if (showOverlay) overlay->Draw();
    };
    // Clears the callback on every way out, early returns included; it refers to locals of this
    // function.
    struct Detach {
        WindowRenderSystem* s;
        ~Detach() { s->draw = nullptr; }
    } detach{system};

    if (screenshot) {
        // 2.5 seconds give 150 frames. The default of -1 is raised to 0 and then to the minimum of
        // one frame, so there is something to save.
        const auto frames =
            std::max<int64_t>(1, static_cast<int64_t>(std::llround(std::max(options.seconds, 0.0) * 60.0)));
        for (int64_t i = 0; i < frames && !engine.quitRequested(); ++i) {
            pollEvents();
            renderThisFrame = i + 1 == frames;
            engine.Frame(1.0f / 60.0f);
        }
        // No framebuffer means either that the target could not be made or that a quit ended the
        // loop before the drawn frame; an empty targetError tells the second case.
        if (!offscreen.framebuffer())
            return Fail(error,
                        targetError.empty() ? "the engine quit before the screenshot frame" : targetError);
        offscreen.Bind();
        const auto pixels = ReadPixelsTopDown(offscreen.width(), offscreen.height());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!WritePng(options.screenshotPath, offscreen.width(), offscreen.height(), pixels, reason))
            return Fail(error, reason);
        return 0;
    }

    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const uint64_t start = SDL_GetPerformanceCounter();
    uint64_t last = start;
    const double minFrame = options.maxFps > 0 ? 1.0 / options.maxFps : 0.0;
    while (!engine.quitRequested()) {
        pollEvents();
        // A quit that came in with the events ends the loop without running one more frame.
        if (engine.quitRequested()) break;
        const uint64_t now = SDL_GetPerformanceCounter();
        // Runs from the previous frame's start to this one's, so it includes the swap and any
        // delay below.
        const auto delta = static_cast<float>(static_cast<double>(now - last) / frequency);
        last = now;
        engine.Frame(delta);
        window->Swap();
        // Checked after the swap, so `seconds` = 0 still shows one frame.
        if (options.seconds >= 0 &&
            static_cast<double>(SDL_GetPerformanceCounter() - start) / frequency >= options.seconds)
            break;
        // Cap the rate when vsync is missing or slower screens would let frames run ahead.
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency;
        // SDL_Delay takes whole milliseconds and the cast rounds down: at 60 fps, with 4 ms spent,
        // 12.67 ms remain and the delay is 12.
        if (spent < minFrame) SDL_Delay(static_cast<Uint32>((minFrame - spent) * 1000.0));
    }
    return 0;
}

}  // namespace engine
