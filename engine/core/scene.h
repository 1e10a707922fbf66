// A scene: the game objects it owns, in creation order, and the per-frame walk over their components.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace engine {

class Engine;

class Scene {
  public:
    Scene(Engine& engine, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Engine& engine() const { return *engine_; }
    bool isLoaded() const { return loaded_; }

    // Creates an object at the root (or under parent). Awake/OnEnable of its components run as they are
    // added, unless a build batch is open, in which case they run when the outermost batch closes.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);

    // Deferred: the object and its children go at the end of the frame (after `delay` s of scaled time).
    void Destroy(GameObject* object, float delay = 0.0f);
    void Destroy(Component* component);

    // While a batch is open, components get Awake/OnEnable only when it closes (after fields and
    // references of the whole batch are set), in creation order.
    void BeginBuild();
    void EndBuild();

    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    std::vector<GameObject*> RootObjects() const;
    // First object with this name (active or not), or the object at a "Root/Child" path.
    GameObject* Find(std::string_view nameOrPath) const;
    size_t ObjectCount() const;

    // Active, enabled components of a type, in creation order.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (auto* t = dynamic_cast<T*>(c))
                if (!c->destroyed_ && (includeInactive || c->isActiveAndEnabled())) out.push_back(t);
        return out;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Component* c : components_)
            if (auto* t = dynamic_cast<T*>(c))
                if (!c->destroyed_ && (includeInactive || c->isActiveAndEnabled())) return t;
        return nullptr;
    }
    size_t CountComponents(std::string_view typeName, bool includeInactive = false) const;
    const std::vector<Component*>& components() const { return components_; }

    // Frame phases, driven by the engine.
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunTimers(float scaledDelta, float unscaledDelta);
    void RunLateUpdate();
    void SendApplicationPause(bool paused);
    void AdvanceDelayedDestroys(float scaledDelta);
    void FlushDestroys();
    // Destroys every object at once (scene unload); OnDisable/OnDestroy run for each component.
    void DestroyAll();

    // Moves a root object (and its children) into another scene, e.g. the persistent one.
    void MoveRootTo(GameObject* root, Scene& target);

  private:
    friend class GameObject;
    friend class Component;
    void Register(Component* component);
    void QueueAwake(Component* component);
    void Activate(Component* component);
    void KillComponent(Component* component);
    void Compact();
    void CollectSubtree(GameObject* object, std::vector<GameObject*>& out);
    void DestroyNow(GameObject* object);

    Engine* engine_;
    std::string name_;
    bool loaded_ = true;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;
    uint64_t componentsVersion_ = 0;  // changes whenever components_ does
    struct StepCache {
        uint64_t version = ~0ull;
        std::vector<Component*> list;
    };
    std::array<StepCache, 3> stepCaches_;  // fixed update, update, late update
    std::vector<Component*>& StepList(unsigned step);
    std::vector<Component*> pendingStart_;
    std::vector<Component*> pendingAwake_;
    int buildDepth_ = 0;
    struct DelayedDestroy {
        Ref<GameObject> object;
        float remaining;
    };
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    bool componentsDirty_ = false;
};

}  // namespace engine
