// SDL2 window and GL context creation.
#include "engine/platform/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Drivers SDL falls back to when no screen is reachable: a window there is invisible, so unless the
// user asked for one by name (SDL_VIDEODRIVER) it counts as having no display.
bool IsHeadlessDriver(const char* driver) {
    // SDL reports a null name while no video driver is initialised, which also means no screen.
    if (!driver) return true;
    for (const char* name : {"offscreen", "dummy", "evdev"})
        if (std::strcmp(driver, name) == 0) return true;
    return false;
}

}  // namespace

// Each failing step undoes the earlier ones, newest first, so a null result leaves no window,
// context or subsystem reference behind. The handles pass to the Window object only once both
// exist; from then on its destructor does the cleanup.
std::unique_ptr<Window> Window::Create(const WindowConfig& config, std::string& error) {
    // Without this hint SDL also makes up mouse events for touches, and one finger would arrive
    // twice: as a finger event and as a mouse event.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display: SDL could not open a video device (") + SDL_GetError() + ")";
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    // An empty SDL_VIDEODRIVER counts as no request. With SDL_VIDEODRIVER=offscreen the check
    // passes and the window is made without a screen.
    if (IsHeadlessDriver(driver) && !(requested && *requested)) {
        error = std::string("no display: SDL found only its \"") + (driver ? driver : "none") +
                "\" video driver (is DISPLAY or WAYLAND_DISPLAY set?)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    // GL attributes are global to SDL, so values set for an earlier window would leak into this
    // one. They must be in place before SDL_CreateWindow, because the window's pixel format is
    // chosen there.
    SDL_GL_ResetAttributes();
    if (config.gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* sdlWindow = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                             SDL_WINDOWPOS_CENTERED, config.width, config.height, flags);
    if (!sdlWindow) {
        error = std::string("could not create the window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (!context) {
        error = std::string(config.gles ? "no OpenGL ES 3.0 context: " : "no OpenGL 3.3 core context: ") +
                SDL_GetError();
        SDL_DestroyWindow(sdlWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    std::unique_ptr<Window> window(new Window());
    window->window_ = sdlWindow;
    window->context_ = context;
    SDL_GL_MakeCurrent(sdlWindow, context);
    // The swap interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
    // A driver may refuse it; vsync_ then stays false although the config asked for vsync.
    window->vsync_ = config.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!config.vsync) SDL_GL_SetSwapInterval(0);
    return window;
}

// The context goes before the window it was made for. SDL counts subsystem references, so the last
// call only gives back the one taken in Create and other users of SDL video keep running.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::DrawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

void Window::WindowSize(int& width, int& height) const {
    SDL_GetWindowSize(window_, &width, &height);
}

void Window::MakeCurrent() const {
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void Window::Swap() const {
    SDL_GL_SwapWindow(window_);
}

}  // namespace engine
