// Building input timelines.
#include "engine/input/scripted_input.h"

#include <algorithm>
#include <utility>

namespace engine::input {

// Builds a timeline of input events that stays sorted by time, whatever order the calls come in.
// The single-event builders go through Push, and the gestures are made of those builders; each
// returns the object, so calls can be chained. InputSystem plays the list from the front and stops
// at the first event not yet due, so it depends on this order.
ScriptedInput& ScriptedInput::Push(Event e) {
    // Insert after every event of the same or an earlier time: stable by insertion.
    auto at = std::upper_bound(events_.begin(), events_.end(), e.time,
                               [](double t, const Event& other) { return t < other.time; });
    events_.insert(at, std::move(e));
    return *this;
}

ScriptedInput& ScriptedInput::FingerDown(double time, int32_t id, Vector2 position) {
    return Push({time, Kind::FingerDown, id, position, {}, true});
}

ScriptedInput& ScriptedInput::FingerMove(double time, int32_t id, Vector2 position) {
    return Push({time, Kind::FingerMove, id, position, {}, true});
}

ScriptedInput& ScriptedInput::FingerUp(double time, int32_t id, Vector2 position) {
    return Push({time, Kind::FingerUp, id, position, {}, false});
}

ScriptedInput& ScriptedInput::Key(double time, std::string name, bool down) {
    return Push({time, Kind::Key, 0, {}, std::move(name), down});
}

ScriptedInput& ScriptedInput::Stick(double time, Vector2 value) {
    return Push({time, Kind::Stick, 0, value, {}, false});
}

ScriptedInput& ScriptedInput::Tap(double time, Vector2 position, int32_t id, double hold) {
    FingerDown(time, id, position);
    // A negative hold counts as 0. The up then shares the down's time but still follows it, being
    // added later.
    return FingerUp(time + std::max(hold, 0.0), id, position);
}

ScriptedInput& ScriptedInput::Drag(double time, int32_t id, Vector2 from, Vector2 to, double duration,
                                   int steps) {
    // At least one step keeps the division below valid. With time 1, duration 0.5 and 5 steps, the
    // moves fall at about 1.1, 1.2, 1.3, 1.4 and 1.5, and the up follows the last move at 1.5.
    steps = std::max(steps, 1);
    duration = std::max(duration, 0.0);
    FingerDown(time, id, from);
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        FingerMove(time + duration * t, id, from + (to - from) * t);
    }
    return FingerUp(time + duration, id, to);
}

ScriptedInput& ScriptedInput::StickFor(double time, Vector2 value, double duration) {
    Stick(time, value);
    // The release is an ordinary stick event, so it also ends any other deflection set in between.
    return Stick(time + std::max(duration, 0.0), {});
}

}  // namespace engine::input
