// The frame loop and scene changes.
#include "engine/core/engine.h"

#include <algorithm>
#include <future>

#include <spdlog/spdlog.h>

#include "engine/core/tween.h"

namespace engine {

namespace {
// Runs frames over a persistent and an active scene, and swaps the active one. Frame updates the
// time first, then takes scenes, systems, timers and tweens through fixed phases that all read
// that same time. LoadScene and LoadSceneAsync only record a request, which
// ApplyPendingSceneChange carries out as the last act of a frame, when no phase is still walking
// the old scene. LoadSceneNow and ResetActiveScene swap at once. Other threads hand work over
// through Post, whose queue has its own mutex.
Engine* g_current = nullptr;
}  // namespace

// One background load. The future is valid only when a worker was started and its result has not
// been taken yet; headless jobs never have one.
struct Engine::AsyncJob {
    std::shared_ptr<AsyncSceneLoad> op;
    std::future<std::shared_ptr<const void>> future;
    // Shared with the worker, which may write it during Prepare; it is read only after Prepare has
    // finished.
    std::shared_ptr<std::string> error = std::make_shared<std::string>();
    std::shared_ptr<const void> prepared;
    bool ready = false;
};

Engine::Engine(EngineConfig config)
    : config_(config),
      tweens_(std::make_unique<TweenScheduler>()),
      steppedClock_(std::chrono::system_clock::now()),
      persistent_(std::make_unique<Scene>(*this, "DontDestroyOnLoad")),
      active_(std::make_unique<Scene>(*this, "Untitled")) {
    // Headless time moves only as frames step it, so it does not depend on how fast the machine
    // runs.
    clock_ = config_.headless ? static_cast<const Clock*>(&steppedClock_) : &systemClock_;
    g_current = this;
}

Engine::~Engine() {
    // Workers may still be inside Prepare, so they are waited for before teardown starts.
    for (auto& job : asyncJobs_)
        if (job->future.valid()) job->future.wait();
    // Tweens and objects go while the systems still exist, so teardown hooks can still reach a
    // system.
    tweens_->KillAll();
    active_->DestroyAll();
    persistent_->DestroyAll();
    systems_.clear();
    // A later engine may have taken over the pointer; it is then left alone.
    if (g_current == this) g_current = nullptr;
}

Engine* Engine::Current() { return g_current; }

void Engine::SetClock(const Clock* clock) { clock_ = clock ? clock : &steppedClock_; }

void Engine::SetApplicationPaused(bool paused) {
    if (paused == applicationPaused_) return;
    applicationPaused_ = paused;
    ForEachScene([&](Scene* s) { s->SendApplicationPause(paused); });
    for (size_t i = 0; i < pauseListeners_.size(); ++i) pauseListeners_[i](paused);
}

void Engine::Post(std::function<void()> fn) {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(fn));
}

void Engine::RunPosted() {
    std::vector<std::function<void()>> batch;
    {
        // The queue is swapped out so that callbacks run without the lock. One that calls Post
        // would otherwise lock the same mutex twice; its function now waits for the next frame.
        std::lock_guard lock(postMutex_);
        batch.swap(posted_);
    }
    for (auto& fn : batch) fn();
}

