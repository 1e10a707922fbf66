// Mixer weights, mask look-up and the small builders of controller data.
#include "engine/anim/animator_controller.h"

#include <algorithm>
#include <numeric>

namespace engine {

// Turns a mixer's parameter value into child weights and builds the records of a controller.
// Weights come back in child order, although the search runs over an index array sorted by
// threshold. An empty mask includes every part; otherwise the name must match exactly.
bool AnimationMask::Includes(std::string_view part) const {
    if (parts.empty()) return true;
    return std::find(parts.begin(), parts.end(), part) != parts.end();
}

void BlendTree1D::ComputeWeights(float value, std::vector<float>& weights) const {
    const size_t n = children.size();
    weights.assign(n, 0.0f);
    if (n == 0) return;
    // Order by threshold without allocating for the common small mixers.
    size_t order[16];
    std::vector<size_t> large;
    size_t* idx = order;
    if (n > 16) {
        large.resize(n);
        idx = large.data();
    }
    std::iota(idx, idx + n, size_t{0});
    // Stable, so equal thresholds keep their child order: with 0, 1, 1, 2 a value just below 1
    // favours the first of the pair, and exactly 1 gives the second full weight.
    std::stable_sort(idx, idx + n,
                     [&](size_t a, size_t b) { return children[a].threshold < children[b].threshold; });
    // Negated so that a NaN value also picks the lowest child instead of leaving every weight 0.
    if (!(value > children[idx[0]].threshold)) {
        weights[idx[0]] = 1;
        return;
    }
    // The ranges below exclude their upper end, so the top threshold has to be caught here.
    if (value >= children[idx[n - 1]].threshold) {
        weights[idx[n - 1]] = 1;
        return;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        const float lo = children[idx[i]].threshold;
        const float hi = children[idx[i + 1]].threshold;
        if (value >= lo && value < hi) {
            const float u = hi > lo ? (value - lo) / (hi - lo) : 1.0f;
            weights[idx[i]] = 1.0f - u;
            weights[idx[i + 1]] = u;
            return;
        }
    }
}

AnimatorStateDef AnimatorStateDef::Clip(std::string stateName, ClipPtr stateClip, float stateSpeed) {
    AnimatorStateDef def;
    def.name = std::move(stateName);
    def.clip = std::move(stateClip);
    def.speed = stateSpeed;
    return def;
}

AnimatorStateDef AnimatorStateDef::Mixer(std::string stateName, BlendTree1D tree, float stateSpeed) {
    AnimatorStateDef def;
    def.name = std::move(stateName);
    def.blend = std::make_shared<BlendTree1D>(std::move(tree));
    def.speed = stateSpeed;
    return def;
}

bool AnimatorStateDef::Loops() const {
    // The first child as listed decides, not the one with the lowest threshold; a missing clip
    // means no loop.
    if (blend)
        return !blend->children.empty() && blend->children.front().clip && blend->children.front().clip->loop;
    return clip && clip->loop;
}

// The reference points into the vector, so finish one layer before adding the next, which may
// invalidate it.
AnimatorLayerDef& AnimatorController::AddLayer(std::string layerName, float layerWeight) {
    AnimatorLayerDef layer;
    layer.name = std::move(layerName);
    layer.weight = layerWeight;
    layers.push_back(std::move(layer));
    return layers.back();
}

AnimatorController& AnimatorController::AddParameter(std::string parameterName, AnimatorParameterType type) {
    AnimatorParameterDef def;
    def.name = std::move(parameterName);
    def.type = type;
    parameters.push_back(std::move(def));
    return *this;
}

}  // namespace engine
