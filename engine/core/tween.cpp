// The tween scheduler: slots in stable chunks, a creation-ordered run list, and frees deferred to a safe
// point.
#include "engine/core/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace engine {

namespace {

// Runs tweens, delayed calls and sequences from one pool of slots. The scheduler's factories fill
// a slot and hand out a handle of index and generation, and setters change the slot through it.
// Advance moves each unpaused top-level tween with Goto, which captures start values on first
// play, writes the value and fires callbacks; a sequence passes its time on to its members through
// Drive. Callbacks may create or kill tweens, so a kill marks the slot dead and Compact frees it
// once no advance or callback is running.
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// A chunk holds 256 slots. At splits an index with this shift and the matching mask: index 600 is
// chunk 2 (600 >> 8), slot 88 (600 & 255).
constexpr uint32_t kChunkShift = 8;
constexpr uint32_t kChunkSize = 1u << kChunkShift;

// IsTransformKind treats each kind except Call, Value and Sequence as one whose target is a
// GameObject, so a new kind without a transform has to be excluded there.
enum class Kind : uint8_t {
    Call,
    Value,  // through a getter and a setter (see Access)
    Move,
    LocalMove,
    Rotate,
    LocalRotate,
    Scale,
    Jump,
    LocalJump,
    PunchPosition,
    PunchScale,
    PunchRotation,
    Sequence,
};

// The values index Slot::callbacks and reach SetCallbackImpl as plain ints, so their order has to
// agree with its callers; kCallbackCount is the array size.
enum Callback : uint8_t { kOnStart, kOnUpdate, kOnStepComplete, kOnComplete, kOnKill, kCallbackCount };

// Says which of stringId and intId counts, so the string "1" and the number 1 are different ids.
enum class IdKind : uint8_t { None, String, Int };

template <class T>
struct Access {
    std::function<T()> get;
    std::function<void(T)> set;
};
using Accessor = std::variant<std::monostate, Access<float>, Access<int>, Access<Vector3>, Access<Color>>;

// One shape for the values tweens interpolate: floats use v[0], vectors v[0] to v[2], colours r,
// g, b, a, quaternions x, y, z, w. Ints go through startInt and endInt instead, since a float
// holds consecutive whole numbers exactly only up to 2^24.
struct Value4 {
    float v[4] = {0, 0, 0, 0};
};

// An entry of a sequence's timeline: a member tween, or a callback when child is kNone.
struct SequenceEntry {
    uint32_t child = kNone;
    double at = 0;
    std::function<void()> callback;
    // Keeps the callback from running again on the next move; cleared when the timeline goes back
    // before `at` or rewinds.
    bool fired = false;
};

// Fields in the order one advance reads them: timing and flags first, then the values, then the rest.
struct Slot {
    // Raised on each release, so a handle to an earlier tween in this slot no longer resolves.
    uint32_t generation = 1;
    bool used = false;
    // Killed but not yet freed: handles stop resolving at once, while code still working on the
    // slot can read it.
    bool dead = false;
    bool paused = false;
    // Stays set through Rewind, so later loops of a sequence reuse the captured start values and
    // do not repeat OnStart.
    bool started = false;
    bool completeFired = false;
    bool scaled = false;
    bool relative = false;
    bool fromSet = false;
    // Separates a tween that has no target from one whose target is gone: only the second is
    // dropped.
    bool hasTarget = false;
    bool hasOnUpdate = false;
    // Tells whether `end` of a Shortest rotation already holds a quaternion or still Euler degrees
    // waiting for ResolveRotationEnd.
    bool endIsQuaternion = false;
    Kind kind = Kind::Call;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    RotateMode rotateMode = RotateMode::Shortest;
    IdKind idKind = IdKind::None;
    uint32_t parent = kNone;  // the sequence that owns it
    int loops = 1;            // -1: forever
    int completedLoops = 0;
    float delay = 0;
    float duration = 0;
    double position = 0;  // seconds since it began to play, delay included
    float easeParam = -1.0f;
    float easePeriod = -1.0f;
    // Jump: power and number of jumps. Punch: elasticity and vibrato.
    float shapeFloat = 0;
    int shapeInt = 0;
    // The layout depends on the kind. Shortest rotations hold quaternions, Beyond360 ones Euler
    // degrees so that turns above 360 survive, and LocalAxisAdd a quaternion start with an Euler
    // offset as end. For punches `end` is the punch offset.
    Value4 start, end;
    int64_t startInt = 0, endInt = 0;
    Accessor access;
    Ref<Object> target;
    std::function<void()> call;
    std::function<void()> callbacks[kCallbackCount];
    int intId = 0;
    std::string stringId;
    // Sequence timeline.
    std::vector<SequenceEntry> entries;
    // Where Join places its tween: the start time of the member added last. Callbacks and
    // intervals appended later leave it in place.
    double lastEntryAt = 0;
    double timeline = 0;  // where the members were last moved to
};

Value4 FromVector(Vector3 v) {
    return {{v.x, v.y, v.z, 0}};
}
Value4 FromColor(Color c) {
    return {{c.r, c.g, c.b, c.a}};
}
Value4 FromQuaternion(Quaternion q) {
    return {{q.x, q.y, q.z, q.w}};
}
Vector3 ToVector(const Value4& a) {
    return {a.v[0], a.v[1], a.v[2]};
}
Color ToColor(const Value4& a) {
    return {a.v[0], a.v[1], a.v[2], a.v[3]};
}
Quaternion ToQuaternion(const Value4& a) {
    return {a.v[0], a.v[1], a.v[2], a.v[3]};
}

// Exact at both ends, so a finished tween lands on its end value to the bit.
float Mix(float a, float b, float e) {
    if (e == 1.0f) return b;
    if (e == 0.0f) return a;
    return a + (b - a) * e;
}

// Start, end and the loop offset of Incremental loops: start + (end - start) * (e + k).
Value4 Interpolate(const Value4& a, const Value4& b, float e, float k) {
    Value4 r;
    // Here k is the loop number of an Incremental tween: from 0 to 10, loop 2 at e = 0.5 gives 5 +
    // 20 = 25.
    for (int i = 0; i < 4; ++i) r.v[i] = Mix(a.v[i], b.v[i], e) + (k != 0.0f ? (b.v[i] - a.v[i]) * k : 0.0f);
    return r;
}

// Slerp without clamping t, so overshooting eases overshoot the rotation too.
Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    // FromImpl may apply a rotation whose end is still Euler degrees; at t = 0 that end goes
    // unread.
    if (t == 0.0f) return a;
    if (t == 1.0f) return b;
    double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    double sign = 1.0;
    // q and -q are the same rotation. Flipping the sign of b when the dot product is negative
    // takes the shorter arc.
    if (dot < 0) {
        dot = -dot;
        sign = -1.0;
    }
    double wa, wb;
    // With the quaternions less than about 1.8 degrees apart, sin(theta) nears 0 and the division
    // loses precision, so the weights are linear; Normalized below restores the length.
    if (dot > 0.9995) {
        wa = 1.0 - t;
        wb = t;
    } else {
        const double theta = std::acos(std::min(dot, 1.0));
        const double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    wb *= sign;
    const Quaternion r{static_cast<float>(wa * a.x + wb * b.x), static_cast<float>(wa * a.y + wb * b.y),
                       static_cast<float>(wa * a.z + wb * b.z), static_cast<float>(wa * a.w + wb * b.w)};
    return r.Normalized();
}

// Offset of a punch at progress t, in units of the punch: half-waves of decaying height, the ones
// swinging past the start scaled by elasticity.
float PunchWave(float t, int vibrato, float elasticity) {
    // Zero at both ends, so a punch finishes exactly on its start value; an ease that leaves 0..1
    // also gives no offset there.
    if (t <= 0.0f || t >= 1.0f) return 0.0f;
    // Example: vibrato 2 gives 4 half-waves. At t = 0.375, x is 1.5, the middle of the second one:
    // height 1 - 1/4 = 0.75, swinging back, result -0.75 x elasticity.
    const int halfWaves = std::max(1, 2 * vibrato);
    const float x = t * static_cast<float>(halfWaves);
    const float k = std::floor(x);
    const float s = x - k;
    const float height = 1.0f - k / static_cast<float>(halfWaves);
    const float sign = static_cast<int>(k) % 2 == 0 ? 1.0f : -elasticity;
    return sign * height * std::sin(3.14159265358979f * s);
}

float JumpArc(float e, int jumps) {
    const float t = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(std::max(1, jumps));
    const float s = t - std::floor(t);
    return 4.0f * s * (1.0f - s);
}

bool IsTransformKind(Kind k) {
    return k != Kind::Call && k != Kind::Value && k != Kind::Sequence;
}

}  // namespace