void Engine::Frame(float rawDelta) {
    const float clamped = std::clamp(rawDelta, 0.0f, Time::kMaxDelta);
    time_.unscaledDelta = clamped;
    time_.delta = clamped * time_.scale;
    time_.time += time_.delta;
    time_.unscaledTime += clamped;
    // Read from the clock, not summed, so a stall longer than kMaxDelta counts in full here but
    // not in unscaledTime.
    time_.realtimeSinceStartup = clock_->Monotonic();
    ++time_.frameCount;


    // 1. Callbacks queued by other threads.
    RunPosted();

    // 2. Input.
    ForEachSystem([&](EngineSystem& s) { s.ProcessInput(*this); });

    // 3. Fixed steps on scaled time; a paused world takes none.
    if (time_.scale >= Time::kPausedScale) {
        time_.fixedAccumulator += time_.delta;
        // The tolerance accepts a sum that rounding left just short of a step. With steps of 0.02
        // s and frames of 1/60 s, the first frame takes none and the next five take one each, the
        // sixth landing right on the boundary.
        while (time_.fixedAccumulator >= static_cast<double>(time_.fixedDelta) - 1e-7) {
            time_.fixedAccumulator -= time_.fixedDelta;
            time_.inFixedStep = true;
            // Repeated before each step, so a component created in the previous step gets Start
            // before its first FixedUpdate.
            ForEachScene([&](Scene* s) { s->RunStarts(); });
            ForEachScene([&](Scene* s) { s->RunFixedUpdate(); });
            ForEachSystem([&](EngineSystem& sys) { sys.FixedStep(*this, time_.fixedDelta); });
            time_.fixedTime += time_.fixedDelta;
            ++time_.fixedStepCount;
            time_.inFixedStep = false;
        }
    }

    // 4. Frame update, then the components' own timers.
    ForEachScene([&](Scene* s) { s->RunStarts(); });
    ForEachScene([&](Scene* s) { s->RunUpdate(); });
    ForEachSystem([&](EngineSystem& sys) { sys.AfterUpdate(*this); });
    ForEachScene([&](Scene* s) { s->RunTimers(time_.delta, time_.unscaledDelta); });

    // 5. Tweens and delayed calls.
    tweens_->Advance(time_.delta, time_.unscaledDelta);

    // 6. Late update, render, end of frame.
    ForEachScene([&](Scene* s) { s->RunLateUpdate(); });
    ForEachSystem([&](EngineSystem& sys) { sys.Render(*this); });
    // Moved out first, so a callback that calls AtEndOfFrame queues for the next frame instead of
    // growing the list being walked.
    auto endOfFrame = std::move(endOfFrame_);
    endOfFrame_.clear();
    for (auto& fn : endOfFrame) fn();

    // 7. Deferred destroys, then a pending scene change.
    ForEachScene([&](Scene* s) { s->AdvanceDelayedDestroys(time_.delta); });
    ForEachScene([&](Scene* s) { s->FlushDestroys(); });
    ApplyPendingSceneChange();
}

int64_t Engine::RunFor(double seconds) {
    const double dt = config_.headlessFrameDelta;
    // Rounds to the nearest frame. As a float, 1/60 is slightly too large, so 1 second divides to
    // 59.999997, which truncation alone would make 59 instead of 60.
    const auto frames = static_cast<int64_t>(seconds / dt + 0.5);
    RunFrames(frames);
    return frames;
}

void Engine::RunFrames(int64_t frames) {
    const float dt = config_.headlessFrameDelta;
    for (int64_t i = 0; i < frames && !quitRequested_; ++i) {
        // An injected clock is left to its owner. The step comes before Frame, so the frame reads
        // its own time.
        if (clock_ == &steppedClock_) steppedClock_.Advance(dt);
        Frame(dt);
    }
}

bool Engine::LoadScene(const std::string& name) {
    if (!loader_ || !loader_->Exists(name)) {
        spdlog::error("Scene '{}' is not in the build list", name);
        return false;
    }
    // A second call before the frame ends overwrites the name, so the last request wins.
    pendingScene_ = name;
    return true;
}

std::shared_ptr<AsyncSceneLoad> Engine::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncSceneLoad>();
    op->sceneName = name;
    if (!loader_ || !loader_->Exists(name)) {
        spdlog::error("Scene '{}' is not in the build list", name);
        // The caller gets a finished, failed operation rather than null, and no job is queued.
        op->failed = true;
        op->isDone = true;
        op->error = "unknown scene";
        return op;
    }
    auto job = std::make_shared<AsyncJob>();
    job->op = op;
    if (!config_.headless) {
        // Reading and parsing happen off the main thread; building waits for activation.
        auto loader = loader_;
        auto error = job->error;
        // The lambda owns copies of all it uses, so replacing the loader meanwhile does not pull
        // it from under the worker.
        job->future = std::async(std::launch::async, [loader, name, error] { return loader->Prepare(name, *error); });
    }
    asyncJobs_.push_back(job);
    return op;
}

