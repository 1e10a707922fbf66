// Shared pieces of the animation tests: a headless engine on a binary-exact frame, a small rig and
// clips that hold one part at a constant offset.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace anim_test {

using namespace engine;

// 1/64 s frames add up exactly, so playheads land on event times without rounding.
inline constexpr float kFrame = 1.0f / 64.0f;

inline std::shared_ptr<AnimationClip> MakeClip(std::string name, float length, bool loop) {
    return std::make_shared<AnimationClip>(std::move(name), length, loop);
}

// A clip that holds `part` at a constant position offset.
inline ClipPtr OffsetClip(std::string name, std::string part, Vector3 offset, float length = 1,
                          bool loop = true) {
    auto clip = MakeClip(std::move(name), length, loop);
    clip->Track(part).position.Key(0, offset).Key(1, offset);
    return clip;
}

// A clip with events only (and a track so the animator binds something).
inline std::shared_ptr<AnimationClip> EventClip(std::string name, float length, bool loop,
                                                const std::vector<std::pair<float, std::string>>& events) {
    auto clip = MakeClip(std::move(name), length, loop);
    clip->Track("P").position.Key(0, {}).Key(1, {1, 0, 0});
    for (const auto& [t, n] : events) clip->AddEvent(t, n);
    return clip;
}

inline ::testing::AssertionResult Near(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
    if ((a - b).Magnitude() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

inline ::testing::AssertionResult SameRotation(Quaternion a, Quaternion b, float degrees = 0.05f) {
    const float angle = Quaternion::Angle(a, b);
    if (angle <= degrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ by " << angle << " degrees";
}

// An engine with a root "Root" holding parts "P" and "Q", and an animator on the root that records
// the names of the clip events it crosses.
class AnimFixture : public ::testing::Test {
  protected:
    AnimFixture() : engine_(EngineConfig{true, kFrame}) {
        root = engine_.activeScene().CreateObject("Root");
        p = engine_.activeScene().CreateObject("P", root);
        q = engine_.activeScene().CreateObject("Q", root);
        p->transform().SetLocalPosition({0, 1, 0});
        animator = root->AddComponent<Animator>();
        animator->OnEvent([this](std::string_view name) { events.emplace_back(name); });
    }

    Engine& engine() { return engine_; }
    Vector3 POffset() const { return p->transform().localPosition() - Vector3{0, 1, 0}; }

    Engine engine_;
    GameObject* root = nullptr;
    GameObject* p = nullptr;
    GameObject* q = nullptr;
    Animator* animator = nullptr;
    std::vector<std::string> events;
};

}  // namespace anim_test
