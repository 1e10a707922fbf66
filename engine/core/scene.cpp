// Object creation, deferred destruction and the per-frame walk over a scene's components.
#include "engine/core/scene.h"

#include <algorithm>

#include <spdlog/spdlog.h>

namespace engine {

// Owns the objects of a scene and calls their components' hooks. New components arrive through
// Register and QueueAwake; Activate runs Awake and OnEnable, RunStarts then gives Start, and the
// update loops visit only components already started. Destroy just marks or queues: FlushDestroys
// later runs the OnDisable and OnDestroy handlers, and Compact frees the memory. Because hooks can
// add, destroy or move things during a walk, component lists are walked by index and entries are
// nulled rather than erased until that flush, so FlushDestroys must not run from inside a walk.
Scene::Scene(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

Scene::~Scene() {
    DestroyAll();
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject* object = objects_.back().get();
    if (parent) object->SetParent(parent, false);
    return object;
}

void Scene::Register(Component* component) {
    components_.push_back(component);
    ++componentsVersion_;
}

// The components that declare a step's hook, in registration order: the step's loop visits these instead
// of every component in the scene (most have no Update, FixedUpdate or LateUpdate).
std::vector<Component*>& Scene::StepList(unsigned step) {
    StepCache& cache = stepCaches_[step == Component::kFixedUpdateStep ? 0
                                   : step == Component::kUpdateStep    ? 1
                                                                       : 2];
    // Register, Compact, MoveRootTo and DestroyAll raise the version, which makes the next call
    // rebuild this list; otherwise the cached one is reused. The returned reference is the cache
    // itself, so its contents change on a rebuild.
    if (cache.version != componentsVersion_) {
        cache.version = componentsVersion_;
        cache.list.clear();
        for (Component* c : components_)
            if (c && c->HasStep(step)) cache.list.push_back(c);
    }
    return cache.list;
}

void Scene::QueueAwake(Component* component) {
    if (buildDepth_ > 0) {
        if (!component->awakeQueued_) {
            component->awakeQueued_ = true;
            pendingAwake_.push_back(component);
        }
        return;
    }
    Activate(component);
}

void Scene::Activate(Component* c) {
    if (c->IsDestroying()) return;
    if (!c->awoken_) {
        // Set before Awake so that a handler that toggles its own object cannot run Awake twice.
        c->awoken_ = true;
        c->Awake();
        if (c->IsDestroying()) return;
        // Awake may have moved the object to the persistent scene.
        c->owner_->scene_->pendingStart_.push_back(c);
    }
    if (c->enabled_ && !c->enabledCalled_ && c->owner_->activeInHierarchy()) {
        c->enabledCalled_ = true;
        c->OnEnable();
    }
}

void Scene::BeginBuild() {
    ++buildDepth_;
}

void Scene::EndBuild() {
    // Builds nest: at depth 2 the first EndBuild only lowers it to 1 and the second runs the
    // queue. An extra call at depth 0 does nothing.
    if (buildDepth_ == 0 || --buildDepth_ > 0) return;
    // Awake may create further objects; those join the end of the list.
    for (size_t i = 0; i < pendingAwake_.size(); ++i) {
        Component* c = pendingAwake_[i];
        if (!c) continue;
        // Cleared even when the object is inactive and gets skipped, so a later activation can
        // queue it again.
        c->awakeQueued_ = false;
        if (c->owner_->activeInHierarchy()) c->owner_->scene_->Activate(c);
    }
    pendingAwake_.clear();
}

void Scene::Destroy(GameObject* object, float delay) {
    if (!object || object->destroying_) return;
    if (delay > 0.0f) {
        delayedDestroys_.push_back({Ref<GameObject>(object), delay});
        return;
    }
    // The whole subtree is marked at once, so Find skips it from now on and a repeated Destroy
    // returns early, while its memory stays until FlushDestroys.
    std::vector<GameObject*> subtree;
    CollectSubtree(object, subtree);
    for (GameObject* o : subtree) o->MarkDestroying();
    destroyQueue_.emplace_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->destroyed_) return;
    // Only queued: destroyed_ stays false, so GetComponent still finds it until the flush. A
    // second request adds another entry, which KillComponent ignores.
    componentDestroyQueue_.emplace_back(component);
}

void Scene::CollectSubtree(GameObject* object, std::vector<GameObject*>& out) {
    out.push_back(object);
    for (GameObject* child : object->children_) CollectSubtree(child, out);
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& o : objects_)
        if (!o->parent_ && !o->dead_) roots.push_back(o.get());
    return roots;
}