bool Engine::LoadSceneNow(const std::string& name, std::string* error) {
    std::string err;
    if (!loader_ || !loader_->Exists(name)) {
        err = "scene '" + name + "' is not in the build list";
    } else if (auto prepared = loader_->Prepare(name, err)) {
        // A failed Prepare leaves the old scene in place, but ReplaceActive has already destroyed
        // it by the time Build can fail.
        if (ReplaceActive(name, prepared, err)) return true;
    }
    spdlog::error("Cannot load scene '{}': {}", name, err);
    if (error) *error = err;
    return false;
}

Scene& Engine::ResetActiveScene(const std::string& name) {
    ForEachSystem([&](EngineSystem& s) { s.OnSceneUnloading(*this, *active_); });
    active_->DestroyAll();
    active_ = std::make_unique<Scene>(*this, name);
    ForEachSystem([&](EngineSystem& s) { s.OnSceneLoaded(*this, *active_); });
    return *active_;
}

void Engine::DontDestroyOnLoad(GameObject* root) {
    if (!root) return;
    while (root->parent()) root = root->parent();
    // Already persistent, so a repeated call changes nothing.
    if (&root->scene() == persistent_.get()) return;
    root->scene().MoveRootTo(root, *persistent_);
}

bool Engine::ReplaceActive(const std::string& name, const std::shared_ptr<const void>& prepared,
                           std::string& error) {
    ForEachSystem([&](EngineSystem& s) { s.OnSceneUnloading(*this, *active_); });
    active_->DestroyAll();
    active_ = std::make_unique<Scene>(*this, name);
    active_->BeginBuild();
    const bool ok = loader_->Build(*active_, prepared, error);
    // Runs even when Build failed, to keep the pair matched; the hooks and listeners below are
    // called in that case too.
    active_->EndBuild();
    ForEachSystem([&](EngineSystem& s) { s.OnSceneLoaded(*this, *active_); });
    for (auto& fn : sceneLoaded_) fn(*active_);
    return ok;
}

void Engine::ApplyPendingSceneChange() {
    for (auto& job : asyncJobs_) {
        if (job->ready || job->op->isDone) continue;
        // No worker was started, so the scene is prepared here, blocking this frame.
        if (!job->future.valid()) {
            job->prepared = loader_->Prepare(job->op->sceneName, *job->error);
            job->ready = true;
        } else if (deterministicSceneLoads_ ||
                   job->future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            // Blocks until the worker is done when loads are deterministic; otherwise the zero
            // wait has shown that the result is there.
            job->prepared = job->future.get();
            job->ready = true;
        }
        if (job->ready) {
            job->op->progress = 0.9f;
            if (!job->prepared) {
                job->op->failed = true;
                job->op->isDone = true;
                job->op->error = *job->error;
                spdlog::error("Cannot load scene '{}': {}", job->op->sceneName, job->op->error);
            }
        }
    }
    // Activate the first ready load that is allowed to; a plain LoadScene wins over async ones.
    if (!pendingScene_.empty()) {
        // Taken and cleared before loading, so a LoadScene call made by a hook of the new scene is
        // kept for the next frame.
        const std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        LoadSceneNow(name);
    } else {
        for (auto& job : asyncJobs_) {
            // At most one load activates per frame; a held one stays queued until
            // allowSceneActivation is set.
            if (job->ready && !job->op->isDone && job->op->allowSceneActivation) {
                std::string err;
                if (!ReplaceActive(job->op->sceneName, job->prepared, err)) job->op->error = err;
                job->op->progress = 1.0f;
                job->op->isDone = true;
                break;
            }
        }
    }
    // Drops activated and failed jobs alike; the caller's shared pointer keeps the operation
    // readable.
    std::erase_if(asyncJobs_, [](const std::shared_ptr<AsyncJob>& j) { return j->op->isDone; });
}

}  // namespace engine
