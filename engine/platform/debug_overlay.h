// The debug overlay of the window build (Dear ImGui): frame timing, object counts, the time scale, and
// the scene tree with every component's declared fields. F1 shows and hides it.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace engine {

class Engine;

class DebugOverlay {
  public:
    // Needs the window's desktop GL context current. Null with the reason in `error` when ImGui cannot
    // start there (a GLES context, a failed backend).
    static std::unique_ptr<DebugOverlay> Create(SDL_Window* window, std::string& error);
    ~DebugOverlay();
    DebugOverlay(const DebugOverlay&) = delete;
    DebugOverlay& operator=(const DebugOverlay&) = delete;

    bool visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }

    // Sees every window event first. True when the event is the overlay's alone: the toggle key, or a
    // press, motion, wheel or key the overlay is using while shown. Releases always go on to the game,
    // so that a finger or key it holds is never left down.
    bool HandleEvent(const SDL_Event& event);
    // Lays out this frame's panels; call once every frame while visible (windows keep their layout and
    // the timing graph its history even on frames that are not drawn).
    void BuildFrame(Engine& engine);
    // Draws the panels BuildFrame laid out into the bound framebuffer.
    void Draw();

  private:
    DebugOverlay() = default;
    void RecordFrame(float seconds);

    bool visible_ = false;
    bool built_ = false;
    static constexpr size_t kHistory = 120;
    std::array<float, kHistory> frameMs_{};
    size_t frameNext_ = 0;
    size_t frameCount_ = 0;
};

}  // namespace engine
