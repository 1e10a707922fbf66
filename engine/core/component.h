// Base of every behaviour attached to a game object, with its lifecycle hooks and owned timers.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"

namespace engine {

class Collider;
class Engine;
class GameObject;
class Scene;
class Transform;

// Declares the component's type name (used by scene files, scripts and the inspector).
#define ENGINE_COMPONENT(Type)                                                  \
public:                                                                        \
    static constexpr std::string_view kTypeName = #Type;                       \
    std::string_view TypeName() const override { return kTypeName; }          \
    unsigned DeclaredSteps() const override {                                  \
        return ::engine::Component::StepsOf<decltype(&Type::FixedUpdate),      \
                                            decltype(&Type::Update),           \
                                            decltype(&Type::LateUpdate)>() |   \
               ::engine::Component::TriggerStepsOf<                            \
                   decltype(&Type::OnTriggerEnter),                            \
                   decltype(&Type::OnTriggerStay),                             \
                   decltype(&Type::OnTriggerExit)>();                          \
    }                                                                          \
                                                                               \
private:

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    virtual std::string_view TypeName() const = 0;

    // Which of FixedUpdate, Update and LateUpdate the concrete type (or a base between it and Component)
    // overrides: the frame loop calls only those. ENGINE_COMPONENT fills it in; without it, all three.
    // The trigger hooks likewise: physics delivers a trigger event only to components that override it.
    static constexpr unsigned kFixedUpdateStep = 1, kUpdateStep = 2, kLateUpdateStep = 4;
    static constexpr unsigned kTriggerEnterStep = 8, kTriggerStayStep = 16, kTriggerExitStep = 32;
    static constexpr unsigned kAllSteps = 63;
    virtual unsigned DeclaredSteps() const { return kAllSteps; }
    template <class Fixed, class Frame, class Late>
    static constexpr unsigned StepsOf() {
        using Base = void (Component::*)();
        return (std::is_same_v<Fixed, Base> ? 0u : kFixedUpdateStep) | (std::is_same_v<Frame, Base> ? 0u : kUpdateStep) |
               (std::is_same_v<Late, Base> ? 0u : kLateUpdateStep);
    }
    template <class Enter, class Stay, class Exit>
    static constexpr unsigned TriggerStepsOf() {
        using Base = void (Component::*)(Collider&);
        return (std::is_same_v<Enter, Base> ? 0u : kTriggerEnterStep) |
               (std::is_same_v<Stay, Base> ? 0u : kTriggerStayStep) | (std::is_same_v<Exit, Base> ? 0u : kTriggerExitStep);
    }
    unsigned StepMask() {
        if (steps_ > kAllSteps) steps_ = DeclaredSteps();
        return steps_;
    }
    bool HasStep(unsigned step) { return (StepMask() & step) != 0; }
    // Declared fields in declaration order; derived classes call their base first.
    virtual void VisitFields(FieldVisitor&) {}

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Scene& scene() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    // Destroyed, or its object is going (mirrors GameObject::IsDestroying, so the check stays inline).
    bool IsDestroying() const { return destroyed_ || ownerDestroying_; }

    // Lifecycle, in the order they run:
    // Awake: once, when the object is first active (after a scene or template's fields and references
    // are all set); other objects of the same load exist but may not have been awoken.
    virtual void Awake() {}
    // OnEnable: after Awake and whenever the component becomes active and enabled again.
    virtual void OnEnable() {}
    // Start: once, before the first FixedUpdate or Update that the component receives.
    virtual void Start() {}
    // FixedUpdate: every fixed step of 0.02 s of scaled time, before the physics step.
    virtual void FixedUpdate() {}
    // Update: every frame while active and enabled.
    virtual void Update() {}
    // LateUpdate: every frame after tweens advanced.
    virtual void LateUpdate() {}
    // OnDisable: when the component stops being active and enabled (also before OnDestroy).
    virtual void OnDisable() {}
    // OnDestroy: once, when the deferred destroy takes effect or the scene unloads.
    virtual void OnDestroy() {}
    // Trigger contacts (sent to the components of both objects, with the other collider).
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    // The application went to the background (paused = true) or came back; sent to active, enabled
    // components of both scenes. Save what must not be lost here: a backgrounded app may be killed.
    virtual void OnApplicationPause(bool /*paused*/) {}

    // Timers owned by the component: they stop with it and survive "kill all tweens".
    // Scaled time unless realtime is set. A name identifies the timer for CancelInvoke/IsInvoking.
    void Invoke(std::string name, float delay, std::function<void()> fn, bool realtime = false);
    void InvokeRepeating(std::string name, float delay, float interval, std::function<void()> fn,
                         bool realtime = false);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;

    struct Timer {
        std::string name;
        double remaining = 0;  // double, so frame deltas summed over hours land on the tick
        double interval = -1;  // < 0: runs once
        bool realtime = false;
        std::function<void()> fn;
        bool cancelled = false;
    };
    void AdvanceTimers(float scaledDelta, float unscaledDelta);

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable delivered without a matching OnDisable
    bool destroyed_ = false;
    bool ownerDestroying_ = false;  // set with the owner's destroying flag
    bool awakeQueued_ = false;
    unsigned steps_ = ~0u;  // DeclaredSteps(), once asked
    std::vector<Timer> timers_;
};

}  // namespace engine
