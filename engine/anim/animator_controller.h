// Controller data of an animator: parameters, layers with masks, states (a clip or a 1D blend) and
// simple transitions on parameter conditions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"

namespace engine {

enum class AnimatorParameterType : int32_t { Float = 0, Int = 1, Bool = 2, Trigger = 3 };

struct AnimatorParameterDef {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int32_t defaultInt = 0;
    bool defaultBool = false;  // also the initial state of a trigger
};

// The rig parts a layer may move, by part name. An empty mask moves every part.
struct AnimationMask {
    std::vector<std::string> parts;

    bool Includes(std::string_view part) const;
    bool empty() const { return parts.empty(); }
};

// A one-parameter mixer: the parameter blends neighbouring children by their thresholds. The children
// share one normalised playhead; the blended length is the weighted mean of their lengths.
struct BlendTree1D {
    struct Child {
        ClipPtr clip;
        float threshold = 0;
        float speed = 1;  // divides this child's length in the blended length
    };
    std::string parameter = "Speed";
    std::vector<Child> children;  // any order; weights follow ascending thresholds

    // Weight of each child (in `children` order) for a parameter value; they sum to 1 unless empty.
    // Below the lowest threshold the lowest child has full weight, above the highest the highest.
    void ComputeWeights(float value, std::vector<float>& weights) const;
};

struct AnimatorStateDef {
    std::string name;
    ClipPtr clip;                        // a clip state, or
    std::shared_ptr<BlendTree1D> blend;  // a mixer state (used when set)
    float speed = 1;

    static AnimatorStateDef Clip(std::string name, ClipPtr clip, float speed = 1);
    static AnimatorStateDef Mixer(std::string name, BlendTree1D tree, float speed = 1);
    // Whether the state loops: the clip's flag, or for a mixer whether its first child loops.
    bool Loops() const;
};

enum class ConditionMode : int32_t {
    If = 0,     // bool true or trigger set
    IfNot = 1,  // bool false
    Greater = 2,
    Less = 3,
    Equals = 4,  // int parameters
    NotEqual = 5,
};

struct AnimatorCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

// From a state (or from any state when `from` is empty) to another, when every condition holds and,
// with an exit time, once the source's normalised time reached it. Triggers used by the conditions
// are consumed when the transition is taken. A transition from any state never re-enters its target.
// The target starts at normalised time 0.
struct AnimatorTransition {
    std::string from;
    std::string to;  // empty: the layer stops (its states fade out over `duration`)
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;  // normalised time of the source state
    float duration = 0;  // cross-fade seconds
};

enum class LayerBlending : int32_t {
    Override = 0,  // the layer's pose replaces the layers below it by the layer's weight
    Additive = 1,  // the layer's offsets add to the layers below it, scaled by the weight
};

struct AnimatorLayerDef {
    std::string name;
    float weight = 1;
    LayerBlending blending = LayerBlending::Override;
    AnimationMask mask;
    std::vector<AnimatorStateDef> states;
    std::string defaultState;  // entered when the animator starts; empty: the layer starts idle
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorController {
    std::vector<AnimatorParameterDef> parameters;
    std::vector<AnimatorLayerDef> layers;

    AnimatorLayerDef& AddLayer(std::string name, float weight = 1);
    AnimatorController& AddParameter(std::string name, AnimatorParameterType type);
};

using ControllerPtr = std::shared_ptr<const AnimatorController>;

}  // namespace engine
