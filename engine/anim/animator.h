// The animator component: parameters, layers of states (clips or 1D mixers) with cross-fades, masks
// and weight fades, clip events and end callbacks, and the blended pose written to the rig's parts.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

// Implemented by components that want the clip events of an animator on their own object.
class AnimationEventReceiver {
  public:
    virtual ~AnimationEventReceiver() = default;
    // Runs while the animator advances (its late update), once per crossing of a clip event.
    virtual void OnAnimationEvent(std::string_view eventName) = 0;
};

enum class AnimatorUpdateMode : int32_t {
    Normal = 0,        // scaled frame time: stops while the game is paused
    UnscaledTime = 1,  // real frame time: keeps playing under modal screens
};

class Animator;

// Scene data giving a layer of the controller a body mask: the layer by name, the mask as
// AnimationLibrary::ResolveMask reads it ("UpperBody", or parts such as "Body, Head"; "" for every part).
struct AnimatorLayerMask {
    std::string layer;
    std::string mask;
    void Fields(FieldVisitor& v) {
        v("layer", layer);
        v("mask", mask);
    }
};

// One state of a layer at run time: its playhead, weight, speed and the callbacks of the current play.
//
// Playhead rules:
// - Normalised time is unbounded: a looping state counts its cycles in the integer part; a non-looping
//   state holds its last pose past 1 (or its first pose below 0 when playing backwards).
// - An event at normalised time e of a looping clip is crossed at every k + e; a non-looping clip's
//   events are crossed once each. A crossing fires once, in playhead order, however long the frame:
//   moving from a to b fires the points in (a, b] (forwards) or [b, a) (backwards); the first advance
//   after a (re)start also fires a point lying exactly on the start.
// - Speed 0 crosses nothing. A negative speed plays backwards and crosses events in reverse order.
// - Events and end callbacks fire only for the current state of a layer, not for one fading out.
class AnimatorState {
  public:
    const std::string& name() const { return def_.name; }
    const AnimatorStateDef& def() const { return def_; }
    bool isMixer() const { return def_.blend != nullptr; }
    bool isLooping() const { return looping_; }
    // Seconds per cycle at speed 1 (a mixer: the weighted mean of its children's lengths).
    float length() const;
    double normalizedTime() const { return time_; }
    // Jumps without crossing anything in between; the next advance fires a point lying on the new time.
    void SetNormalizedTime(double normalizedTime);
    float weight() const { return weight_; }
    float targetWeight() const { return targetWeight_; }
    // A non-looping state that reached its end (1, or 0 when playing backwards).
    bool isFinished() const { return ended_; }
    // A mixer's child weights for the last frame, in the order of its children.
    const std::vector<float>& childWeights() const { return childWeights_; }

    // Multiplies the animator's speed for this state; negative plays backwards.
    float speed = 1;

    // Callbacks of the current play, cleared whenever the state is (re)started by Play or CrossFade.
    AnimatorState& AddEvent(float normalizedTime, std::function<void()> fn);
    // Runs once when a non-looping play reaches its end.
    AnimatorState& OnEnd(std::function<void()> fn);
    void ClearCallbacks();

  private:
    friend class Animator;
    struct Callback {
        float time;
        std::function<void()> fn;
    };

    AnimatorStateDef def_;
    bool looping_ = false;
    double time_ = 0;
    float weight_ = 0;
    float targetWeight_ = 0;
    float fadeRate_ = 0;  // weight per second toward the target
    bool fresh_ = true;   // the next advance includes its start point
    bool ended_ = false;
    uint64_t playSerial_ = 0;  // bumped at every restart, so callbacks of an old play stop
    uint64_t startedInAdvance_ = 0;
    std::vector<Callback> callbacks_;  // sorted by time
    std::function<void()> onEnd_;
    std::vector<float> childWeights_;
    // For each clip of the state (one, or one per mixer child): the binding index of each track.
    std::vector<std::vector<int>> trackBindings_;
};

