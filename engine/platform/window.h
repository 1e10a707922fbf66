// A desktop window over SDL2 with an OpenGL 3.3 core context (or GLES 3.0), vsync and high-DPI drawables.
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

struct WindowConfig {
    std::string title = "Game";
    int width = 540;  // window units; the drawable may hold more pixels on high-DPI screens
    int height = 960;
    bool resizable = true;
    bool vsync = true;
    bool hidden = false;  // offscreen use: tests, screenshots
    bool gles = false;    // a GLES 3.0 context instead of desktop GL 3.3 core
};

class Window {
  public:
    // Null with a reason in `error` when there is no display or no suitable GL context; never aborts.
    static std::unique_ptr<Window> Create(const WindowConfig& config, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* handle() const { return window_; }
    // Pixels of the GL drawable.
    void DrawableSize(int& width, int& height) const;
    // Window units (what SDL reports mouse positions in).
    void WindowSize(int& width, int& height) const;
    void MakeCurrent() const;
    void Swap() const;
    bool vsyncEnabled() const { return vsync_; }

  private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool vsync_ = false;
};

}  // namespace engine
