// Frame timing: scaled and unscaled deltas, the global time scale and the fixed step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

struct Time {
    static constexpr float kFixedDelta = 0.02f;
    static constexpr float kMaxDelta = 0.333f;
    // Below this scale the world counts as paused: no fixed steps run.
    static constexpr float kPausedScale = 1e-6f;

    float scale = 1.0f;
    float delta = 0;          // clamped raw delta x scale
    float unscaledDelta = 0;  // clamped raw delta
    float fixedDelta = kFixedDelta;
    double time = 0;          // scaled seconds since start
    double unscaledTime = 0;  // unscaled seconds since start
    double fixedTime = 0;     // scaled time of the last fixed step
    double realtimeSinceStartup = 0;
    int64_t frameCount = 0;
    int64_t fixedStepCount = 0;
    bool inFixedStep = false;
    double fixedAccumulator = 0;
};

// Modal pauses: each open pushes the scale it sets, each close returns to the scale in force when it
// opened. With a single modal this is exactly "open: pause value, close: restore value".
class PauseStack {
public:
    // Returns a token for Pop.
    int Push(Time& time, float pausedScale);
    // Restores the scale in force when the token was pushed; a modal closed out of order unwinds
    // the ones above it. Returns false for an unknown token.
    bool Pop(Time& time, int token);
    // Close without a stack: go to `scale` and forget every open pause.
    void Reset(Time& time, float scale);
    size_t Depth() const { return entries_.size(); }

private:
    struct Entry {
        int token;
        float previous;
    };
    std::vector<Entry> entries_;
    int nextToken_ = 1;
};

}  // namespace engine