// A slot is either in freeList or in use. Once killed, a top-level slot waits in pendingFree, and
// a member waits for its sequence. An index listed twice as free would hand one slot to two
// tweens.
struct TweenScheduler::Impl {
    // Growing moves the pointers and not the slots, so a Slot& held across a callback that creates
    // tweens stays valid.
    std::vector<std::unique_ptr<Slot[]>> chunks;
    uint32_t slotCount = 0;
    std::vector<uint32_t> freeList;
    std::vector<uint32_t> order;  // slots in creation order; dead and member entries leave at compaction
    std::vector<uint32_t> pendingFree;  // killed slots, freed at compaction
    size_t live = 0;                    // live top-level tweens
    // Above zero while user code, getters and setters included, is running; Compact does nothing
    // then.
    int callbackDepth = 0;
    // Set for the length of Advance: keeps Compact from changing `order` under its loop and turns
    // away a nested Advance.
    bool advancing = false;

    Slot& At(uint32_t i) { return chunks[i >> kChunkShift][i & (kChunkSize - 1)]; }
    const Slot& At(uint32_t i) const { return chunks[i >> kChunkShift][i & (kChunkSize - 1)]; }

    // Maps a handle to its slot. Null for a killed, freed or reused slot, which makes calls on an
    // old handle do nothing.
    Slot* Resolve(uint32_t index, uint32_t generation) {
        if (index >= slotCount) return nullptr;
        Slot& s = At(index);
        return s.used && !s.dead && s.generation == generation ? &s : nullptr;
    }

    void Grow(size_t slots) {
        while (slotCount < slots) {
            if ((slotCount & (kChunkSize - 1)) == 0) chunks.push_back(std::make_unique<Slot[]>(kChunkSize));
            freeList.push_back(slotCount++);
        }
        // Lowest index first, so slots fill in order.
        std::sort(freeList.begin(), freeList.end(), std::greater<>());
    }

    uint32_t Allocate(Kind kind, Ease ease) {
        if (freeList.empty()) Grow(static_cast<size_t>(slotCount) + 1);
        const uint32_t index = freeList.back();
        freeList.pop_back();
        Slot& s = At(index);
        s.used = true;
        s.kind = kind;
        s.ease = ease;
        order.push_back(index);
        ++live;
        return index;
    }

    void Release(uint32_t index) {
        Slot& s = At(index);
        // The reset below drops the callbacks and what they captured, but must not restart the
        // generation at 1, or old handles would match the next tween. Wrapping skips 0.
        const uint32_t generation = s.generation + 1;
        s = Slot{};
        s.generation = generation == 0 ? 1 : generation;
        freeList.push_back(index);
    }

    // User code runs inside this count; no slot is reused while it is above zero.
    template <class Fn>
    void Invoke(Fn& fn) {
        if (!fn) return;
        ++callbackDepth;
        // Counted down by a destructor, so the depth is right even when fn throws.
        struct Done {
            int& depth;
            ~Done() { --depth; }
        } done{callbackDepth};
        fn();
    }

    bool TargetLost(const Slot& s) const { return s.hasTarget && !s.target; }

    // ---- kills ----

    // A killed member stays in its sequence's slot table until the whole sequence is freed, so the
    // sequence can still skip it safely.
    void Kill(uint32_t index, bool silent) {
        Slot& s = At(index);
        // Makes a second kill a no-op, such as OnKill killing its own tween again: live drops once
        // and the slot is queued once.
        if (s.dead || !s.used) return;
        s.dead = true;
        const bool topLevel = s.parent == kNone;
        // Adopt already took members out of the live count, and QueueFree on their sequence queues
        // them, so a member killed alone does neither here.
        if (topLevel) {
            --live;
            QueueFree(index);
        }
        if (s.kind == Kind::Sequence)
            for (const SequenceEntry& e : s.entries)
                if (e.child != kNone) Kill(e.child, silent);
        if (!silent) Invoke(At(index).callbacks[kOnKill]);
    }

    // Queues a sequence with its whole tree of members, those killed earlier included. It starts
    // once per tree, from the kill of the top-level sequence; a second pass would release the
    // slots twice.
    void QueueFree(uint32_t index) {
        pendingFree.push_back(index);
        const Slot& s = At(index);
        if (s.kind == Kind::Sequence)
            for (const SequenceEntry& e : s.entries)
                if (e.child != kNone) QueueFree(e.child);
    }

    // Removes dead and member entries from the run list and frees the killed slots.
    void Compact() {
        // Waits until no advance or callback is running, since both may hold indices or references
        // into the slots. Member entries that linger in `order` while nothing is pending are
        // skipped by the loops over it.
        if (advancing || callbackDepth > 0 || pendingFree.empty()) return;
        // Must come before the releases: Release clears `dead`, and an index left in `order` would
        // then be advanced a second time for whichever tween gets the slot next.
        std::erase_if(order, [this](uint32_t i) {
            const Slot& s = At(i);
            return s.dead || s.parent != kNone;
        });
        for (uint32_t i : pendingFree) Release(i);
        pendingFree.clear();
    }

    void CompactIfLarge() {
        // Keeps scans short when many tweens are killed between advances, without compacting for a
        // few. With 300 pending, 1000 entries compact (1200 > 1000) and 2000 wait.
        if (pendingFree.size() > 256 && pendingFree.size() * 4 > order.size()) Compact();
    }

    // ---- start values and applying values ----

    Transform* TransformOf(const Slot& s) {
        Object* o = s.target.Get();
        // The cast holds because transform kinds get their target from MakeTransformTween, which
        // stores a GameObject, and SetTargetImpl refuses to replace it.
        return o ? &static_cast<GameObject*>(o)->transform() : nullptr;
    }

