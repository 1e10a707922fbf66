// Tweens and delayed calls: one scheduler that animates values over time, and small copyable handles to them.
//
// Order and timing, per Advance (frame phase 5):
// - Live tweens advance in creation order; scaled ones by the scaled delta, real-time ones (the default)
//   by the unscaled delta. At time scale 0 scaled tweens keep their values.
// - A tween created during an Advance (from any callback) starts advancing on the next Advance, so a
//   delayed call of 0 s runs at the next Advance after it was created, never in the one that made it.
// - A tween with a target (transform tweens set it to the transform's object) is killed silently, with no
//   callback at all, at its next advance after the target was destroyed; it never touches the target again.
// - Callbacks may create tweens, kill any tween (their own too), kill all, and destroy objects.
// - Start values are read when a tween starts, that is after its delay, unless From set them.
// - Handles are cheap values; on a tween that completed or was killed every operation does nothing.
//   Handles must not outlive the scheduler (the engine).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/ease.h"
#include "engine/core/object.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

class Transform;
class TweenScheduler;

enum class LoopType : uint8_t {
    Restart,      // every loop runs from the start value to the end value
    Yoyo,         // odd loops run backwards
    Incremental,  // every loop continues from where the previous one ended
};

enum class RotateMode : uint8_t {
    Shortest,      // to the target orientation the shortest way (at most 180 degrees)
    Beyond360,     // Euler angles interpolated as numbers, so 0 -> 720 spins twice
    LocalAxisAdd,  // the Euler angles are added about the object's own axes (always relative)
};

// What every handle can do; TweenApi below adds the fluent setters.
class TweenHandle {
  public:
    TweenHandle() = default;

    // Alive: not completed, not killed (a paused tween is alive).
    bool IsActive() const;
    bool IsPlaying() const;
    // Seconds played since the delay ended, loops included.
    float Elapsed() const;
    // Length of one loop, or of all loops (infinite when looping forever); delay excluded.
    float Duration(bool includeLoops = true) const;
    int CompletedLoops() const;

    // Removes the tween; with complete, it first jumps to its end (see Complete).
    void Kill(bool complete = false) const;
    // Jumps to the end value (a looping-forever tween to the end of its current loop), runs the callbacks
    // due on the way (OnStart, OnUpdate, OnStepComplete, OnComplete; a delayed call runs its function), and
    // removes the tween.
    void Complete() const;

    bool operator==(const TweenHandle& o) const {
        return scheduler_ == o.scheduler_ && index_ == o.index_ && generation_ == o.generation_;
    }
    explicit operator bool() const { return IsActive(); }

  protected:
    friend class TweenScheduler;
    friend class Sequence;
    TweenHandle(TweenScheduler* scheduler, uint32_t index, uint32_t generation)
        : scheduler_(scheduler), index_(index), generation_(generation) {}

    void SetIdImpl(std::string id) const;
    void SetIdImpl(int id) const;
    void SetTargetImpl(Ref<Object> target) const;
    void SetEaseImpl(Ease ease, float overshootOrAmplitude, float period) const;
    void SetDelayImpl(float seconds) const;
    void SetLoopsImpl(int loops, LoopType type) const;
    void SetScaledImpl(bool scaled) const;
    void SetRelativeImpl(bool relative) const;
    void FromCurrentImpl() const;
    void FromImpl(const std::array<float, 4>& value, int components) const;
    void FromIntImpl(int value) const;
    void SetCallbackImpl(int which, std::function<void()> fn) const;
    void SetPausedImpl(bool paused) const;

    TweenScheduler* scheduler_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// Fluent setters; each returns the handle so calls chain. Set options right after creation: the delay,
// relative and From take effect only before the tween starts.
template <class Self>
class TweenApi : public TweenHandle {
  public:
    using TweenHandle::TweenHandle;