// Drives the rig below its own object. A clip track names a part; the animator binds it to the nearest
// descendant of that name (breadth first) on its first advance, taking the part's local transform then
// as its bind pose. Each frame the layers blend bottom up: within a layer the states mix by their
// weights, and the layer replaces (override) or adds to (additive) the result below it by its weight,
// for the parts its mask includes. The result is written as local position = bind + offset, rotation
// = bind * offset, scale = bind * factor, and only for the channels some clip of the animator animates,
// so other code may move the rest. The root object itself is never animated.
class Animator : public Component {
    ENGINE_COMPONENT(Animator)
  public:
    // Marks "keep the playhead when the state is already current, else start at 0".
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    std::string controllerName;  // a controller of the animation library, taken at Awake when set
    float speed = 1;             // multiplies all playback and fades; negative plays states backwards
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    // Masks put on the controller's layers whenever a controller is set (after the controller's own).
    std::vector<AnimatorLayerMask> layerMasks;

    void VisitFields(FieldVisitor& v) override {
        v("controller", controllerName);
        v("speed", speed);
        v("updateMode", updateMode);
        v("layerMasks", layerMasks);
    }

    // Awake: takes the named controller from the animation library (when one is named and none was set).
    void Awake() override;
    // LateUpdate: advances by the frame delta of the update mode and writes the pose. Running after
    // updates and tweens, the pose always reflects parameters set during this frame.
    void LateUpdate() override;

    // Replaces parameters, layers and states by the controller's, and enters the default states.
    // Event listeners and handlers stay.
    void SetController(ControllerPtr controller);
    const ControllerPtr& controller() const { return controller_; }

    // Advances by `seconds` of this animator's time (before `speed`), fires what the playheads cross
    // and writes the pose. The late update calls this; tools and previews may call it directly.
    void Advance(float seconds);
    // After the rig changed (parts added, replaced or re-posed): puts the bound parts back in their bind
    // pose and forgets them; the next advance binds again, taking the local transforms of that moment.
    void Rebind();