    // Reads the current value as the tween's kind sees it; false when the target is gone.
    bool ReadCurrent(Slot& s, Value4& out, int64_t& outInt) {
        if (s.kind == Kind::Value) {
            bool ok = true;
            std::visit(
                [&](auto& a) {
                    using A = std::decay_t<decltype(a)>;
                    if constexpr (std::is_same_v<A, std::monostate>) {
                        ok = false;
                    } else {
                        ++callbackDepth;
                        struct Done {
                            int& depth;
                            ~Done() { --depth; }
                        } done{callbackDepth};
                        const auto v = a.get ? a.get() : decltype(a.get()){};
                        using T = std::decay_t<decltype(v)>;
                        if constexpr (std::is_same_v<T, float>)
                            out.v[0] = v;
                        else if constexpr (std::is_same_v<T, int>)
                            outInt = v;
                        else if constexpr (std::is_same_v<T, Vector3>)
                            out = FromVector(v);
                        else
                            out = FromColor(v);
                    }
                },
                s.access);
            return ok;
        }
        Transform* t = TransformOf(s);
        if (!t) return false;
        switch (s.kind) {
            case Kind::Move:
            case Kind::Jump:
                out = FromVector(t->position());
                break;
            case Kind::LocalMove:
            case Kind::LocalJump:
            case Kind::PunchPosition:
                out = FromVector(t->localPosition());
                break;
            case Kind::Scale:
            case Kind::PunchScale:
                out = FromVector(t->localScale());
                break;
            case Kind::Rotate:
            case Kind::LocalRotate: {
                const Quaternion q = s.kind == Kind::Rotate ? t->rotation() : t->localRotation();
                out = s.rotateMode == RotateMode::Beyond360 ? FromVector(q.EulerAngles()) : FromQuaternion(q);
                break;
            }
            case Kind::PunchRotation:
                out = FromQuaternion(t->localRotation());
                break;
            default:
                break;
        }
        return true;
    }

    void WriteValue(Slot& s, const Value4& v, int64_t vInt) {
        if (s.kind == Kind::Value) {
            ++callbackDepth;
            struct Done {
                int& depth;
                ~Done() { --depth; }
            } done{callbackDepth};
            std::visit(
                [&](auto& a) {
                    using A = std::decay_t<decltype(a)>;
                    if constexpr (std::is_same_v<A, Access<float>>) {
                        if (a.set) a.set(v.v[0]);
                    } else if constexpr (std::is_same_v<A, Access<int>>) {
                        if (a.set) a.set(static_cast<int>(vInt));
                    } else if constexpr (std::is_same_v<A, Access<Vector3>>) {
                        if (a.set) a.set(ToVector(v));
                    } else if constexpr (std::is_same_v<A, Access<Color>>) {
                        if (a.set) a.set(ToColor(v));
                    }
                },
                s.access);
            return;
        }
        Transform* t = TransformOf(s);
        if (!t) return;
        switch (s.kind) {
            case Kind::Move:
            case Kind::Jump:
                t->SetPosition(ToVector(v));
                break;
            case Kind::LocalMove:
            case Kind::LocalJump:
            case Kind::PunchPosition:
                t->SetLocalPosition(ToVector(v));
                break;
            case Kind::Scale:
            case Kind::PunchScale:
                t->SetLocalScale(ToVector(v));
                break;
            case Kind::Rotate:
            case Kind::LocalRotate:
            case Kind::PunchRotation: {
                const Quaternion q = ToQuaternion(v);
                if (s.kind == Kind::Rotate)
                    t->SetRotation(q);
                else
                    t->SetLocalRotation(q);
                break;
            }
            default:
                break;
        }
    }

    // Start values when the tween starts (or when From is called): reads the current value and resolves
    // relative ends.
    void CaptureStart(Slot& s) {
        // A start set by From is kept; otherwise the value is read now, after the delay, so the
        // tween begins wherever the target is at that moment.
        if (!s.fromSet) {
            Value4 current;
            int64_t currentInt = 0;
            if (!ReadCurrent(s, current, currentInt)) return;
            s.start = current;
            s.startInt = currentInt;
        }
        if (!s.relative) return;
        // Cleared once resolved, so the offset is added a single time. With a From value of 5 and
        // a relative end of 3 the tween runs from 5 to 8.
        s.relative = false;
        // For punches and LocalAxisAdd, `end` is an offset in its own right and Apply adds it to
        // the start.
        if (s.kind == Kind::PunchPosition || s.kind == Kind::PunchScale || s.kind == Kind::PunchRotation)
            return;
        if (s.rotateMode == RotateMode::LocalAxisAdd) return;
        const bool quaternionEnds =
            (s.kind == Kind::Rotate || s.kind == Kind::LocalRotate) && s.rotateMode == RotateMode::Shortest;
        if (quaternionEnds) {
            // A relative rotation given as Euler angles adds them to the start orientation's.
            if (s.endIsQuaternion) {
                s.end = FromQuaternion(ToQuaternion(s.start) * ToQuaternion(s.end));
            } else {
                s.end =
                    FromQuaternion(Quaternion::Euler(ToQuaternion(s.start).EulerAngles() + ToVector(s.end)));
                s.endIsQuaternion = true;
            }
            return;
        }
        // Per component, Euler degrees of Beyond360 included: a start of 90 and a relative 360 end
        // at 450, one full turn on.
        for (int i = 0; i < 4; ++i) s.end.v[i] += s.start.v[i];
        s.endInt += s.startInt;
    }

    // The ends of a Shortest rotation are quaternions; the end given as Euler angles converts once.
    void ResolveRotationEnd(Slot& s) {
        const bool quaternionEnds =
            (s.kind == Kind::Rotate || s.kind == Kind::LocalRotate) && s.rotateMode == RotateMode::Shortest;
        // Runs after CaptureStart, because a relative end has to be added while it is still in
        // degrees. The flag keeps a quaternion from being read as angles.
        if (quaternionEnds && !s.endIsQuaternion) {
            s.end = FromQuaternion(Quaternion::Euler(ToVector(s.end)));
            s.endIsQuaternion = true;
        }
    }

    // Writes the value at `frac` of loop `loop`.
    void Apply(Slot& s, int loop, float frac) {
        // Odd loops of a Yoyo run backwards: in loop 1, frac 0.25 is evaluated as 0.75.
        const bool backwards = s.loopType == LoopType::Yoyo && loop % 2 == 1;
        const float e = Eased(s, backwards ? 1.0f - frac : frac);
        // An Incremental tween starts each loop where the last one ended, an offset of `loop`
        // whole distances. Shortest rotations, jumps and punches do not use it.
        const float k = s.loopType == LoopType::Incremental ? static_cast<float>(loop) : 0.0f;
        Value4 v;
        int64_t vInt = 0;
        switch (s.kind) {
            case Kind::Value:
                if (auto* f = std::get_if<Access<float>>(&s.access)) {
                    if (f->set) {
                        ++callbackDepth;
                        struct Done {
                            int& depth;
                            ~Done() { --depth; }
                        } done{callbackDepth};
                        const float a = s.start.v[0], b = s.end.v[0];
                        f->set(Mix(a, b, e) + (k != 0.0f ? (b - a) * k : 0.0f));
                    }
                    return;
                }
                if (std::holds_alternative<Access<int>>(s.access)) {
                    const double d = static_cast<double>(s.endInt - s.startInt);
                    // Rounded to the nearest whole number: from 0 to 10 at e = 0.26 gives 3.
                    // Incremental loops add k whole distances before rounding.
                    vInt = e == 1.0f && k == 0.0f
                               ? s.endInt
                               : s.startInt + std::llround(d * (static_cast<double>(e) + k));
                } else {
                    v = Interpolate(s.start, s.end, e, k);
                }
                break;
            case Kind::Move:
            case Kind::LocalMove:
            case Kind::Scale:
                v = Interpolate(s.start, s.end, e, k);
                break;
            case Kind::Rotate:
            case Kind::LocalRotate:
                if (s.rotateMode == RotateMode::Shortest) {
                    v = FromQuaternion(SlerpUnclamped(ToQuaternion(s.start), ToQuaternion(s.end), e));
                } else if (s.rotateMode == RotateMode::Beyond360) {
                    v = FromQuaternion(Quaternion::Euler(ToVector(Interpolate(s.start, s.end, e, k))));
                } else {
                    // `end` is an angle to add, not a pose. Scaling the degrees before the
                    // conversion lets it pass 360.
                    const Vector3 by = ToVector(s.end) * (e + k);
                    v = FromQuaternion(ToQuaternion(s.start) * Quaternion::Euler(by));
                }
                break;
            case Kind::Jump:
            case Kind::LocalJump: {
                v = Interpolate(s.start, s.end, e, 0.0f);
                // The arc is added to y on top of the straight path, in world space for Jump and
                // in the parent's space for LocalJump. It follows eased progress, so the ease
                // shapes the hops too.
                v.v[1] += s.shapeFloat * JumpArc(e, s.shapeInt);
                break;
            }
            case Kind::PunchPosition:
            case Kind::PunchScale:
            case Kind::PunchRotation: {
                const Vector3 offset = ToVector(s.end) * PunchWave(e, s.shapeInt, s.shapeFloat);
                if (s.kind == Kind::PunchRotation) {
                    v = FromQuaternion(ToQuaternion(s.start) * Quaternion::Euler(offset));
                } else {
                    v = FromVector(ToVector(s.start) + offset);
                }
                break;
            }
            default:
                return;
        }
        WriteValue(s, v, vInt);
    }

