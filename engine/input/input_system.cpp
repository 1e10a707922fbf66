// Input event handling in the engine's input phase.
#include "engine/input/input_system.h"

#include <algorithm>
#include <cctype>

#include "engine/ui/screen.h"

namespace engine::input {

namespace {
// Collects finger, key and stick events in a queue and works through them once per input phase.
// ProcessInput takes the whole queue, shows each event to the tap and passes it to Handle, which
// updates the finger list, the key sets and the stick value. Finger changes go to the pointer
// handler first (virtual fingers skip it), then to the joystick, then to the global listeners.
// After the batch, stick or keyboard deflection becomes moves of one virtual finger, so steering
// reaches the joystick the way a touch does. CancelAll bypasses the queue and acts at once.
std::string KeyName(std::string_view name) {
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}
}  // namespace

InputSystem* InputSystem::Find(Engine& engine) {
    return engine.GetSystem<InputSystem>();
}

// Repeated calls return the system that is already there, so its queue, fingers and listeners are
// kept.
InputSystem& InputSystem::Install(Engine& engine) {
    if (InputSystem* existing = Find(engine)) return *existing;
    return *engine.AddSystem<InputSystem>();
}

InputSystem* InputSystem::Current() {
    Engine* engine = Engine::Current();
    return engine ? Find(*engine) : nullptr;
}

void InputSystem::FeedFingerDown(int32_t id, float x, float y) {
    queue_.push_back({InputEvent::Kind::Down, id, {x, y}, {}, true});
}
void InputSystem::FeedFingerMove(int32_t id, float x, float y) {
    queue_.push_back({InputEvent::Kind::Move, id, {x, y}, {}, true});
}
void InputSystem::FeedFingerUp(int32_t id, float x, float y) {
    queue_.push_back({InputEvent::Kind::Up, id, {x, y}, {}, false});
}
void InputSystem::FeedKey(std::string_view name, bool down) {
    queue_.push_back({InputEvent::Kind::Key, 0, {}, KeyName(name), down});
}
void InputSystem::FeedStick(Vector2 value) {
    queue_.push_back({InputEvent::Kind::Stick, 0, value, {}, false});
}

void InputSystem::Feed(const InputEvent& event) {
    if (event.kind == InputEvent::Kind::Cancel) {
        CancelAll();
        return;
    }
    if (event.kind == InputEvent::Kind::AppPause) {
        if (Engine* engine = Engine::Current()) engine->SetApplicationPaused(event.down);
        return;
    }
    InputEvent copy = event;
    // The key sets compare exact strings, so a recorded "W" must be folded to "w" or lookups would
    // miss it.
    if (copy.kind == InputEvent::Kind::Key) copy.key = KeyName(copy.key);
    queue_.push_back(std::move(copy));
}

// A playing script is not stopped, and keysPressed_ keeps its entries until the next input phase
// clears it.
void InputSystem::CancelAll() {
    if (tap_) {
        Engine* engine = Engine::Current();
        const int64_t next = engine ? engine->time().frameCount + 1 : frame_ + 1;
        tap_->OnInputEvent(next, InputEvent{InputEvent::Kind::Cancel, 0, {}, {}, false});
    }
    // Events fed but not yet handled go too; otherwise a waiting Down would bring a finger back
    // after the cancel.
    queue_.clear();
    for (const Finger& f : fingers_)
        if (pointerHandler_ && !f.isVirtual) pointerHandler_->OnPointerCancel(f.id);
    // The fingers vanish without onFingerUp. Only the pointer handler hears of it, and only for
    // real fingers, since it was never told about the virtual one.
    fingers_.clear();
    joystick_.Release();
    keysDown_.clear();
    stick_.reset();
}

// The result points into fingers_, so it must not be kept across anything that adds or removes a
// finger.
const Finger* InputSystem::FindFinger(int32_t id) const {
    for (const Finger& f : fingers_)
        if (f.id == id) return &f;
    return nullptr;
}

Finger* InputSystem::Get(int32_t id) {
    return const_cast<Finger*>(FindFinger(id));
}

bool InputSystem::IsKeyDown(std::string_view name) const {
    return keysDown_.count(KeyName(name)) > 0;
}
bool InputSystem::WasKeyPressed(std::string_view name) const {
    return keysPressed_.count(KeyName(name)) > 0;
}

Vector2 InputSystem::KeyboardAxis() const {
    auto held = [this](const char* a, const char* b) {
        return keysDown_.count(a) > 0 || keysDown_.count(b) > 0;
    };
    // Opposite keys cancel out: "a" and "d" together give x = 0. "d" with "w" gives (1, 1),
    // normalised below to about (0.71, 0.71), so diagonals are no stronger than straight
    // directions.
    Vector2 axis{(held("d", "right") ? 1.0f : 0.0f) - (held("a", "left") ? 1.0f : 0.0f),
                 (held("w", "up") ? 1.0f : 0.0f) - (held("s", "down") ? 1.0f : 0.0f)};
    return axis.SqrMagnitude() > 0 ? axis.Normalized() : axis;
}

Vector2 InputSystem::StickAnchor() const {
    const Vector2 screen = ui::Screen::size();
    return {screen.x * 0.5f, screen.y * 0.25f};
}

bool InputSystem::IsPointerOverUi(Vector2 point) const {
    return pointerHandler_ && pointerHandler_->IsPointerOverUi(point);
}

void InputSystem::Play(ScriptedInput script) {
    script_ = std::move(script);
    scriptNext_ = 0;
    // A negative start means "not started"; the next input phase puts its own time here, so time
    // before that phase does not count.
    scriptStart_ = -1;
}

void InputSystem::StopScript() {
    script_.reset();
}

void InputSystem::FeedScript(double now) {
    if (!script_) return;
    if (scriptStart_ < 0) scriptStart_ = now;
    const auto& events = script_->events();
    // The small margin lets an event go out in the frame whose elapsed time equals its own but for
    // rounding.
    const double elapsed = now - scriptStart_ + 1e-9;
    // Stopping at the first event that is not due relies on the list being sorted by time. A long
    // frame queues several events at once, still in order.
    for (; scriptNext_ < events.size() && events[scriptNext_].time <= elapsed; ++scriptNext_) {
        const auto& e = events[scriptNext_];
        switch (e.kind) {
            case ScriptedInput::Kind::FingerDown:
                FeedFingerDown(e.id, e.position.x, e.position.y);
                break;
            case ScriptedInput::Kind::FingerMove:
                FeedFingerMove(e.id, e.position.x, e.position.y);
                break;
            case ScriptedInput::Kind::FingerUp:
                FeedFingerUp(e.id, e.position.x, e.position.y);
                break;
            case ScriptedInput::Kind::Key:
                FeedKey(e.key, e.down);
                break;
            case ScriptedInput::Kind::Stick:
                FeedStick(e.position);
                break;
        }
    }
    // The script ends when its last event is queued, so IsPlayingScript is already false while
    // that event is handled. An empty script ends in its first phase.
    if (scriptNext_ >= events.size()) script_.reset();
}

void InputSystem::ProcessInput(Engine& engine) {
    const double now = engine.time().unscaledTime;
    frame_ = engine.time().frameCount;
    // Cleared at the start of the phase rather than its end, so WasKeyPressed keeps its answer for
    // the rest of the frame.
    keysPressed_.clear();
    FeedScript(now);
    // Runs before the queue is taken, so whatever the tap feeds here is handled in this same
    // frame, after the due script events.
    if (tap_) tap_->BeforeInput(engine, *this);
    // Handlers may feed more events (a bot reacting to a click); those wait for the next frame.
    std::vector<InputEvent> batch;
    batch.swap(queue_);
    for (const InputEvent& e : batch) {
        if (tap_) tap_->OnInputEvent(frame_, e);
        Handle(e, now);
    }
    UpdateStickFinger(now);
}

void InputSystem::Handle(const InputEvent& e, double now) {
    switch (e.kind) {
        case InputEvent::Kind::Down:
            FingerDown(e.id, e.point, false, now);
            break;
        case InputEvent::Kind::Move:
            FingerMove(e.id, e.point);
            break;
        case InputEvent::Kind::Up:
            FingerUp(e.id, e.point);
            break;
        case InputEvent::Kind::Key:
            if (e.down) {
                // Only a key that was not yet held counts as pressed, so key repeat adds nothing.
                // A down and up in one batch leave the key in keysPressed_ but not in keysDown_,
                // so a quick press is still seen.
                if (keysDown_.insert(e.key).second) keysPressed_.insert(e.key);
            } else {
                keysDown_.erase(e.key);
            }
            break;
        case InputEvent::Kind::Stick:
            // A deflection such as (3, 4) is cut to (0.6, 0.8). Zero empties stick_, which hands
            // steering back to the keyboard.
            if (e.point.SqrMagnitude() > 0)
                stick_ = Vector2::ClampMagnitude(e.point, 1.0f);
            else
                stick_.reset();
            break;
        case InputEvent::Kind::Cancel:  // never queued: Feed acts at once
        case InputEvent::Kind::AppPause:
            break;
    }
}

void InputSystem::FingerDown(int32_t id, Vector2 point, bool isVirtual, double now) {
    // A second down of a finger that is still down (a lost up event) releases it first.
    if (FindFinger(id)) FingerUp(id, point);
    Finger f;
    f.id = id;
    f.screenPosition = f.startScreenPosition = point;
    f.isVirtual = isVirtual;
    f.isDown = true;
    f.downTime = now;
    // Asked before the finger is stored, so the list, the joystick and the listeners all see the
    // final startedOverGui.
    if (!isVirtual && pointerHandler_) f.startedOverGui = pointerHandler_->OnPointerDown(id, point);
    fingers_.push_back(f);
    joystick_.OnFingerDown(f);
    onFingerDown.Invoke(f);
}

void InputSystem::FingerMove(int32_t id, Vector2 point) {
    Finger* f = Get(id);
    if (!f) return;
    // The delta runs from the finger's previous event, not from the previous frame: (10, 10) to
    // (14, 13) gives (4, 3).
    f->screenDelta = point - f->screenPosition;
    f->screenPosition = point;
    const Finger copy = *f;  // listeners may add or remove fingers
    if (!copy.isVirtual && pointerHandler_) pointerHandler_->OnPointerMove(id, point);
    joystick_.OnFingerMove(copy);
    onFingerMove.Invoke(copy);
}

void InputSystem::FingerUp(int32_t id, Vector2 point) {
    Finger* f = Get(id);
    if (!f) return;
    f->screenDelta = point - f->screenPosition;
    f->screenPosition = point;
    f->isDown = false;
    const Finger copy = *f;
    // Removed before anyone is told, so callbacks no longer find the finger in the list. The erase
    // invalidates f, which is why the rest works on the copy.
    std::erase_if(fingers_, [id](const Finger& other) { return other.id == id; });
    if (!copy.isVirtual && pointerHandler_) pointerHandler_->OnPointerUp(id, point);
    joystick_.OnFingerUp(copy);
    onFingerUp.Invoke(copy);
}

void InputSystem::UpdateStickFinger(double now) {
    const Vector2 axis = stick_ ? *stick_ : KeyboardAxis();
    const Finger* stickFinger = FindFinger(kStickFinger);
    if (axis.SqrMagnitude() <= 0) {
        // Released where it last stood, so letting go of the keys adds no movement.
        if (stickFinger) FingerUp(kStickFinger, stickFinger->screenPosition);
        return;
    }
    if (!stickFinger) {
        FingerDown(kStickFinger, StickAnchor(), true, now);
        stickFinger = FindFinger(kStickFinger);
        if (!stickFinger) return;  // a listener cancelled it
    }
    // Measured from where the finger went down, not from its current place: start (540, 480), axis
    // (0, 1) and radius 100 give (540, 580). On the first deflected frame the down and this move
    // follow each other directly.
    const Vector2 target = stickFinger->startScreenPosition + axis * joystick_.RadiusPixels();
    // A steady deflection raises no further move events.
    if (!(target == stickFinger->screenPosition)) FingerMove(kStickFinger, target);
}

}  // namespace engine::input