    // Parameters. Unknown names and mismatched types are reported once per name and ignored
    // (getters answer the type's zero).
    bool HasParameter(std::string_view name) const;
    void AddParameter(const AnimatorParameterDef& def);
    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int32_t value);
    void SetBool(std::string_view name, bool value);
    // A trigger stays set until a transition consumes it or ResetTrigger clears it.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    float GetFloat(std::string_view name) const;
    int32_t GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const;  // also reads a trigger

    // Layers, bottom first. Layer 0 blends over the bind pose.
    int layerCount() const { return static_cast<int>(layers_.size()); }
    int AddLayer(std::string name, float weight = 1, AnimationMask mask = {},
                 LayerBlending blending = LayerBlending::Override);
    int GetLayerIndex(std::string_view name) const;  // -1 when none
    float GetLayerWeight(int layer) const;
    // Sets the weight at once and stops a running fade of it.
    void SetLayerWeight(int layer, float weight);
    // Moves the weight linearly to `target` over `duration` seconds of animator time.
    void FadeLayerWeight(int layer, float target, float duration);
    void SetLayerMask(int layer, AnimationMask mask);
    // The mask named as AnimationLibrary::ResolveMask reads it, from the global library. False (and the
    // layer's mask unchanged, with a warning) for an unknown layer or text naming no part.
    bool SetLayerMaskByName(int layer, std::string_view mask);
    const AnimationMask* GetLayerMask(int layer) const;
    void SetLayerBlending(int layer, LayerBlending blending);

    // States. A state name is unique within its layer; adding one with a taken name replaces it.
    AnimatorState* AddState(int layer, AnimatorStateDef def);
    // The state in `layer`, or in the lowest layer that has it when layer is -1.
    AnimatorState* FindState(std::string_view name, int layer = -1);
    // Switches at once: the state gets full weight, the others of its layer none. With kKeepTime an
    // already current state keeps its playhead and callbacks; any other time restarts it there.
    // A layer whose weight is 0 and not fading comes back to full weight with the state.
    // Null (and a warning) for an unknown state.
    AnimatorState* Play(std::string_view state, int layer = -1, float normalizedTime = kKeepTime);
    // Like Play, but weights move linearly over `duration`: the state's to 1, the others' to 0, all
    // reaching their targets together. The state is current from now on. A layer at weight 0 fades in
    // over the same duration.
    AnimatorState* CrossFade(std::string_view state, float duration, int layer = -1,
                             float normalizedTime = kKeepTime);
    // Plays a clip on a layer through a state named after the clip, created on first use.
    AnimatorState* Play(const ClipPtr& clip, int layer = 0, float fadeDuration = 0,
                        float normalizedTime = kKeepTime);
    // Fades every state of the layer out; the layer has no current state afterwards.
    void Stop(int layer, float fadeDuration = 0);

    AnimatorState* GetCurrentState(int layer = 0);
    // Empty when the layer has no current state.
    std::string_view GetCurrentStateName(int layer = 0) const;
    bool IsInState(std::string_view name, int layer = 0) const;
    // The current state's normalised time, 0 when the layer has none.
    double GetNormalizedTime(int layer = 0) const;

    // Clip events of every layer's current state. OnEvent returns an id for RemoveEventListener.
    int OnEvent(std::function<void(std::string_view eventName)> fn);
    void RemoveEventListener(int id);
    // One handler per event name (an empty function removes it).
    void SetEventHandler(std::string eventName, std::function<void()> fn);

  private:
    struct Binding {
        std::string part;
        Ref<GameObject> object;
        Vector3 bindPosition;
        Quaternion bindRotation;
        Vector3 bindScale{1, 1, 1};
        bool position = false, rotation = false, scale = false;  // channels some clip animates
    };
    struct Layer {
        std::string name;
        float weight = 1;
        float targetWeight = 1;
        float weightRate = 0;
        LayerBlending blending = LayerBlending::Override;
        AnimationMask mask;
        std::vector<uint8_t> maskBits;  // per binding
        bool maskDirty = true;
        std::vector<std::unique_ptr<AnimatorState>> states;
        AnimatorState* current = nullptr;
        std::vector<AnimatorTransition> transitions;
    };
    struct Parameter {
        std::string name;
        AnimatorParameterType type;
        float f = 0;
        int32_t i = 0;
        bool b = false;
    };
    struct Firing {
        double at;
        bool clipEvent;
        size_t index;
    };
    // Weighted sums of the states' part poses within one layer.
    struct PoseSum {
        Vector3 position;
        Quaternion rotation{0, 0, 0, 0};
        Vector3 scale;
        float weight = 0;  // of the states whose clips have a track for the part
    };

    Parameter* FindParameter(std::string_view name, AnimatorParameterType type, bool reading) const;
    Layer* LayerAt(int layer);
    const Layer* LayerAt(int layer) const;
    int ResolveLayer(std::string_view state, int layer) const;
    AnimatorState* Enter(int layer, AnimatorState& state, float duration, float normalizedTime);
    void EvaluateTransitions(int layer);
    bool ConditionHolds(const AnimatorCondition& condition) const;
    void UpdateMixerWeights(AnimatorState& state);
    // Moves the playhead; fires the crossings of a current state. False when the animator died.
    bool AdvanceState(int layer, AnimatorState& state, double deltaSeconds);
    bool DispatchClipEvent(const std::string& eventName);
    void EnsureBound();
    void BindState(AnimatorState& state);
    int BindingFor(const std::string& part);
    void AccumulateClip(const AnimationClip& clip, const std::vector<int>& tracks, float weight, float time);
    void EvaluateAndApplyPose();
    const AnimationClip* DominantClip(const AnimatorState& state) const;

    ControllerPtr controller_;
    std::vector<Parameter> parameters_;
    std::vector<Layer> layers_;
    std::vector<Binding> bindings_;
    bool bound_ = false;
    bool advancingStates_ = false;
    uint64_t structureSerial_ = 0;  // bumped when layers and states are rebuilt
    int dispatchDepth_ = 0;
    uint64_t advanceSerial_ = 0;
    uint64_t nextPlaySerial_ = 1;
    mutable std::vector<std::string> reported_;
    struct Listener {
        int id;
        std::function<void(std::string_view)> fn;
    };
    std::vector<Listener> listeners_;
    int nextListenerId_ = 1;
    std::unordered_map<std::string, std::function<void()>> handlers_;
    // Scratch buffers reused every frame.
    std::vector<Firing> firings_;
    std::vector<PartPose> result_;
    std::vector<PoseSum> sums_;
};

}  // namespace engine