    static float Eased(const Slot& s, float t) {
        return EvaluateEase(s.ease, t, s.easeParam, s.easePeriod);
    }

    // ---- time ----

    static double LoopSpan(const Slot& s) { return s.duration; }
    // The delay counts once, not per loop: delay 1, duration 2 and 3 loops make 7 seconds. An
    // endless tween counts as one loop here.
    static double TotalSpan(const Slot& s) {
        return static_cast<double>(s.delay) + static_cast<double>(s.duration) * std::max(1, s.loops);
    }

    // Back to the start values, without callbacks (a sequence rewinding for its next loop).
    void Rewind(uint32_t index) {
        Slot& s = At(index);
        if (s.dead) return;
        if (s.started) {
            if (s.kind == Kind::Sequence) {
                // Latest member first, so where several members animate one property the earliest
                // writes last and its start value is what remains.
                for (auto it = s.entries.rbegin(); it != s.entries.rend(); ++it) {
                    it->fired = false;
                    if (it->child != kNone) Rewind(it->child);
                }
            } else if (s.kind != Kind::Call && !TargetLost(s)) {
                Apply(s, 0, 0.0f);
            }
        }
        Slot& again = At(index);
        again.timeline = 0;
        again.position = 0;
        again.completedLoops = 0;
        again.completeFired = false;
    }

    // Moves a sequence's members to `t` seconds of its timeline: in timeline order going forward, in
    // reverse going back, so the member that owns a property at `t` writes it last. False when the
    // sequence died meanwhile.
    bool Drive(uint32_t seqIndex, double t) {
        const size_t count = At(seqIndex).entries.size();
        // Compared with where the members were last moved to, since a Yoyo loop lowers `t` while
        // the sequence's own position keeps growing.
        const bool backwards = t < At(seqIndex).timeline;
        At(seqIndex).timeline = t;
        for (size_t n = 0; n < count; ++n) {
            Slot& seq = At(seqIndex);
            if (seq.dead) return false;
            SequenceEntry& entry = seq.entries[backwards ? count - 1 - n : n];
            if (entry.child == kNone) {
                // The callback fires on reaching `at` exactly or passing it. Going back below `at`
                // arms it again for the next forward pass, and nothing fires on the way back.
                if (t < entry.at) {
                    entry.fired = false;
                } else if (!entry.fired && !backwards) {
                    entry.fired = true;
                    Invoke(entry.callback);  // a started sequence's entries no longer change
                }
                continue;
            }
            const uint32_t child = entry.child;
            const double local = std::min(t - entry.at, TotalSpan(At(child)));
            Slot& c = At(child);
            if (c.dead) continue;
            // Not reached yet, or already rewound, so there is nothing to undo.
            if (local < 0 && (!c.started || c.position <= 0)) continue;
            // A finished member is left alone going forward, otherwise it would overwrite a later
            // member that animates the same property.
            if (c.completeFired && local >= c.position) continue;
            // -1 stands for anywhere before the start: it is below any delay, 0 included, so Goto
            // takes its rewind path, which 0 would miss for a member without delay.
            Goto(child, std::max(local, -1.0));
        }
        return !At(seqIndex).dead;
    }

    // Seconds of the sequence timeline at `frac` of loop `loop`.
    static double SequenceTime(const Slot& s, int loop, float frac) {
        const bool backwards = s.loopType == LoopType::Yoyo && loop % 2 == 1;
        // The ease bends the timeline of the whole sequence, on top of the members' own eases.
        // With a linear ease, a 4 second sequence at frac 0.25 of an odd Yoyo loop is at 3
        // seconds.
        const float e = EvaluateEase(s.ease, backwards ? 1.0f - frac : frac, s.easeParam, s.easePeriod);
        return static_cast<double>(e) * s.duration;
    }