    // String and int ids are separate namespaces: Kill("777") does not kill SetId(777).
    Self SetId(std::string id) const { return SetIdImpl(std::move(id)), self(); }
    Self SetId(const char* id) const { return SetIdImpl(std::string(id)), self(); }
    Self SetId(int id) const { return SetIdImpl(id), self(); }
    // The tween dies silently once the target is destroyed, and KillTarget finds it.
    Self SetTarget(Ref<Object> target) const { return SetTargetImpl(target), self(); }
    Self SetEase(Ease ease) const { return SetEaseImpl(ease, -1.0f, -1.0f), self(); }
    // Back overshoot, or Elastic amplitude and period.
    Self SetEase(Ease ease, float overshootOrAmplitude, float period = -1.0f) const {
        return SetEaseImpl(ease, overshootOrAmplitude, period), self();
    }
    Self SetDelay(float seconds) const { return SetDelayImpl(seconds), self(); }
    // loops: -1 forever; 0 and 1 both play once.
    Self SetLoops(int loops, LoopType type = LoopType::Restart) const {
        return SetLoopsImpl(loops, type), self();
    }
    // Scaled time follows Time::scale; the default is real (unscaled) time.
    Self SetScaled(bool scaled = true) const { return SetScaledImpl(scaled), self(); }
    Self SetUpdate(bool realtime) const { return SetScaledImpl(!realtime), self(); }
    // The end value is an offset from the start value.
    Self SetRelative(bool relative = true) const { return SetRelativeImpl(relative), self(); }
    // Swaps the ends: the value jumps to the given end now and tweens back to its current value.
    Self From() const { return FromCurrentImpl(), self(); }
    // The value jumps to `start` now and tweens from there to the end value.
    Self From(float start) const { return FromImpl({start, 0, 0, 0}, 1), self(); }
    Self From(int start) const { return FromIntImpl(start), self(); }
    Self From(Vector3 start) const { return FromImpl({start.x, start.y, start.z, 0}, 3), self(); }
    Self From(Color start) const { return FromImpl({start.r, start.g, start.b, start.a}, 4), self(); }
    Self From(Quaternion start) const { return FromImpl({start.x, start.y, start.z, start.w}, 4), self(); }

    // OnStart: once, when the delay is over. OnUpdate: after every advance from then on (values written).
    // OnStepComplete: at the end of every loop. OnComplete: once, at the end (not when killed).
    // OnKill: when the tween is removed, completed or killed (not when its target died).
    Self OnStart(std::function<void()> fn) const { return SetCallbackImpl(0, std::move(fn)), self(); }
    Self OnUpdate(std::function<void()> fn) const { return SetCallbackImpl(1, std::move(fn)), self(); }
    Self OnStepComplete(std::function<void()> fn) const { return SetCallbackImpl(2, std::move(fn)), self(); }
    Self OnComplete(std::function<void()> fn) const { return SetCallbackImpl(3, std::move(fn)), self(); }
    Self OnKill(std::function<void()> fn) const { return SetCallbackImpl(4, std::move(fn)), self(); }

    Self Pause() const { return SetPausedImpl(true), self(); }
    Self Play() const { return SetPausedImpl(false), self(); }

  private:
    Self self() const { return static_cast<const Self&>(*this); }
};

class Tween final : public TweenApi<Tween> {
  public:
    Tween() = default;

  private:
    friend class TweenScheduler;
    friend class Sequence;
    using TweenApi<Tween>::TweenApi;
};

// A timeline of tweens and callbacks played as one tween. Build it before it starts (its first advance);
// the tweens put into it stop running on their own and their ids and pauses no longer count.
// Sequences use the Linear ease unless told otherwise; loops of Incremental type play as Restart. Playing
// backwards (Yoyo loops) moves the members without firing callbacks.
class Sequence final : public TweenApi<Sequence> {
  public:
    Sequence() = default;
    operator Tween() const { return Tween(scheduler_, index_, generation_); }

    // At the end of the timeline.
    Sequence Append(const TweenHandle& tween) const;
    // At the start of the last tween appended, joined or inserted.
    Sequence Join(const TweenHandle& tween) const;
    // At `seconds` from the start of the timeline.
    Sequence Insert(float seconds, const TweenHandle& tween) const;
    // At the start, pushing everything else back by its length.
    Sequence Prepend(const TweenHandle& tween) const;
    Sequence AppendInterval(float seconds) const;
    Sequence PrependInterval(float seconds) const;
    Sequence AppendCallback(std::function<void()> fn) const;
    Sequence InsertCallback(float seconds, std::function<void()> fn) const;

  private:
    friend class TweenScheduler;
    using TweenApi<Sequence>::TweenApi;
};

class TweenScheduler {
  public:
    TweenScheduler();
    ~TweenScheduler();
    TweenScheduler(const TweenScheduler&) = delete;
    TweenScheduler& operator=(const TweenScheduler&) = delete;

    // Runs fn once after `delay` seconds (real time unless SetScaled); with loops, at the end of each loop.
    Tween DelayedCall(float delay, std::function<void()> fn);

