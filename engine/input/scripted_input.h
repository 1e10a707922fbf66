// A timeline of finger, key and stick events, played through the same path as real input (tests, the bot).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/vector.h"

namespace engine::input {

class ScriptedInput {
  public:
    enum class Kind : int32_t { FingerDown, FingerMove, FingerUp, Key, Stick };
    struct Event {
        double time = 0;  // seconds of unscaled time after the script starts playing
        Kind kind = Kind::FingerDown;
        int32_t id = 0;
        Vector2 position;  // screen point of finger events; the deflection of Stick
        std::string key;
        bool down = false;
    };

    ScriptedInput& FingerDown(double time, int32_t id, Vector2 position);
    ScriptedInput& FingerMove(double time, int32_t id, Vector2 position);
    ScriptedInput& FingerUp(double time, int32_t id, Vector2 position);
    ScriptedInput& Key(double time, std::string name, bool down);
    // Holds the joystick at `value` from `time` on, until the next stick event; zero lets go.
    ScriptedInput& Stick(double time, Vector2 value);
    // Down, then up at the same point `hold` seconds later.
    ScriptedInput& Tap(double time, Vector2 position, int32_t id = 0, double hold = 0.05);
    // Down at `from`, `steps` moves spread evenly up to `to` over `duration`, then up at `to`.
    ScriptedInput& Drag(double time, int32_t id, Vector2 from, Vector2 to, double duration, int steps = 10);
    // The stick at `value` for `duration` seconds, then released.
    ScriptedInput& StickFor(double time, Vector2 value, double duration);

    // Events ordered by time; events of equal time keep the order they were added in.
    const std::vector<Event>& events() const { return events_; }
    double duration() const { return events_.empty() ? 0.0 : events_.back().time; }

  private:
    ScriptedInput& Push(Event e);
    std::vector<Event> events_;
};

}  // namespace engine::input
