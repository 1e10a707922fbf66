// Placeholder scheduler until the full one lands.
#include "engine/core/tween.h"

namespace engine {
void TweenScheduler::Advance(float, float) {}
void TweenScheduler::KillAll(bool) {}
size_t TweenScheduler::ActiveCount() const { return 0; }
}  // namespace engine
