// The modal pause stack.
#include "engine/core/time.h"

#include <algorithm>

namespace engine {

// Remembers the time scale each pause replaces, so that closing a pause writes that scale back.
int PauseStack::Push(Time& time, float pausedScale) {
    const int token = nextToken_++;
    entries_.push_back({token, time.scale});
    time.scale = pausedScale;
    return token;
}

bool PauseStack::Pop(Time& time, int token) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.token == token; });
    if (it == entries_.end()) return false;
    time.scale = it->previous;
    // Erasing to the end also drops pauses pushed later, so their tokens make Pop return false.
    entries_.erase(it, entries_.end());
    return true;
}

void PauseStack::Reset(Time& time, float scale) {
    entries_.clear();
    time.scale = scale;
}

}  // namespace engine
