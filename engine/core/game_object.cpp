// Hierarchy, activation and component ownership of a game object.
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/scene.h"

namespace engine {

// Keeps the object tree and switches components on and off as it changes. SetActive and SetParent
// compare the effective active state before and after the change, and only a real difference sends
// PropagateActivation down the subtree, which hands components to the scene for Awake and OnEnable
// or calls OnDisable itself. Objects point at their parent and children without owning them, but
// do own their components; Attach adds one and registers it with the scene.
GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

GameObject::~GameObject() {
    // Components die before their object so that their Refs empty first.
    components_.clear();
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active || destroying_) return;
    const bool wasActive = activeInHierarchy();
    activeSelf_ = active;
    const bool nowActive = activeInHierarchy();
    // Under an inactive parent both values are false, so only the flag changes; it takes effect
    // when the parent is activated.
    if (wasActive != nowActive) PropagateActivation(nowActive);
}

void GameObject::PropagateActivation(bool becameActive) {
    // Index loops: handlers may add components or children while we walk.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroyed_) continue;
        if (becameActive) {
            scene_->QueueAwake(c);
        } else if (c->enabledCalled_) {
            // Cleared before the call, so a handler that re-enters cannot get a second OnDisable,
            // and the next activation can send OnEnable again.
            c->enabledCalled_ = false;
            c->OnDisable();
        }
        if (destroying_) return;
    }
    for (size_t i = 0; i < children_.size(); ++i) {
        GameObject* child = children_[i];
        if (child->activeSelf_ && !child->destroying_) child->PropagateActivation(becameActive);
    }
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    for (const GameObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    const bool wasActive = activeInHierarchy();
    const Vector3 pos = transform_.position();
    const Quaternion rot = transform_.rotation();
    const Vector3 scale = transform_.lossyScale();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        transform_.SetPosition(pos);
        transform_.SetRotation(rot);
        const Vector3 ps = parent_ ? parent_->transform_.lossyScale() : Vector3::One();
        // A world scale of 6 under a parent scale of 2 becomes 3; a zero parent scale keeps 6 and
        // avoids the division.
        auto div = [](float a, float b) { return b == 0.0f ? a : a / b; };
        transform_.SetLocalScale({div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)});
    }
    const bool nowActive = activeInHierarchy();
    if (wasActive != nowActive) PropagateActivation(nowActive);
}

GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* current = this;
    // For "a/b" the first pass steps to a and leaves "b"; the second finds no slash and stops. An
    // empty path never enters the loop and yields null.
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (const GameObject* child : current->children_)
            if (!child->destroying_ && child->name_ == part) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return current == this ? nullptr : const_cast<GameObject*>(current);
}

std::string GameObject::Path() const {
    std::string path = name_;
    for (const GameObject* p = parent_; p; p = p->parent_) path = p->name_ + "/" + path;
    return path;
}

Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
    for (const auto& c : components_)
        if (!c->destroyed_ && c->TypeName() == typeName) return c.get();
    return nullptr;
}

Component* GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->owner_ = this;
    raw->ownerDestroying_ = destroying_;
    components_.push_back(std::move(component));
    // All bits set marks the mask as stale for ComponentSteps().
    componentSteps_ = ~0u;
    ++componentsEpoch_;
    scene_->Register(raw);
    // Outside a build this can run Awake and OnEnable before Attach returns; on an inactive object
    // they wait for activation.
    if (activeInHierarchy() && !destroying_) scene_->QueueAwake(raw);
    return raw;
}

}  // namespace engine
