// Tweens and delayed calls (placeholder interface; the full scheduler replaces this file).
#pragma once

#include <cstddef>

namespace engine {

class TweenScheduler {
public:
    void Advance(float scaledDelta, float unscaledDelta);
    void KillAll(bool complete = false);
    size_t ActiveCount() const;
};

}  // namespace engine