    // Moves a tween to `pos` seconds of its own time (delay included): applies its value and, going
    // forward, fires the callbacks it passes. A top-level tween that finishes is removed.
    void Goto(uint32_t index, double pos) {
        Slot* s = &At(index);
        if (s->dead) return;
        // Checked before this move runs the tween's user code; the kill is silent, so OnKill does
        // not run either.
        if (TargetLost(*s)) {
            Kill(index, true);
            return;
        }
        // An equal position counts as forward, so a delta of 0 still applies the value and can
        // finish a zero-length tween.
        const bool forward = pos >= s->position;
        s->position = pos;
        if (pos < s->delay) {
            // Moved back into the delay, as a member can be by its sequence: the start value
            // returns. Rewind leaves position at 0, so it is set again below.
            if (s->started && !forward) Rewind(index);
            At(index).position = pos;
            return;
        }
        if (!s->started) {
            s->started = true;
            if (s->kind == Kind::Sequence) {
                // Members can be inserted in any order, but Drive relies on ascending times. The
                // stable sort keeps insertion order among equal times, so of two members starting
                // together the later added writes last.
                std::stable_sort(s->entries.begin(), s->entries.end(),
                                 [](const SequenceEntry& a, const SequenceEntry& b) { return a.at < b.at; });
            } else if (s->kind != Kind::Call) {
                CaptureStart(*s);
                s = &At(index);
                // The getter may have killed this tween. The slot stays readable, as Compact frees
                // nothing while user code runs, so `dead` is tested after each such call in this
                // method.
                if (s->dead) return;
                ResolveRotationEnd(*s);
            }
            Invoke(s->callbacks[kOnStart]);
            s = &At(index);
            if (s->dead) return;
        }

        const double active = pos - s->delay;
        const int loops = s->loops;
        bool finished = false;
        int loop = 0;
        float frac = 0;
        int targetCompleted = 0;
        if (s->duration <= 0.0f) {
            // Zero length: every forward move completes one loop.
            if (!forward) return;
            if (s->completeFired) return;
            loop = s->completedLoops;
            frac = 1.0f;
            targetCompleted = s->completedLoops + 1;
            finished = loops > 0 && targetCompleted >= loops;
        } else if (active < s->duration) {
            // Within the first loop, the common case.
            frac = s->kind == Kind::Call ? 0.0f : static_cast<float>(active / s->duration);
        } else {
            // Example: duration 2, 3 loops, active 5 gives 2.5 loops played: loop 2 at frac 0.5, 2
            // loops completed. At active 6 the tween is finished and sits at frac 1 of loop 2,
            // rather than at frac 0 of a fourth loop.
            const double loopsPlayed = active / LoopSpan(*s);
            const double whole = std::floor(loopsPlayed);
            if (loops > 0 && whole >= loops) {
                finished = true;
                loop = loops - 1;
                frac = 1.0f;
                targetCompleted = loops;
            } else {
                loop = static_cast<int>(whole);
                frac = static_cast<float>(loopsPlayed - whole);
                targetCompleted = loop;
            }
        }

        if (s->kind == Kind::Sequence) {
            if (!forward) {
                s->completedLoops = targetCompleted;
                s->completeFired = false;
                Drive(index, SequenceTime(*s, loop, frac));
                return;
            }
            // Each loop passed is driven to its end, however large the step, so members and
            // timeline callbacks of a short loop are not skipped.
            while (s->completedLoops < targetCompleted) {
                const int ending = s->completedLoops;
                if (!Drive(index, SequenceTime(*s, ending, 1.0f))) return;
                s = &At(index);
                ++s->completedLoops;
                Invoke(s->callbacks[kOnStepComplete]);
                s = &At(index);
                if (s->dead) return;
                const bool more = loops < 0 || s->completedLoops < loops;
                // Restart and Incremental loops play the members from their start again; a Yoyo
                // loop carries on from where it turned.
                if (more && s->loopType != LoopType::Yoyo) {
                    Rewind(index);
                    s = &At(index);
                    // Rewind has reset both, and the count has to go on or this loop would not
                    // end.
                    s->position = pos;
                    s->completedLoops = ending + 1;
                }
            }
            if (!finished) {
                if (!Drive(index, SequenceTime(*s, loop, frac))) return;
                s = &At(index);
            }
            if (s->hasOnUpdate) Invoke(s->callbacks[kOnUpdate]);
            s = &At(index);
            if (s->dead) return;
        } else {
            if (s->kind != Kind::Call) {
                if (TargetLost(*s)) {
                    Kill(index, true);
                    return;
                }
                Apply(*s, loop, frac);
                s = &At(index);
                if (s->dead) return;
            }
            if (!forward) {
                s->completedLoops = targetCompleted;
                s->completeFired = false;
                return;
            }
            if (s->hasOnUpdate) Invoke(s->callbacks[kOnUpdate]);
            s = &At(index);
            if (s->dead) return;
            // The value is applied once per move, but callbacks run for each loop passed: a 0.1
            // second call looping forever runs 3 times on a step of 0.35 from its start.
            while (s->completedLoops < targetCompleted) {
                ++s->completedLoops;
                if (s->kind == Kind::Call) {
                    Invoke(s->call);
                    s = &At(index);
                    if (s->dead) return;
                }
                Invoke(s->callbacks[kOnStepComplete]);
                s = &At(index);
                if (s->dead) return;
            }
        }

        if (finished && !s->completeFired) {
            s->completeFired = true;
            Invoke(s->callbacks[kOnComplete]);
            s = &At(index);
            // A member stays alive because its sequence may rewind and replay it; it is freed with
            // the sequence.
            if (!s->dead && s->parent == kNone) Kill(index, false);
        }
    }

    void Complete(uint32_t index) {
        Slot& s = At(index);
        if (s.dead) return;
        if (s.loops < 0) {
            // Forever: end at the end of the loop under way.
            const double active = std::max(0.0, s.position - s.delay);
            const int current =
                s.duration > 0 ? static_cast<int>(std::floor(active / s.duration)) : s.completedLoops;
            // Example: duration 2 at active 5 is in loop 2, so 3 loops become the total and the
            // tween ends at 6 seconds.
            s.loops = current + 1;
        }
        // A smaller position would make Goto treat the move as going back, so the position is not
        // lowered.
        Goto(index, std::max(At(index).position, TotalSpan(At(index))));
        if (!At(index).dead && At(index).parent == kNone) Kill(index, false);
    }

    uint32_t MakeTransformTween(Kind kind, Ease ease, Transform& target, Value4 end, float duration);
    uint32_t MakePunch(Kind kind, Ease ease, Transform& target, Vector3 punch, float duration, int vibrato,
                       float elasticity);
    int KillEach(const std::vector<uint32_t>& indices, bool complete);
    // Live top-level tweens that match, in creation order.
    template <class Match>
    std::vector<uint32_t> Matching(Match&& match) const {
        std::vector<uint32_t> out;
        for (uint32_t i : order) {
            const Slot& s = At(i);
            if (!s.dead && s.parent == kNone && match(s)) out.push_back(i);
        }
        return out;
    }

    // ---- sequences ----

    // Whether `child` may join `seq`: alive, unstarted, top-level, and not the sequence or one holding it.
    bool CanAdopt(uint32_t seq, uint32_t child) {
        Slot& s = At(seq);
        if (s.started) {
            spdlog::warn("Tween sequence: cannot add to a sequence that already started");
            return false;
        }
        Slot& c = At(child);
        if (c.started || c.parent != kNone) {
            spdlog::warn("Tween sequence: a tween can join one sequence, before it starts");
            return false;
        }
        // Walks up from the sequence to its outermost owner; meeting `child` there would close a
        // cycle and make recursion such as that of QueueFree endless.
        for (uint32_t p = seq; p != kNone; p = At(p).parent) {
            if (p == child) {
                spdlog::warn("Tween sequence: a sequence cannot contain itself");
                return false;
            }
        }
        return true;
    }

    void Adopt(uint32_t seq, uint32_t child, double at) {
        Slot& c = At(child);
        // An endless member has no end for the sequence to wait for.
        if (c.loops < 0) {
            spdlog::warn("Tween sequence: a member cannot loop forever; it plays once");
            c.loops = 1;
        }
        c.parent = seq;
        c.paused = false;
        // The member leaves the top-level count; its entry in `order` stays until Compact and is
        // skipped through `parent`.
        --live;
        Slot& s = At(seq);
        s.entries.push_back({child, at, {}, false});
        s.lastEntryAt = at;
        // The length reaches to the latest end and is not a sum: 2 seconds with a member inserted
        // at 1.5 that has a 0.25 delay and lasts 1 becomes 2.75.
        s.duration = static_cast<float>(std::max(static_cast<double>(s.duration), at + TotalSpan(c)));
    }
};

// ---- handles ----

// Resolves the handle to its live slot (`impl`, `slot`), or returns.
#define TWEEN_SLOT_OR_RETURN(...)                         \
    if (!scheduler_) return __VA_ARGS__;                  \
    TweenScheduler::Impl* impl = scheduler_->impl_.get(); \
    Slot* slot = impl->Resolve(index_, generation_);      \
    if (!slot) return __VA_ARGS__

bool TweenHandle::IsActive() const {
    TWEEN_SLOT_OR_RETURN(false);
    (void)impl;
    return true;
}

bool TweenHandle::IsPlaying() const {
    TWEEN_SLOT_OR_RETURN(false);
    (void)impl;
    return !slot->paused;
}

float TweenHandle::Elapsed() const {
    TWEEN_SLOT_OR_RETURN(0.0f);
    (void)impl;
    return static_cast<float>(std::max(0.0, slot->position - slot->delay));
}

float TweenHandle::Duration(bool includeLoops) const {
    TWEEN_SLOT_OR_RETURN(0.0f);
    (void)impl;
    if (!includeLoops) return slot->duration;
    if (slot->loops < 0) return std::numeric_limits<float>::infinity();
    return slot->duration * static_cast<float>(std::max(1, slot->loops));
}

