// The real clocks.
#include "engine/core/clock.h"

namespace engine {

// Counts seconds from its own first call, which fixes the shared start point.
double SystemClock::Monotonic() const {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace engine
