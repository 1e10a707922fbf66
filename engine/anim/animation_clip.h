// An animation clip as data: length, looping, events at normalised times and per-part pose curves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

enum class CurveInterpolation : int32_t {
    Linear = 0,
    Smooth = 1,  // ease in and out between neighbouring keys (zero slope at every key)
    Step = 2,    // holds each key's value until the next key
};

struct Vector3Key {
    float time = 0;  // normalised clip time, 0 .. 1
    Vector3 value;
};

// A piecewise curve of 3-vectors over normalised time; before the first key and after the last
// it holds the end values. An empty curve leaves its channel alone.
struct Vector3Curve {
    std::vector<Vector3Key> keys;  // kept sorted by time
    CurveInterpolation interpolation = CurveInterpolation::Smooth;

    bool empty() const { return keys.empty(); }
    // Inserts in time order (a key at an existing time replaces it); returns *this for chaining.
    Vector3Curve& Key(float time, Vector3 value);
    Vector3 Evaluate(float normalizedTime) const;
};

// The offset a clip gives one rig part, relative to the part's bind pose.
struct PartPose {
    Vector3 position;                // added to the bind position
    Quaternion rotation;             // applied after the bind rotation (local axes)
    Vector3 scale = Vector3::One();  // multiplies the bind scale
};

// Curves of one rig part, found by the part's object name.
struct PartTrack {
    std::string part;
    Vector3Curve position;  // offset in metres, parent space
    Vector3Curve rotation;  // Euler offset in degrees (Z, then X, then Y)
    Vector3Curve scale;     // multiplier per axis

    PartPose Sample(float normalizedTime) const;
};

// A named moment of a clip; listeners receive the name when the playhead crosses it.
struct AnimationEvent {
    float normalizedTime = 0;  // 0 .. 1
    std::string name;
};

class AnimationClip {
  public:
    AnimationClip() = default;
    AnimationClip(std::string clipName, float lengthSeconds, bool looping)
        : name(std::move(clipName)), length(lengthSeconds), loop(looping) {}

    std::string name;
    float length = 1.0f;  // seconds at speed 1; lengths at or below zero play as 1/60 s
    bool loop = false;
    std::vector<AnimationEvent> events;  // kept sorted by normalised time (see AddEvent)
    std::vector<PartTrack> tracks;

    // The track of a part, created on first use.
    PartTrack& Track(const std::string& part);
    const PartTrack* FindTrack(const std::string& part) const;
    // Inserts after any event at the same time, so events at one moment fire in the order added.
    AnimationClip& AddEvent(float normalizedTime, std::string eventName);
    float PlayableLength() const;
};

using ClipPtr = std::shared_ptr<const AnimationClip>;

}  // namespace engine
