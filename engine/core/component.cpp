// Component state changes and the timers a component owns.
#include "engine/core/component.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {

namespace {
// Frame deltas are floats; a tick due within this much of now counts as due.
constexpr double kTimerTolerance = 1e-6;
}  // namespace

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }
Engine& Component::engine() const { return owner_->scene().engine(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}


void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (destroyed_ || !owner_ || !owner_->activeInHierarchy() || !awoken_) return;
    if (enabled && !enabledCalled_) {
        enabledCalled_ = true;
        OnEnable();
    } else if (!enabled && enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

void Component::Invoke(std::string name, float delay, std::function<void()> fn, bool realtime) {
    timers_.push_back({std::move(name), delay, -1.0f, realtime, std::move(fn), false});
}

void Component::InvokeRepeating(std::string name, float delay, float interval, std::function<void()> fn,
                                bool realtime) {
    timers_.push_back({std::move(name), delay, static_cast<double>(std::max(interval, 0.0f)), realtime, std::move(fn), false});
}

void Component::CancelInvoke(std::string_view name) {
    for (auto& t : timers_)
        if (t.name == name) t.cancelled = true;
}

void Component::CancelInvoke() {
    for (auto& t : timers_) t.cancelled = true;
}

bool Component::IsInvoking(std::string_view name) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return !t.cancelled && t.name == name; });
}

void Component::AdvanceTimers(float scaledDelta, float unscaledDelta) {
    // Indices, not references: a timer callback may add timers and grow the vector.
    const size_t count = timers_.size();
    for (size_t i = 0; i < count; ++i) {
        if (timers_[i].cancelled) continue;
        timers_[i].remaining -= timers_[i].realtime ? unscaledDelta : scaledDelta;
        while (!timers_[i].cancelled && timers_[i].remaining <= kTimerTolerance) {
            const bool repeating = timers_[i].interval >= 0.0;
            auto fn = timers_[i].fn;  // the callback may cancel (and so clear) its own timer
            if (!repeating) {
                timers_[i].cancelled = true;
            } else if (timers_[i].interval > 0.0) {
                timers_[i].remaining += timers_[i].interval;
            } else {
                // An interval of 0 fires once per frame that time moves, never in a loop.
                timers_[i].remaining = 2 * kTimerTolerance;
            }
            if (fn) fn();
            if (destroyed_) return;
            if (repeating && timers_[i].interval <= 0.0) break;
        }
    }
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.cancelled; }),
                  timers_.end());
}

}  // namespace engine
