// The window build: opens the phone-shaped window and runs the game in it.
#include "app/window_runner.h"

#include <cstdio>
#include <string>

#include "app/autoplay_app.h"
#include "app/game_session.h"

#ifdef TAVRIN_HAS_WINDOW
#include "engine/audio/audio_clips.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/procedural_sounds.h"
#include "engine/graphics/camera.h"
#include "engine/input/input_system.h"
#include "engine/platform/sdl_audio.h"
#include "engine/platform/platform_input.h"
#include "engine/platform/window_loop.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_system.h"
#endif

namespace tavrin {

#ifdef TAVRIN_HAS_WINDOW
namespace {

// Window events to the engine's input layer; window points are turned into screen points (y up).
class WindowInput final : public engine::PlatformInputSink {
  public:
    explicit WindowInput(engine::input::InputSystem& input) : input_(input) {}
    void FingerDown(int64_t id, float x, float y) override {
        const engine::Vector2 p = engine::ui::Screen::FromWindow(x, y);
        input_.FeedFingerDown(static_cast<int32_t>(id), p.x, p.y);
    }
    void FingerMove(int64_t id, float x, float y) override {
        const engine::Vector2 p = engine::ui::Screen::FromWindow(x, y);
        input_.FeedFingerMove(static_cast<int32_t>(id), p.x, p.y);
    }
    void FingerUp(int64_t id, float x, float y) override {
        const engine::Vector2 p = engine::ui::Screen::FromWindow(x, y);
        input_.FeedFingerUp(static_cast<int32_t>(id), p.x, p.y);
    }
    void Key(std::string_view name, bool down) override { input_.FeedKey(name, down); }
    void Resized(int width, int height) override { engine::ui::Screen::SetSize(width, height); }

  private:
    engine::input::InputSystem& input_;
};

}  // namespace
#endif

int RunWindow(const LaunchOptions& options) {
#ifdef TAVRIN_HAS_WINDOW
    GameSession session(options, false);
    if (!session.LoadStartScene()) {
        std::fprintf(stderr, "tavrin: %s\n", session.error().c_str());
        return 1;
    }
    engine::Engine& e = *session.engine();
    // Sound through SDL_mixer (silent, with a logged reason, when no device opens); the music loops
    // are synthesised on a worker thread so the first track does not stall a frame.
    engine::AudioSystem::Of(e).SetBackend(engine::CreateSdlAudioBackend());
    auto preload = engine::AudioClips::PreloadAsync(engine::ProceduralClipNames());
    engine::ui::UiSystem& ui = engine::ui::UiSystem::Install(e);
    engine::input::InputSystem& input = engine::input::InputSystem::Install(e);
    WindowInput sink(input);
    // --autoplay: the bot plays in the window, feeding the same input a person's fingers would.
    if (options.autoplay) InstallAutoplay(e, options);
    engine::ui::UiAtlasImage atlas;

    engine::WindowOptions window;
    window.input = &sink;
    window.uiDrawList = [&ui, &e](int width, int height) {
        engine::ui::Screen::SetSize(width, height);
        // World-space canvases (station signs, health bars) are seen through the main camera.
        if (const engine::Camera* camera = engine::Camera::Main(e)) {
            ui.SetWorldCamera(camera->worldToCameraMatrix(), camera->projectionMatrix());
        } else {
            ui.ClearWorldCamera();
        }
        return &ui.BuildDrawList();
    };
    window.uiAtlas = [&ui, &atlas] {
        atlas = ui.atlasImage();
        return &atlas;
    };
    window.title = "Tavrin";
    window.width = options.width;
    window.height = options.height;
    window.screenshotPath = options.screenshot;
    window.seconds = options.seconds;
    std::string error;
    const int rc = engine::RunWindowLoop(e, window, &error);
    if (rc != 0) {
        std::fprintf(stderr, "tavrin: %s\n", error.c_str());
        if (error.rfind("no display", 0) == 0) {
            std::fprintf(stderr,
                         "  Run headless:        ./play --headless --seconds 5\n"
                         "  or under a virtual display:  xvfb-run -a ./play\n");
        }
    }
    return rc;
#else
    (void)options;
    std::fprintf(stderr,
                 "tavrin: this build has no window (configured with TAVRIN_WINDOW=OFF). Run headless instead:\n"
                 "  ./play --headless --seconds 5\n");
    return 2;
#endif
}

}  // namespace tavrin