GameObject* Scene::Find(std::string_view nameOrPath) const {
    const size_t slash = nameOrPath.find('/');
    // A plain name matches an object at any depth, in list order. A path must start at a root:
    // "Root/A/B" asks each live root named "Root" for "A/B" until one has it.
    if (slash == std::string_view::npos) {
        for (const auto& o : objects_)
            if (!o->destroying_ && o->name_ == nameOrPath) return o.get();
        return nullptr;
    }
    const std::string_view rootName = nameOrPath.substr(0, slash);
    for (const auto& o : objects_)
        if (!o->parent_ && !o->destroying_ && o->name_ == rootName)
            if (GameObject* found = o->FindChild(nameOrPath.substr(slash + 1))) return found;
    return nullptr;
}

size_t Scene::ObjectCount() const {
    return static_cast<size_t>(
        std::count_if(objects_.begin(), objects_.end(), [](const auto& o) { return !o->dead_; }));
}

size_t Scene::CountComponents(std::string_view typeName, bool includeInactive) const {
    size_t n = 0;
    for (const Component* c : components_)
        if (c && !c->destroyed_ && c->TypeName() == typeName && (includeInactive || c->isActiveAndEnabled()))
            ++n;
    return n;
}

void Scene::RunStarts() {
    // The size is read afresh each time, so an active component that a Start handler adds is
    // started in this same pass.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c) continue;
        if (c->IsDestroying() || c->started_) {
            pendingStart_[i] = nullptr;
            continue;
        }
        if (!c->isActiveAndEnabled()) continue;  // starts once it is first enabled
        c->started_ = true;
        pendingStart_[i] = nullptr;
        c->Start();
    }
    std::erase(pendingStart_, nullptr);
}

void Scene::RunFixedUpdate() {
    const std::vector<Component*>& list = StepList(Component::kFixedUpdateStep);
    // The list as it stands: a component added meanwhile waits for its Start anyway.
    const size_t n = list.size();
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        Component* c = list[i];
        // Checked per component because an earlier hook in this pass may have disabled, destroyed
        // or moved it; a move leaves null here.
        if (c && c->started_ && !c->IsDestroying() && c->isActiveAndEnabled()) c->FixedUpdate();
    }
}

void Scene::RunUpdate() {
    const std::vector<Component*>& list = StepList(Component::kUpdateStep);
    // The list as it stands: a component added meanwhile waits for its Start anyway.
    const size_t n = list.size();
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        Component* c = list[i];
        if (c && c->started_ && !c->IsDestroying() && c->isActiveAndEnabled()) c->Update();
    }
}

void Scene::RunTimers(float scaledDelta, float unscaledDelta) {
    // A fixed bound works because hooks can grow this list or null its entries, while erasing
    // waits for Compact.
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        // Timers run on disabled components too: only the owner's active state counts.
        if (c && !c->timers_.empty() && !c->IsDestroying() && c->owner_->activeInHierarchy())
            c->AdvanceTimers(scaledDelta, unscaledDelta);
    }
}

void Scene::RunLateUpdate() {
    const std::vector<Component*>& list = StepList(Component::kLateUpdateStep);
    // The list as it stands: a component added meanwhile waits for its Start anyway.
    const size_t n = list.size();
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        Component* c = list[i];
        if (c && c->started_ && !c->IsDestroying() && c->isActiveAndEnabled()) c->LateUpdate();
    }
}

void Scene::SendApplicationPause(bool paused) {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && !c->IsDestroying() && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
    }
}

void Scene::AdvanceDelayedDestroys(float scaledDelta) {
    if (delayedDestroys_.empty()) return;
    std::vector<GameObject*> due;
    for (auto& d : delayedDestroys_) {
        // With 0.5 left and steps of 0.3, the first leaves 0.2 and the second -0.1, so the object
        // falls due on the second. A scaled delta of 0 holds the countdown.
        d.remaining -= scaledDelta;
        if (d.remaining <= 0.0f)
            if (GameObject* o = d.object.Get()) due.push_back(o);
    }
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return d.remaining <= 0.0f || !d.object; });
    for (GameObject* o : due) Destroy(o);
}

void Scene::KillComponent(Component* c) {
    if (c->destroyed_) return;
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
    // Set between the two handlers: lookups still find the component during OnDisable but no
    // longer during OnDestroy. One that never woke gets neither call.
    c->destroyed_ = true;
    if (c->awoken_) c->OnDestroy();
    c->timers_.clear();
}

