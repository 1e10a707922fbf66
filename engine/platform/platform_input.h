// What the window forwards to the input layer: fingers (touch, or the mouse as finger 0) and keys.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// Coordinates are drawable pixels from the top-left corner of the window, y down (the same space as
// the user interface draw list). Camera screen points count y from the bottom: use height - y for them.
class PlatformInputSink {
  public:
    virtual ~PlatformInputSink() = default;
    virtual void FingerDown(int64_t id, float x, float y) = 0;
    virtual void FingerMove(int64_t id, float x, float y) = 0;
    virtual void FingerUp(int64_t id, float x, float y) = 0;
    // SDL key names ("Left", "Space", "A", "Escape"); repeats are not forwarded.
    virtual void Key(std::string_view name, bool down) = 0;
    // The drawable size changed (window resized or moved to a screen of another density).
    virtual void Resized(int /*width*/, int /*height*/) {}
};

}  // namespace engine
