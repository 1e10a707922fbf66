// Scenario scripts shown in the window: the same runner and fixed frames as headless, drawn as they run.
#include <cstdio>
#include <string>

#include "app/fixed_window.h"
#include "app/scenario_app.h"
#include "engine/script/scenario_runner.h"
#include "engine/script/scenario_script.h"

#ifdef TAVRIN_HAS_WINDOW
#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/graphics/camera.h"
#include "engine/platform/window.h"
#include "engine/render/render_target.h"
#include "engine/render/renderer.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_system.h"
#endif

namespace tavrin {

#ifdef TAVRIN_HAS_WINDOW
namespace {

// Draws the game as it stands after the last frame, and writes screenshots of it.
class WindowScenarioHost final : public GameScenarioHost {
  public:
    // Keeps references only, so the window and renderer must outlive this host.
    WindowScenarioHost(GameSession& session, engine::Window& window, engine::Renderer& renderer)
        : GameScenarioHost(session), window_(window), renderer_(renderer) {}

    // Draws into whichever framebuffer is bound, so the caller binds first: Screenshot its own
    // target, the window loop framebuffer 0. The UI goes on after the scene and is skipped when
    // the engine has no UiSystem.
    void Draw(int width, int height) {
        engine::Engine& e = engine();
        renderer_.RenderEngine(e, width, height);
        if (engine::ui::UiSystem* ui = engine::ui::UiSystem::Find(e)) {
            engine::ui::Screen::SetSize(width, height);
            // World-space canvases are seen through the main camera.
            if (const engine::Camera* camera = engine::Camera::Main(e)) {
                ui->SetWorldCamera(camera->worldToCameraMatrix(), camera->projectionMatrix());
            } else {
                // Drops the camera set by an earlier draw, so its matrices are not used once the
                // main camera is gone.
                ui->ClearWorldCamera();
            }
            const engine::ui::UiDrawList& list = ui->BuildDrawList();
            // Taken after the draw list is built, so the image matches that list.
            atlas_ = ui->atlasImage();
            renderer_.RenderUi(list, &atlas_, width, height);
        }
    }

    // Renders the current state again at the window's drawable size, off screen, so taking a
    // picture does not depend on what the window shows. Failures come back as a result with the
    // reason.
    engine::script::ScreenshotResult Screenshot(const std::filesystem::path& file) override {
        using Status = engine::script::ScreenshotResult::Status;
        int width = 0, height = 0;
        window_.DrawableSize(width, height);
        engine::RenderTarget target;
        std::string error;
        if (!target.Create(width, height, error)) return {Status::Failed, error};
        target.Bind();
        Draw(width, height);
        // Read before framebuffer 0 is bound again, while the target still holds the picture.
        const auto pixels = engine::ReadPixelsTopDown(width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!engine::WritePng(file.string(), width, height, pixels, error)) return {Status::Failed, error};
        return {Status::Written, {}};
    }

  private:
    engine::Window& window_;
    engine::Renderer& renderer_;
    engine::ui::UiAtlasImage atlas_;
};

}  // namespace
#endif

int RunScenarioWindow(const LaunchOptions& options) {
#ifdef TAVRIN_HAS_WINDOW
    engine::script::ScenarioScript script;
    std::string error;
    // The script is read before the window opens, so a bad one ends with 2 and no window appears.
    if (!engine::script::LoadScenarioFile(options.scenario, script, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    FixedWindow fixed;
    if (!OpenFixedWindow(options, "Tavrin scenario: " + options.scenario, fixed)) return 2;
    engine::Window* window = fixed.window.get();
    engine::Renderer& renderer = fixed.renderer;
    int width = 0, height = 0;
    window->DrawableSize(width, height);
    // Set before the session exists, so its launch code already finds the window's size.
    engine::ui::Screen::SetSize(width, height);

    GameSession session(options, false);
    WindowScenarioHost host(session, *window, renderer);
    engine::script::ScenarioRunner runner(std::move(script), host);
    for (;;) {
        // The script is the only player: window input other than closing it is not passed on.
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) {
                std::fprintf(stderr, "tavrin: the window was closed before the scenario ended\n");
                // Closing early counts as a stopped script, whatever the checks have shown so far.
                return 2;
            }
        // Runs options.speed game frames for one displayed frame: at 4, four 1/60 s steps pass
        // between swaps. When the script ends, the loop leaves at once, without drawing that last
        // batch.
        if (engine::script::RunScenarioFrames(runner, host, options.speed)) break;
        // Asked again on each pass, so a resized window is drawn at its new size.
        window->DrawableSize(width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        host.Draw(width, height);
        window->Swap();
    }
    return runner.exitCode();
#else
    (void)options;
    std::fprintf(stderr,
                 "tavrin: this build has no window (configured with TAVRIN_WINDOW=OFF); add --headless\n");
    return 2;
#endif
}

}  // namespace tavrin