int TweenHandle::CompletedLoops() const {
    TWEEN_SLOT_OR_RETURN(0);
    (void)impl;
    return slot->completedLoops;
}

void TweenHandle::Kill(bool complete) const {
    TWEEN_SLOT_OR_RETURN();
    (void)slot;
    if (complete)
        impl->Complete(index_);
    else
        impl->Kill(index_, false);
    impl->CompactIfLarge();
}

void TweenHandle::Complete() const {
    Kill(true);
}

void TweenHandle::SetIdImpl(std::string id) const {
    TWEEN_SLOT_OR_RETURN();
    (void)impl;
    slot->idKind = IdKind::String;
    slot->stringId = std::move(id);
}

void TweenHandle::SetIdImpl(int id) const {
    TWEEN_SLOT_OR_RETURN();
    (void)impl;
    slot->idKind = IdKind::Int;
    slot->intId = id;
    slot->stringId.clear();
}

void TweenHandle::SetTargetImpl(Ref<Object> target) const {
    TWEEN_SLOT_OR_RETURN();
    (void)impl;
    if (IsTransformKind(slot->kind)) {
        spdlog::warn("Tween: a transform tween keeps its transform's object as target");
        return;
    }
    // A null target means no target, and the tween runs on untied instead of counting as lost.
    slot->hasTarget = target.Get() != nullptr;
    slot->target = target;
}

void TweenHandle::SetEaseImpl(Ease ease, float overshootOrAmplitude, float period) const {
    TWEEN_SLOT_OR_RETURN();
    (void)impl;
    slot->ease = ease;
    slot->easeParam = overshootOrAmplitude;
    slot->easePeriod = period;
}

void TweenHandle::SetDelayImpl(float seconds) const {
    TWEEN_SLOT_OR_RETURN();
    (void)impl;
    // The position already includes the delay once the tween runs, and a sequence has built the
    // delay into its length when it adopted the tween.
    if (slot->started || slot->parent != kNone) return;
    slot->delay = std::max(0.0f, seconds);
}

void TweenHandle::SetLoopsImpl(int loops, LoopType type) const {
    TWEEN_SLOT_OR_RETURN();
    (void)impl;
    if (slot->parent != kNone) return;
    slot->loops = loops < 0 ? -1 : std::max(1, loops);
    slot->loopType = type;
}

void TweenHandle::SetScaledImpl(bool scaled) const {
    TWEEN_SLOT_OR_RETURN();
    (void)impl;
    slot->scaled = scaled;
}

void TweenHandle::SetRelativeImpl(bool relative) const {
    TWEEN_SLOT_OR_RETURN();
    (void)impl;
    if (slot->started) return;
    slot->relative = relative;
}

void TweenHandle::FromCurrentImpl() const {
    TWEEN_SLOT_OR_RETURN();
    const Kind kind = slot->kind;
    if (slot->started || kind == Kind::Call || kind == Kind::Sequence) return;
    // For punches and LocalAxisAdd the end is an offset, so there is no end pose to start from.
    if (kind == Kind::PunchPosition || kind == Kind::PunchScale || kind == Kind::PunchRotation) return;
    if (slot->rotateMode == RotateMode::LocalAxisAdd) return;
    Value4 current;
    int64_t currentInt = 0;
    if (!impl->ReadCurrent(*slot, current, currentInt)) return;
    // The getter may have killed the tween.
    slot = impl->Resolve(index_, generation_);
    if (!slot) return;
    Value4 endValue = slot->end;
    int64_t endInt = slot->endInt;
    const bool shortest =
        (kind == Kind::Rotate || kind == Kind::LocalRotate) && slot->rotateMode == RotateMode::Shortest;
    if (shortest && !slot->endIsQuaternion) {
        Vector3 euler = ToVector(slot->end);
        if (slot->relative) euler = euler + ToQuaternion(current).EulerAngles();
        endValue = FromQuaternion(Quaternion::Euler(euler));
    } else if (!shortest && slot->relative) {
        // A relative end is resolved against the current value, which then serves as the new end:
        // at 2 with a relative 3, the tween runs from 5 back to 2.
        for (int i = 0; i < 4; ++i) endValue.v[i] += current.v[i];
        endInt += currentInt;
    }
    // Already resolved above; CaptureStart would otherwise add the start to the new end.
    slot->relative = false;
    slot->start = endValue;
    slot->startInt = endInt;
    slot->end = current;
    slot->endInt = currentInt;
    slot->endIsQuaternion = shortest;
    slot->fromSet = true;
    // Jumps to the start value now, even if a delay is set, so the target is not seen at its old
    // value before the tween plays.
    impl->Apply(*slot, 0, 0.0f);
}

void TweenHandle::FromImpl(const std::array<float, 4>& value, int components) const {
    TWEEN_SLOT_OR_RETURN();
    const Kind kind = slot->kind;
    if (slot->started || kind == Kind::Call || kind == Kind::Sequence) return;
    if (std::holds_alternative<Access<int>>(slot->access)) {
        slot->startInt = std::lround(value[0]);
    } else {
        Value4 v;
        for (int i = 0; i < components; ++i) v.v[i] = value[static_cast<size_t>(i)];
        const bool rotation = kind == Kind::Rotate || kind == Kind::LocalRotate;
        // The start has to be in the form Apply expects for the mode: quaternions except for
        // Beyond360, which takes Euler degrees.
        if (rotation && slot->rotateMode != RotateMode::Beyond360 && components == 3) {
            v = FromQuaternion(Quaternion::Euler(value[0], value[1], value[2]));
        } else if (rotation && slot->rotateMode == RotateMode::Beyond360 && components == 4) {
            v = FromVector(ToQuaternion(v).EulerAngles());
        }
        slot->start = v;
    }
    slot->fromSet = true;
    impl->Apply(*slot, 0, 0.0f);
}

void TweenHandle::FromIntImpl(int value) const {
    TWEEN_SLOT_OR_RETURN();
    if (slot->started || slot->kind != Kind::Value) return;
    if (!std::holds_alternative<Access<int>>(slot->access)) {
        FromImpl({static_cast<float>(value), 0, 0, 0}, 1);
        return;
    }
    slot->startInt = value;
    slot->fromSet = true;
    impl->Apply(*slot, 0, 0.0f);
}

void TweenHandle::SetCallbackImpl(int which, std::function<void()> fn) const {
    TWEEN_SLOT_OR_RETURN();
    (void)impl;
    if (which < 0 || which >= kCallbackCount) return;
    if (which == kOnUpdate) slot->hasOnUpdate = static_cast<bool>(fn);
    slot->callbacks[which] = std::move(fn);
}

void TweenHandle::SetPausedImpl(bool paused) const {
    TWEEN_SLOT_OR_RETURN();
    (void)impl;
    slot->paused = paused;
}

// ---- sequences ----

Sequence Sequence::Append(const TweenHandle& tween) const {
    return Insert(-1.0f, tween);
}

Sequence Sequence::Join(const TweenHandle& tween) const {
    TWEEN_SLOT_OR_RETURN(*this);
    // A handle carries an index into its own scheduler, so one from another scheduler would name
    // an unrelated slot here.
    if (tween.scheduler_ != scheduler_ || !impl->Resolve(tween.index_, tween.generation_)) return *this;
    if (!impl->CanAdopt(index_, tween.index_)) return *this;
    impl->Adopt(index_, tween.index_, slot->lastEntryAt);
    return *this;
}

