// Curve evaluation and the clip's track and event lists.
#include "engine/anim/animation_clip.h"

#include <algorithm>

namespace engine {

// Evaluates pose curves over normalised time and keeps keys and events in time order. Evaluate
// finds its neighbouring keys by binary search, which relies on the sorted insertion done here, so
// code that fills the keys directly must sort them itself. A track samples its three curves into
// one pose.
Vector3Curve& Vector3Curve::Key(float time, Vector3 value) {
    auto it = std::lower_bound(keys.begin(), keys.end(), time,
                               [](const Vector3Key& k, float t) { return k.time < t; });
    if (it != keys.end() && it->time == time)
        it->value = value;
    else
        keys.insert(it, Vector3Key{time, value});
    return *this;
}

Vector3 Vector3Curve::Evaluate(float t) const {
    if (keys.empty()) return {};
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The early returns leave t strictly between the first and last key, so both neighbours exist.
    // With keys at 0, 0.5 and 1, t = 0.5 gives the pair 0.5 and 1 with u = 0.
    auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                 [](float v, const Vector3Key& k) { return v < k.time; });
    const Vector3Key& b = *next;
    const Vector3Key& a = *(next - 1);
    const float span = b.time - a.time;
    float u = span > 0 ? (t - a.time) / span : 1.0f;
    switch (interpolation) {
        case CurveInterpolation::Step:
            return a.value;
        case CurveInterpolation::Smooth:
            // Eases the fraction: 0.25 becomes 0.0625 * 2.5 = 0.15625, while 0, 0.5 and 1 stay
            // put.
            u = u * u * (3.0f - 2.0f * u);
            break;
        case CurveInterpolation::Linear:
            break;
    }
    return Vector3::LerpUnclamped(a.value, b.value, u);
}

PartPose PartTrack::Sample(float t) const {
    PartPose pose;
    if (!position.empty()) pose.position = position.Evaluate(t);
    // Angles are blended before conversion, so keys of 0 and 360 degrees make a full turn.
    if (!rotation.empty()) pose.rotation = Quaternion::Euler(rotation.Evaluate(t));
    if (!scale.empty()) pose.scale = scale.Evaluate(t);
    return pose;
}

// The reference points into the vector, so adding another part can invalidate it; finish with one
// track before asking for the next.
PartTrack& AnimationClip::Track(const std::string& part) {
    for (auto& track : tracks)
        if (track.part == part) return track;
    tracks.push_back(PartTrack{part, {}, {}, {}});
    return tracks.back();
}

const PartTrack* AnimationClip::FindTrack(const std::string& part) const {
    for (const auto& track : tracks)
        if (track.part == part) return &track;
    return nullptr;
}

AnimationClip& AnimationClip::AddEvent(float normalizedTime, std::string eventName) {
    auto it = std::upper_bound(events.begin(), events.end(), normalizedTime,
                               [](float t, const AnimationEvent& e) { return t < e.normalizedTime; });
    events.insert(it, AnimationEvent{normalizedTime, std::move(eventName)});
    return *this;
}

// The result is above zero for any stored length, so it can be used as a divisor.
float AnimationClip::PlayableLength() const {
    return length > 0 ? length : 1.0f / 60.0f;
}

}  // namespace engine
