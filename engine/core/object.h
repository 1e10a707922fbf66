// Base of everything that can be destroyed, and Ref<T>: a generation-checked handle to it.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class Object;

namespace detail {
// Slot table shared by all Refs: a slot's generation changes when its object dies.
struct ObjectSlots {
    std::vector<Object*> objects;
    std::vector<uint32_t> generations;
    std::vector<uint32_t> freeList;
    static ObjectSlots& Get() {
        static ObjectSlots slots;  // inline: every Ref check reads it
        return slots;
    }
    uint32_t Acquire(Object* object);
    void Release(uint32_t slot);
};
}  // namespace detail

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t Slot() const { return slot_; }
    uint32_t Generation() const { return detail::ObjectSlots::Get().generations[slot_]; }

  private:
    uint32_t slot_;
};

// A handle that reads as empty once its object is destroyed. Cheap to copy; holds no ownership.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Reset(other.Get());
    }

    T* Get() const {
        if (!ptr_) return nullptr;
        return detail::ObjectSlots::Get().generations[slot_] == generation_ ? ptr_ : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsEmpty() const { return Get() == nullptr; }
    void Reset(T* p = nullptr) {
        ptr_ = p;
        if (p) {
            const Object* base = p;
            slot_ = base->Slot();
            generation_ = base->Generation();
        } else {
            slot_ = generation_ = 0;
        }
    }
    // Downcast; empty when the object is not a U.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(o.Get());
    }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

  private:
    T* ptr_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// True when the object behind a raw pointer taken earlier is still the same live object.
inline bool IsAlive(const Object* object, uint32_t slot, uint32_t generation) {
    return object && detail::ObjectSlots::Get().generations[slot] == generation;
}

}  // namespace engine