Sequence Sequence::Insert(float seconds, const TweenHandle& tween) const {
    TWEEN_SLOT_OR_RETURN(*this);
    if (tween.scheduler_ != scheduler_ || !impl->Resolve(tween.index_, tween.generation_)) return *this;
    if (!impl->CanAdopt(index_, tween.index_)) return *this;
    // Append passes -1, so a negative time means the current end of the sequence, intervals
    // included.
    const double at = seconds < 0 ? static_cast<double>(slot->duration) : static_cast<double>(seconds);
    impl->Adopt(index_, tween.index_, at);
    return *this;
}

Sequence Sequence::Prepend(const TweenHandle& tween) const {
    TWEEN_SLOT_OR_RETURN(*this);
    if (tween.scheduler_ != scheduler_ || !impl->Resolve(tween.index_, tween.generation_)) return *this;
    if (!impl->CanAdopt(index_, tween.index_)) return *this;
    // What is already there moves later by the new member's full span, delay and loops included;
    // Adopt then places it at 0, and a following Join starts with it.
    const double span = TweenScheduler::Impl::TotalSpan(impl->At(tween.index_));
    for (SequenceEntry& e : slot->entries) e.at += span;
    slot->duration += static_cast<float>(span);
    impl->Adopt(index_, tween.index_, 0.0);
    return *this;
}

Sequence Sequence::AppendInterval(float seconds) const {
    TWEEN_SLOT_OR_RETURN(*this);
    (void)impl;
    if (slot->started) return *this;
    // A gap is just extra length: after a 1 second tween and a 0.5 second interval the next Append
    // starts at 1.5.
    slot->duration += std::max(0.0f, seconds);
    return *this;
}

Sequence Sequence::PrependInterval(float seconds) const {
    TWEEN_SLOT_OR_RETURN(*this);
    (void)impl;
    if (slot->started) return *this;
    const float span = std::max(0.0f, seconds);
    for (SequenceEntry& e : slot->entries) e.at += span;
    slot->lastEntryAt += span;
    slot->duration += span;
    return *this;
}

Sequence Sequence::AppendCallback(std::function<void()> fn) const {
    TWEEN_SLOT_OR_RETURN(*this);
    (void)impl;
    if (slot->started) return *this;
    slot->entries.push_back({kNone, slot->duration, std::move(fn), false});
    return *this;
}

Sequence Sequence::InsertCallback(float seconds, std::function<void()> fn) const {
    TWEEN_SLOT_OR_RETURN(*this);
    (void)impl;
    if (slot->started) return *this;
    const float at = std::max(0.0f, seconds);
    slot->entries.push_back({kNone, at, std::move(fn), false});
    // Extends the sequence when needed, otherwise a callback placed after the last member would
    // lie past the end and not be reached.
    slot->duration = std::max(slot->duration, at);
    return *this;
}

#undef TWEEN_SLOT_OR_RETURN

// ---- scheduler ----

TweenScheduler::TweenScheduler() : impl_(std::make_unique<Impl>()) {}

TweenScheduler::~TweenScheduler() = default;

Tween TweenScheduler::Handle(uint32_t index) {
    return Tween(this, index, impl_->At(index).generation);
}

void TweenScheduler::SetCapacity(size_t tweens) {
    if (tweens > impl_->slotCount) impl_->Grow(tweens);
    impl_->order.reserve(tweens);
    impl_->pendingFree.reserve(tweens);
}

Tween TweenScheduler::DelayedCall(float delay, std::function<void()> fn) {
    const uint32_t i = impl_->Allocate(Kind::Call, Ease::Linear);
    Slot& s = impl_->At(i);
    // The wait is the duration and not the delay, so SetLoops repeats the call at this interval
    // and each loop end runs it.
    s.duration = std::max(0.0f, delay);
    s.call = std::move(fn);
    return Handle(i);
}

Tween TweenScheduler::ToImpl(std::function<float()> get, std::function<void(float)> set, float to,
                             float duration) {
    const uint32_t i = impl_->Allocate(Kind::Value, defaultEase_);
    Slot& s = impl_->At(i);
    s.access = Access<float>{std::move(get), std::move(set)};
    s.end.v[0] = to;
    s.duration = std::max(0.0f, duration);
    return Handle(i);
}

Tween TweenScheduler::ToImpl(std::function<int()> get, std::function<void(int)> set, int to, float duration) {
    const uint32_t i = impl_->Allocate(Kind::Value, defaultEase_);
    Slot& s = impl_->At(i);
    s.access = Access<int>{std::move(get), std::move(set)};
    s.endInt = to;
    s.duration = std::max(0.0f, duration);
    return Handle(i);
}

Tween TweenScheduler::ToImpl(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to,
                             float duration) {
    const uint32_t i = impl_->Allocate(Kind::Value, defaultEase_);
    Slot& s = impl_->At(i);
    s.access = Access<Vector3>{std::move(get), std::move(set)};
    s.end = FromVector(to);
    s.duration = std::max(0.0f, duration);
    return Handle(i);
}

Tween TweenScheduler::ToImpl(std::function<Color()> get, std::function<void(Color)> set, Color to,
                             float duration) {
    const uint32_t i = impl_->Allocate(Kind::Value, defaultEase_);
    Slot& s = impl_->At(i);
    s.access = Access<Color>{std::move(get), std::move(set)};
    s.end = FromColor(to);
    s.duration = std::max(0.0f, duration);
    return Handle(i);
}

Tween TweenScheduler::Value(float from, float to, float duration, std::function<void(float)> onValue) {
    // With the start given below, CaptureStart does not ask the getter; FromCurrentImpl does, and
    // gets `from` as the current value.
    Tween t = ToImpl(std::function<float()>([from] { return from; }), std::move(onValue), to, duration);
    impl_->At(t.index_).fromSet = true;
    impl_->At(t.index_).start.v[0] = from;
    return t;
}

Tween TweenScheduler::Fade(Ref<Object> target, std::function<float()> get, std::function<void(float)> set,
                           float to, float duration) {
    // The target ties the tween to the object: it ends silently once the object is gone, and
    // KillTarget finds it.
    return ToImpl(std::move(get), std::move(set), to, duration).SetTarget(target);
}

uint32_t TweenScheduler::Impl::MakeTransformTween(Kind kind, Ease ease, Transform& target, Value4 end,
                                                  float duration) {
    const uint32_t i = Allocate(kind, ease);
    Slot& s = At(i);
    // The game object is stored rather than the transform, which is why KillTarget for a transform
    // looks up its owner.
    s.target = Ref<Object>(&target.gameObject());
    s.hasTarget = true;
    s.end = end;
    s.duration = std::max(0.0f, duration);
    return i;
}

Tween TweenScheduler::Move(Transform& target, Vector3 to, float duration) {
    return Handle(impl_->MakeTransformTween(Kind::Move, defaultEase_, target, FromVector(to), duration));
}

Tween TweenScheduler::LocalMove(Transform& target, Vector3 to, float duration) {
    return Handle(impl_->MakeTransformTween(Kind::LocalMove, defaultEase_, target, FromVector(to), duration));
}

Tween TweenScheduler::Rotate(Transform& target, Vector3 eulerDegrees, float duration, RotateMode mode) {
    const uint32_t i =
        impl_->MakeTransformTween(Kind::Rotate, defaultEase_, target, FromVector(eulerDegrees), duration);
    // The end stays in degrees until the tween starts, so the mode can be set after creation and a
    // relative end can still be added.
    impl_->At(i).rotateMode = mode;
    return Handle(i);
}