    // A value read through `get` and written through `set`; the getter's return type picks the kind:
    // float, int (a counter, rounded to the nearest whole number), Vector3 or Color.
    template <class Get, class Set>
    Tween To(Get&& get, Set&& set, std::decay_t<std::invoke_result_t<Get&>> to, float duration) {
        using T = std::decay_t<std::invoke_result_t<Get&>>;
        static_assert(std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, Vector3> ||
                          std::is_same_v<T, Color>,
                      "To tweens float, int, Vector3 or Color values");
        return ToImpl(std::function<T()>(std::forward<Get>(get)),
                      std::function<void(T)>(std::forward<Set>(set)), to, duration);
    }
    // A float from `from` to `to`, handed to onValue (no property behind it).
    Tween Value(float from, float to, float duration, std::function<void(float)> onValue);
    // A generic alpha (canvas groups, images): a float tween whose target is `target`.
    Tween Fade(Ref<Object> target, std::function<float()> get, std::function<void(float)> set, float to,
               float duration);

    // Transform tweens; their target is the transform's game object.
    Tween Move(Transform& target, Vector3 to, float duration);
    Tween LocalMove(Transform& target, Vector3 to, float duration);
    Tween Rotate(Transform& target, Vector3 eulerDegrees, float duration,
                 RotateMode mode = RotateMode::Shortest);
    Tween Rotate(Transform& target, Quaternion to, float duration);
    Tween LocalRotate(Transform& target, Vector3 eulerDegrees, float duration,
                      RotateMode mode = RotateMode::Shortest);
    Tween LocalRotate(Transform& target, Quaternion to, float duration);
    Tween Scale(Transform& target, Vector3 to, float duration);
    Tween Scale(Transform& target, float to, float duration);
    // Travels to `to` while hopping `jumps` times, each arc `jumpPower` high above the straight path.
    Tween Jump(Transform& target, Vector3 to, float jumpPower, int jumps, float duration);
    Tween LocalJump(Transform& target, Vector3 to, float jumpPower, int jumps, float duration);
    // Shakes the local position, scale or rotation (Euler degrees) by `punch` and returns to the start:
    // `vibrato` oscillations over the duration (0: one push out and back), each swing past the start
    // scaled by `elasticity` (0..1), all decaying to rest.
    Tween PunchPosition(Transform& target, Vector3 punch, float duration, int vibrato = 10,
                        float elasticity = 1);
    Tween PunchScale(Transform& target, Vector3 punch, float duration, int vibrato = 10,
                     float elasticity = 1);
    Tween PunchRotation(Transform& target, Vector3 punch, float duration, int vibrato = 10,
                        float elasticity = 1);

    Sequence CreateSequence();

    // Kills live tweens (sequence members excepted) by id, by target, or all; returns how many. With
    // complete, each first jumps to its end. Tweens created by the callbacks of a kill are not killed by it.
    int Kill(const std::string& id, bool complete = false);
    int Kill(int id, bool complete = false);
    int KillTarget(const Object* target, bool complete = false);
    int KillTarget(const Transform& target, bool complete = false);
    template <class T>
    int KillTarget(const Ref<T>& target, bool complete = false) {
        return KillTarget(static_cast<const Object*>(target.Get()), complete);
    }
    int KillAll(bool complete = false);

    // Whether a live tween carries the id (or target); with playing, only unpaused ones count.
    bool IsTweening(const std::string& id, bool playing = false) const;
    bool IsTweening(int id, bool playing = false) const;
    bool IsTweeningTarget(const Object* target, bool playing = false) const;

    // Ease of new tweens (sequences excepted). OutQuad unless changed.
    void SetDefaultEase(Ease ease) { defaultEase_ = ease; }
    Ease defaultEase() const { return defaultEase_; }
    // Prepares room for this many tweens so that creating them does not allocate slot storage.
    void SetCapacity(size_t tweens);

    // Frame phase 5.
    void Advance(float scaledDelta, float unscaledDelta);
    // Live tweens, sequence members excepted.
    size_t ActiveCount() const;

  private:
    friend class TweenHandle;
    friend class Sequence;
    struct Impl;

    Tween ToImpl(std::function<float()> get, std::function<void(float)> set, float to, float duration);
    Tween ToImpl(std::function<int()> get, std::function<void(int)> set, int to, float duration);
    Tween ToImpl(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to, float duration);
    Tween ToImpl(std::function<Color()> get, std::function<void(Color)> set, Color to, float duration);
    Tween Handle(uint32_t index);

    std::unique_ptr<Impl> impl_;
    Ease defaultEase_ = Ease::OutQuad;
};

}  // namespace engine
