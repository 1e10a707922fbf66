// The engine: time, scenes, systems and the frame loop in its fixed order.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace engine {

class Engine;
class TweenScheduler;

// A service plugged into the frame loop (physics, navigation, input, audio, rendering).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Frame phase 2: input (UI hit testing and clicks first, then global finger events).
    virtual void ProcessInput(Engine&) {}
    // Frame phase 3, each fixed step after the components' FixedUpdate (physics step, then triggers).
    virtual void FixedStep(Engine&, float) {}
    // After the components' Update (navigation agents move here).
    virtual void AfterUpdate(Engine&) {}
    // Frame phase 6, after LateUpdate.
    virtual void Render(Engine&) {}
    virtual void OnSceneLoaded(Engine&, Scene&) {}
    virtual void OnSceneUnloading(Engine&, Scene&) {}
};

// Reads scenes by name; Prepare may run on a worker thread, Build runs on the main thread.
class SceneLoader {
public:
    virtual ~SceneLoader() = default;
    virtual bool Exists(const std::string& name) const = 0;
    virtual std::shared_ptr<const void> Prepare(const std::string& name, std::string& error) = 0;
    virtual bool Build(Scene& scene, const std::shared_ptr<const void>& prepared, std::string& error) = 0;
};

struct AsyncSceneLoad {
    std::string sceneName;
    float progress = 0;  // 0 .. 0.9 while loading or held, 1 when done
    bool allowSceneActivation = true;
    bool isDone = false;
    bool failed = false;
    std::string error;
};

struct EngineConfig {
    bool headless = true;
    // Headless runs use a fixed frame delta.
    float headlessFrameDelta = 1.0f / 60.0f;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (the last one constructed and not yet destroyed).
    static Engine* Current();

    const EngineConfig& config() const { return config_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    PauseStack& pauses() { return pauses_; }
    TweenScheduler& tweens() { return *tweens_; }
    const Clock& clock() const { return *clock_; }
    // The engine does not own an injected clock; it must outlive the engine.
    void SetClock(const Clock* clock);

    template <class T, class... Args>
    T* AddSystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = s.get();
        systems_.push_back(std::move(s));
        return raw;
    }
    template <class T>
    T* GetSystem() const {
        for (const auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // Scenes: the active one and the persistent one that survives loads.
    Scene& activeScene() { return *active_; }
    Scene& persistentScene() { return *persistent_; }
    void SetSceneLoader(std::shared_ptr<SceneLoader> loader) { loader_ = std::move(loader); }
    SceneLoader* sceneLoader() const { return loader_.get(); }
    // Replaces the active scene at the end of this frame. Returns false (and logs) for an unknown scene.
    bool LoadScene(const std::string& name);
    // Reads the scene in the background; it replaces the active one at the end of the first frame in
    // which it is ready and allowSceneActivation is set.
    std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(const std::string& name);
    // Replaces the active scene right now (start-up, tests); false and an error when it cannot be built.
    bool LoadSceneNow(const std::string& name, std::string* error = nullptr);
    // An empty active scene (tests and tools that build objects by hand).
    Scene& ResetActiveScene(const std::string& name = "Untitled");
    void AddSceneLoadedListener(std::function<void(Scene&)> fn) { sceneLoaded_.push_back(std::move(fn)); }
    // Marks a root object to survive scene loads. A later object that is a copy of a persistent
    // singleton destroys itself instead (see SceneSingleton).
    void DontDestroyOnLoad(GameObject* root);

    // Both scenes, persistent last.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        if (auto* t = active_->FindObjectOfType<T>(includeInactive)) return t;
        return persistent_->FindObjectOfType<T>(includeInactive);
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        auto out = active_->FindObjectsOfType<T>(includeInactive);
        auto more = persistent_->FindObjectsOfType<T>(includeInactive);
        out.insert(out.end(), more.begin(), more.end());
        return out;
    }

    // Runs fn on the main thread at the start of the next frame; safe from any thread.
    void Post(std::function<void()> fn);
    // Runs fn once at the end of this frame (after rendering, before destroys).
    void AtEndOfFrame(std::function<void()> fn) { endOfFrame_.push_back(std::move(fn)); }

    // One frame of the loop with the given raw (unscaled) delta in seconds.
    void Frame(float rawDelta);
    // Headless runner: frames of the configured fixed length until `seconds` of unscaled time passed.
    int64_t RunFor(double seconds);
    void RunFrames(int64_t frames);

    // The clock used when no other was injected; headless runs step it with each frame.
    ManualClock& steppedClock() { return steppedClock_; }
    // The platform reports the application going to the background and back; repeats are ignored.
    // Components hear it through Component::OnApplicationPause, listeners after them.
    void SetApplicationPaused(bool paused);
    bool applicationPaused() const { return applicationPaused_; }
    void AddApplicationPauseListener(std::function<void(bool)> fn) { pauseListeners_.push_back(std::move(fn)); }

    bool quitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    // Background scene loads become ready at the end of the frame that asked for them, as in headless
    // runs (the frame waits for the worker), so a recorded session replays the same.
    void SetDeterministicSceneLoads(bool on) { deterministicSceneLoads_ = on; }

private:
    void RunPosted();
    // Visits the systems by index, so a system added by a hook (first use inside a frame) is safe and
    // joins the walk in progress.
    // Visits the persistent scene, then the active one, read afresh each time: a callback of an earlier
    // phase may have replaced the active scene.
    template <class Fn>
    void ForEachScene(Fn&& fn) {
        fn(persistent_.get());
        fn(active_.get());
    }
    template <class Fn>
    void ForEachSystem(Fn&& fn) {
        for (size_t i = 0; i < systems_.size(); ++i) fn(*systems_[i]);
    }
    void ApplyPendingSceneChange();
    bool ReplaceActive(const std::string& name, const std::shared_ptr<const void>& prepared, std::string& error);

    EngineConfig config_;
    Time time_;
    PauseStack pauses_;
    std::unique_ptr<TweenScheduler> tweens_;
    SystemClock systemClock_;
    ManualClock steppedClock_;
    const Clock* clock_ = nullptr;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;
    std::shared_ptr<SceneLoader> loader_;
    std::vector<std::function<void(Scene&)>> sceneLoaded_;
    std::string pendingScene_;
    std::shared_ptr<const void> pendingPrepared_;
    struct AsyncJob;
    std::vector<std::shared_ptr<AsyncJob>> asyncJobs_;
    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> endOfFrame_;
    bool quitRequested_ = false;
    bool applicationPaused_ = false;
    bool deterministicSceneLoads_ = false;
    std::vector<std::function<void(bool)>> pauseListeners_;
};

// Scene singletons: Instance() caches a Ref and finds the first object of the type when it is empty.
template <class T>
class SceneSingleton {
public:
    static T* Instance() {
        if (T* t = instance_.Get()) return t;
        if (Engine* e = Engine::Current()) instance_ = e->FindObjectOfType<T>();
        return instance_.Get();
    }
    static void SetInstance(T* t) { instance_ = t; }

private:
    static inline Ref<T> instance_;
};

}  // namespace engine
