// A list of listeners that can be added and removed by handle, safe to change while it is being raised.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine::input {

template <class... Args>
class Signal {
  public:
    using Listener = std::function<void(Args...)>;
    using Handle = uint64_t;  // 0 is never a valid handle

    Handle Add(Listener listener) {
        if (!listener) return 0;
        const Handle handle = next_++;
        slots_.push_back({handle, std::make_shared<Listener>(std::move(listener))});
        return handle;
    }
    // False when the handle is unknown (already removed). A listener removed while the signal is being
    // raised is not called after its removal.
    bool Remove(Handle handle) {
        for (auto& slot : slots_)
            if (slot.handle == handle && slot.fn) {
                slot.fn.reset();
                dirty_ = true;
                if (raising_ == 0) Compact();
                return true;
            }
        return false;
    }
    void Clear() {
        for (auto& slot : slots_) slot.fn.reset();
        dirty_ = true;
        if (raising_ == 0) Compact();
    }
    size_t Count() const {
        size_t n = 0;
        for (const auto& slot : slots_) n += slot.fn ? size_t{1} : size_t{0};
        return n;
    }
    // Listeners added while raising are called from the next Invoke on.
    void Invoke(Args... args) {
        ++raising_;
        const size_t count = slots_.size();
        for (size_t i = 0; i < count; ++i) {
            std::shared_ptr<Listener> fn = slots_[i].fn;  // survives a Remove from inside the call
            if (fn) (*fn)(args...);
        }
        if (--raising_ == 0 && dirty_) Compact();
    }

  private:
    struct Slot {
        Handle handle;
        std::shared_ptr<Listener> fn;
    };
    void Compact() {
        std::erase_if(slots_, [](const Slot& s) { return !s.fn; });
        dirty_ = false;
    }

    std::vector<Slot> slots_;
    Handle next_ = 1;
    int raising_ = 0;
    bool dirty_ = false;
};

}  // namespace engine::input