void Scene::DestroyNow(GameObject* object) {
    std::vector<GameObject*> subtree;
    // Collected again rather than kept from Destroy, as children may have been attached since; the
    // marking below reaches them too.
    CollectSubtree(object, subtree);
    for (GameObject* o : subtree) o->MarkDestroying();
    for (GameObject* o : subtree)
        for (size_t i = 0; i < o->components_.size(); ++i) KillComponent(o->components_[i].get());
    if (object->parent_) {
        auto& siblings = object->parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), object), siblings.end());
        object->parent_ = nullptr;
    }
    for (GameObject* o : subtree) o->dead_ = true;
}

void Scene::Compact() {
    auto deadComponent = [](Component* c) { return !c || c->destroyed_; };
    // These lists go first because they hold bare pointers: once the owners below free a
    // component, reading its destroyed_ flag would touch freed memory.
    std::erase_if(components_, deadComponent);
    // Step lists may still hold pointers about to be freed; the new version forces a rebuild
    // before they are used again.
    ++componentsVersion_;
    std::erase_if(pendingStart_, deadComponent);
    std::erase_if(pendingAwake_, deadComponent);
    for (auto& o : objects_)
        if (!o->dead_)
            if (std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; }))
            {
                o->componentSteps_ = ~0u;
                ++GameObject::componentsEpoch_;
            }
    if (std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->dead_; }))
        ++GameObject::componentsEpoch_;  // their components went with them
}

void Scene::FlushDestroys() {
    bool any = false;
    // OnDestroy handlers may destroy more; bounded so that a handler that keeps spawning cannot hang us.
    for (int round = 0; round < 64 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
        // Handlers add to the emptied member queue, not to the one being walked, and the next
        // round picks those up. What is left after 64 rounds waits for the next flush.
        auto objects = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : objects)
            if (GameObject* o = ref.Get(); o && !o->dead_) {
                DestroyNow(o);
                any = true;
            }
        auto components = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& ref : components)
            if (Component* c = ref.Get()) {
                KillComponent(c);
                any = true;
            }
    }
    if (any || componentsDirty_) {
        Compact();
        componentsDirty_ = false;
    }
}

void Scene::DestroyAll() {
    loaded_ = false;
    delayedDestroys_.clear();
    // Marked in a pass of its own, so the first handler to run already finds the other objects
    // going down.
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->MarkDestroying();
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        for (size_t j = 0; j < o->components_.size(); ++j) KillComponent(o->components_[j].get());
    }
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    components_.clear();
    ++componentsVersion_;
    pendingStart_.clear();
    pendingAwake_.clear();
    // Children first, so no object outlives a parent that points at it.
    while (!objects_.empty()) objects_.pop_back();
}

void Scene::MoveRootTo(GameObject* root, Scene& target) {
    if (!root || root->parent_ || &target == this || root->scene_ != this) return;
    std::vector<GameObject*> subtree;
    CollectSubtree(root, subtree);
    for (GameObject* o : subtree) {
        auto it = std::find_if(objects_.begin(), objects_.end(), [&](const auto& p) { return p.get() == o; });
        if (it == objects_.end()) continue;
        // The unique_ptr changes hands while the object stays at its address, so pointers and Refs
        // to it remain good.
        target.objects_.push_back(std::move(*it));
        objects_.erase(it);
        o->scene_ = &target;
        for (auto& c : o->components_) {
            Component* raw = c.get();
            // Null, not erase: the scene may be walking this list right now.
            std::replace(components_.begin(), components_.end(), raw, static_cast<Component*>(nullptr));
            for (StepCache& cache : stepCaches_)
                std::replace(cache.list.begin(), cache.list.end(), raw, static_cast<Component*>(nullptr));
            target.components_.push_back(raw);
            // A Start still owed moves along, so it runs in the target scene and not here.
            if (std::find(pendingStart_.begin(), pendingStart_.end(), raw) != pendingStart_.end()) {
                std::replace(pendingStart_.begin(), pendingStart_.end(), raw,
                             static_cast<Component*>(nullptr));
                target.pendingStart_.push_back(raw);
            }
        }
    }
    // Makes the next FlushDestroys compact away the nulls left above, even if nothing was
    // destroyed.
    componentsDirty_ = true;
    ++componentsVersion_;
    ++target.componentsVersion_;
}

}  // namespace engine