Tween TweenScheduler::Rotate(Transform& target, Quaternion to, float duration) {
    const uint32_t i =
        impl_->MakeTransformTween(Kind::Rotate, defaultEase_, target, FromQuaternion(to), duration);
    impl_->At(i).endIsQuaternion = true;
    return Handle(i);
}

Tween TweenScheduler::LocalRotate(Transform& target, Vector3 eulerDegrees, float duration, RotateMode mode) {
    const uint32_t i = impl_->MakeTransformTween(Kind::LocalRotate, defaultEase_, target,
                                                 FromVector(eulerDegrees), duration);
    impl_->At(i).rotateMode = mode;
    return Handle(i);
}

Tween TweenScheduler::LocalRotate(Transform& target, Quaternion to, float duration) {
    const uint32_t i =
        impl_->MakeTransformTween(Kind::LocalRotate, defaultEase_, target, FromQuaternion(to), duration);
    impl_->At(i).endIsQuaternion = true;
    return Handle(i);
}

Tween TweenScheduler::Scale(Transform& target, Vector3 to, float duration) {
    return Handle(impl_->MakeTransformTween(Kind::Scale, defaultEase_, target, FromVector(to), duration));
}

Tween TweenScheduler::Scale(Transform& target, float to, float duration) {
    return Scale(target, Vector3{to, to, to}, duration);
}

Tween TweenScheduler::Jump(Transform& target, Vector3 to, float jumpPower, int jumps, float duration) {
    const uint32_t i = impl_->MakeTransformTween(Kind::Jump, defaultEase_, target, FromVector(to), duration);
    impl_->At(i).shapeFloat = jumpPower;
    impl_->At(i).shapeInt = std::max(1, jumps);
    return Handle(i);
}

Tween TweenScheduler::LocalJump(Transform& target, Vector3 to, float jumpPower, int jumps, float duration) {
    const uint32_t i =
        impl_->MakeTransformTween(Kind::LocalJump, defaultEase_, target, FromVector(to), duration);
    impl_->At(i).shapeFloat = jumpPower;
    impl_->At(i).shapeInt = std::max(1, jumps);
    return Handle(i);
}

uint32_t TweenScheduler::Impl::MakePunch(Kind kind, Ease ease, Transform& target, Vector3 punch,
                                         float duration, int vibrato, float elasticity) {
    const uint32_t i = MakeTransformTween(kind, ease, target, FromVector(punch), duration);
    // A vibrato of 0 still gives one half-wave, out and back, through PunchWave's minimum of 1.
    At(i).shapeInt = std::max(0, vibrato);
    // At 0 the target does not swing past its start; at 1 it swings back as strongly as out, apart
    // from the decay.
    At(i).shapeFloat = std::clamp(elasticity, 0.0f, 1.0f);
    return i;
}

Tween TweenScheduler::PunchPosition(Transform& target, Vector3 punch, float duration, int vibrato,
                                    float elasticity) {
    return Handle(
        impl_->MakePunch(Kind::PunchPosition, defaultEase_, target, punch, duration, vibrato, elasticity));
}

Tween TweenScheduler::PunchScale(Transform& target, Vector3 punch, float duration, int vibrato,
                                 float elasticity) {
    return Handle(
        impl_->MakePunch(Kind::PunchScale, defaultEase_, target, punch, duration, vibrato, elasticity));
}

Tween TweenScheduler::PunchRotation(Transform& target, Vector3 punch, float duration, int vibrato,
                                    float elasticity) {
    return Handle(
        impl_->MakePunch(Kind::PunchRotation, defaultEase_, target, punch, duration, vibrato, elasticity));
}

Sequence TweenScheduler::CreateSequence() {
    // Linear rather than the default ease, so the members run at their own pace unless another
    // ease is set.
    const uint32_t i = impl_->Allocate(Kind::Sequence, Ease::Linear);
    return Sequence(this, i, impl_->At(i).generation);
}

int TweenScheduler::Impl::KillEach(const std::vector<uint32_t>& indices, bool complete) {
    int killed = 0;
    for (uint32_t i : indices) {
        // A callback run for an earlier index may have killed this one, which then does not count.
        if (At(i).dead) continue;
        ++killed;
        if (complete)
            Complete(i);
        else
            Kill(i, false);
    }
    CompactIfLarge();
    return killed;
}

int TweenScheduler::Kill(const std::string& id, bool complete) {
    return impl_->KillEach(
        impl_->Matching([&](const Slot& s) { return s.idKind == IdKind::String && s.stringId == id; }),
        complete);
}

int TweenScheduler::Kill(int id, bool complete) {
    return impl_->KillEach(
        impl_->Matching([&](const Slot& s) { return s.idKind == IdKind::Int && s.intId == id; }), complete);
}

int TweenScheduler::KillTarget(const Object* target, bool complete) {
    // Without this a null would also match tweens whose target is gone, since their Ref reads as
    // null.
    if (!target) return 0;
    return impl_->KillEach(
        impl_->Matching([&](const Slot& s) { return s.hasTarget && s.target.Get() == target; }), complete);
}

int TweenScheduler::KillTarget(const Transform& target, bool complete) {
    return KillTarget(static_cast<const Object*>(&target.gameObject()), complete);
}

int TweenScheduler::KillAll(bool complete) {
    const int killed = impl_->KillEach(impl_->Matching([](const Slot&) { return true; }), complete);
    impl_->Compact();
    return killed;
}

bool TweenScheduler::IsTweening(const std::string& id, bool playing) const {
    for (uint32_t i : impl_->order) {
        const Slot& s = impl_->At(i);
        if (!s.dead && s.parent == kNone && s.idKind == IdKind::String && s.stringId == id &&
            (!playing || !s.paused))
            return true;
    }
    return false;
}

bool TweenScheduler::IsTweening(int id, bool playing) const {
    for (uint32_t i : impl_->order) {
        const Slot& s = impl_->At(i);
        if (!s.dead && s.parent == kNone && s.idKind == IdKind::Int && s.intId == id &&
            (!playing || !s.paused))
            return true;
    }
    return false;
}

bool TweenScheduler::IsTweeningTarget(const Object* target, bool playing) const {
    if (!target) return false;
    for (uint32_t i : impl_->order) {
        const Slot& s = impl_->At(i);
        if (!s.dead && s.parent == kNone && s.hasTarget && s.target.Get() == target &&
            (!playing || !s.paused))
            return true;
    }
    return false;
}

void TweenScheduler::Advance(float scaledDelta, float unscaledDelta) {
    Impl& impl = *impl_;
    if (impl.advancing) {
        spdlog::warn("TweenScheduler::Advance called from a tween callback; ignored");
        return;
    }
    impl.advancing = true;
    // Taken before the loop, so tweens created by callbacks start with the next advance. The loop
    // goes by index because those additions may reallocate `order`.
    const size_t count = impl.order.size();
    for (size_t n = 0; n < count; ++n) {
        const uint32_t i = impl.order[n];
        Slot& s = impl.At(i);
        if (s.dead || s.parent != kNone) continue;
        if (s.paused) {
            // Goto is skipped for a paused tween, so a lost target has to be noticed here.
            if (impl.TargetLost(s)) impl.Kill(i, true);
            continue;
        }
        const float dt = s.scaled ? scaledDelta : unscaledDelta;
        impl.Goto(i, s.position + static_cast<double>(dt));
    }
    impl.advancing = false;
    // The flag has to be down first, or Compact would return without freeing anything.
    impl.Compact();
}

size_t TweenScheduler::ActiveCount() const {
    return impl_->live;
}

}  // namespace engine
