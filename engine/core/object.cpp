// The slot table behind Ref<T>.
#include "engine/core/object.h"

namespace engine {

namespace detail {

uint32_t ObjectSlots::Acquire(Object* object) {
    if (!freeList.empty()) {
        const uint32_t slot = freeList.back();
        freeList.pop_back();
        objects[slot] = object;
        return slot;
    }
    objects.push_back(object);
    generations.push_back(1);
    return static_cast<uint32_t>(objects.size() - 1);
}

void ObjectSlots::Release(uint32_t slot) {
    objects[slot] = nullptr;
    // Generation 0 is never live, so a wrapped counter skips it.
    if (++generations[slot] == 0) generations[slot] = 1;
    freeList.push_back(slot);
}

}  // namespace detail

Object::Object() : slot_(detail::ObjectSlots::Get().Acquire(this)) {}

Object::~Object() {
    detail::ObjectSlots::Get().Release(slot_);
}

}  // namespace engine
