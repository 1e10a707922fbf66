// Touch, mouse and keyboard input: events fed by the platform, handed to the user interface first and
// then to global finger listeners in frame phase 2; polled finger and key state; the floating joystick.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/finger.h"
#include "engine/input/floating_joystick.h"
#include "engine/input/scripted_input.h"
#include "engine/input/signal.h"

namespace engine::input {

// What the input system asks of the user interface (the UI system implements it). Points are screen
// points (bottom-left origin, y up).
class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    // Returns whether the point lies over a raycast target (the finger then started over the UI).
    virtual bool OnPointerDown(int32_t fingerId, Vector2 point) = 0;
    virtual void OnPointerMove(int32_t fingerId, Vector2 point) = 0;
    virtual void OnPointerUp(int32_t fingerId, Vector2 point) = 0;
    // The finger was taken away without a release (focus lost): no click.
    virtual void OnPointerCancel(int32_t fingerId) = 0;
    virtual bool IsPointerOverUi(Vector2 point) = 0;
};

// One event as the input system handles it: what the platform, a script or a bot fed. Cancel is
// CancelAll (every finger let go without a click, keys cleared); it takes effect when it is called.
// AppPause is not input: the application went to the background (down) or came back, as the engine
// heard it (Engine::SetApplicationPaused); recordings keep it with the input.
struct InputEvent {
    enum class Kind : int32_t { Down, Move, Up, Key, Stick, Cancel, AppPause };
    Kind kind = Kind::Down;
    int32_t id = 0;
    Vector2 point;    // screen point of finger events; the deflection of Stick
    std::string key;  // Key: the key name, lower case
    bool down = false;
};

class InputSystem;

// Sees the input system's work frame by frame: a recorder keeps every handled event with its frame, a
// player of a recording feeds the events of each frame. Installed with InputSystem::SetTap.
class InputTap {
  public:
    virtual ~InputTap() = default;
    // Start of each input phase, after due script events were queued and before the queue is handled.
    virtual void BeforeInput(Engine& engine, InputSystem& input) {
        (void)engine;
        (void)input;
    }
    // Each event as it is handled, in order; `frame` is the engine frame whose input phase handles it.
    // A Cancel is reported when CancelAll is called, with the frame whose input phase comes next.
    virtual void OnInputEvent(int64_t frame, const InputEvent& event) {
        (void)frame;
        (void)event;
    }
};

class InputSystem final : public EngineSystem {
  public:
    // The mouse acts as this finger; touch fingers should use ids from 1 up.
    static constexpr int32_t kMouseFinger = 0;
    // The virtual finger that the keyboard (WASD, arrows) and fed stick values move.
    static constexpr int32_t kStickFinger = -1;

    // The engine's input system, or null.
    static InputSystem* Find(Engine& engine);
    // The engine's input system, added when it has none.
    static InputSystem& Install(Engine& engine);
    // The input system of Engine::Current(), or null.
    static InputSystem* Current();

    // Platform feed, main thread, at any time: events queue up and are handled in order in the next
    // input phase. Points are screen points (bottom-left origin, y up; see ui::Screen::FromWindow).
    // Moves and ups of a finger that is not down are ignored, so mouse motion may be fed as it comes.
    void FeedFingerDown(int32_t id, float x, float y);
    void FeedFingerMove(int32_t id, float x, float y);
    void FeedFingerUp(int32_t id, float x, float y);
    // Key names as SDL spells them ("W", "Up", "Left Shift"), compared without regard to case.
    void FeedKey(std::string_view name, bool down);
    // A direct joystick deflection (a gamepad stick, the bot); zero lets go. Wins over the keyboard.
    void FeedStick(Vector2 value);
    // Lets go of every finger without clicking anything and clears the keys (the window lost focus).
    void CancelAll();
    // Feeds a recorded event the way its Feed call did (Cancel runs CancelAll at once, AppPause tells
    // the current engine).
    void Feed(const InputEvent& event);

    // The tap that sees every handled event; null removes it. It must outlive its installation.
    void SetTap(InputTap* tap) { tap_ = tap; }
    InputTap* tap() const { return tap_; }

    // Global finger events, raised after the user interface saw the event. Listeners may add or remove
    // listeners while they run.
    Signal<const Finger&> onFingerDown;
    Signal<const Finger&> onFingerMove;
    Signal<const Finger&> onFingerUp;

    // Fingers down now, in the order they went down (the virtual stick finger included).
    const std::vector<Finger>& fingers() const { return fingers_; }
    const Finger* FindFinger(int32_t id) const;
    bool IsKeyDown(std::string_view name) const;
    // The key went down during the last input phase.
    bool WasKeyPressed(std::string_view name) const;
    // Keyboard steering: (right - left, up - down) from WASD and the arrows, normalised.
    Vector2 KeyboardAxis() const;

    FloatingJoystick& joystick() { return joystick_; }
    const FloatingJoystick& joystick() const { return joystick_; }
    // Where the virtual stick finger goes down: a point in the lower middle of the screen.
    Vector2 StickAnchor() const;

    // The user interface that sees pointer events first; null: none. It must outlive its registration.
    void SetPointerHandler(PointerHandler* handler) { pointerHandler_ = handler; }
    PointerHandler* pointerHandler() const { return pointerHandler_; }
    bool IsPointerOverUi(Vector2 point) const;

    // Plays a timeline from the next input phase on, replacing one that is playing.
    void Play(ScriptedInput script);
    void StopScript();
    bool IsPlayingScript() const { return script_.has_value(); }

    // Frame phase 2: due script events are fed, then every queued event is handled in order (user
    // interface, joystick, global listeners), then the virtual stick finger follows keys and stick.
    void ProcessInput(Engine& engine) override;

  private:
    void Handle(const InputEvent& e, double now);
    void FingerDown(int32_t id, Vector2 point, bool isVirtual, double now);
    void FingerMove(int32_t id, Vector2 point);
    void FingerUp(int32_t id, Vector2 point);
    void UpdateStickFinger(double now);
    void FeedScript(double now);
    Finger* Get(int32_t id);

    std::vector<InputEvent> queue_;
    std::vector<Finger> fingers_;
    std::unordered_set<std::string> keysDown_;
    std::unordered_set<std::string> keysPressed_;
    std::optional<Vector2> stick_;
    FloatingJoystick joystick_;
    PointerHandler* pointerHandler_ = nullptr;
    std::optional<ScriptedInput> script_;
    size_t scriptNext_ = 0;
    double scriptStart_ = -1;
    InputTap* tap_ = nullptr;
    // The frame of the input phase in progress, or of the last one.
    int64_t frame_ = 0;
};

}  // namespace engine::input
