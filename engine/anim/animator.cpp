// Animator playback: parameters and transitions, fades, playheads with their event crossings, and the
// layered pose blend written to the bound rig parts.
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/anim/animation_library.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace engine {

namespace {

// A frame never collects the events of more cycles than this (a looping clip at absurd speed).
constexpr int64_t kMaxCyclesPerAdvance = 256;

// Negative infinity is the marker for "keep the playhead where it is". Any finite negative time is
// still a real start time.
bool IsKeepTime(float t) {
    return std::isinf(t) && t < 0;
}

// Lands exactly on the target once it is within reach, so the inequality tests in Advance can end
// a fade. With maxDelta 0.3, 0.2 moves to 0.5 on the way to 1, and 0.9 becomes 1.
float MoveWeight(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Quaternion Scaled(Quaternion q, float s) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}

// A quaternion and its negation are the same rotation. Turning the term to the side of the running
// sum keeps two near-equal rotations from cancelling each other out.
void AddAligned(Quaternion& sum, Quaternion q, float w) {
    if (Quaternion::Dot(sum, q) < 0) w = -w;
    sum.x += q.x * w;
    sum.y += q.y * w;
    sum.z += q.z * w;
    sum.w += q.w * w;
}

// Playheads are not wrapped while they advance, so wrapping happens here: a looping 2.25 samples
// at 0.25 and -0.25 at 0.75. A non-looping state holds its first or last pose outside 0..1.
float SampleTime(const AnimatorState& state) {
    const double t = state.normalizedTime();
    if (state.isLooping()) return static_cast<float>(t - std::floor(t));
    return static_cast<float>(std::clamp(t, 0.0, 1.0));
}

}  // namespace

// ---- AnimatorState ----

float AnimatorState::length() const {
    // A blend lasts the weighted mean of its children's durations: weights 0.5 and 0.5 over 1.0 s
    // and 0.6 s give 0.8 s. The weights must be current, so UpdateMixerWeights has to run first.
    // The fallback of 1 keeps the division in AdvanceState valid when no child counts.
    if (def_.blend) {
        float sum = 0;
        const auto& children = def_.blend->children;
        for (size_t i = 0; i < children.size() && i < childWeights_.size(); ++i) {
            if (!children[i].clip) continue;
            const float childSpeed = children[i].speed > 0 ? children[i].speed : 1.0f;
            sum += childWeights_[i] * children[i].clip->PlayableLength() / childSpeed;
        }
        return sum > 0 ? sum : 1.0f;
    }
    return def_.clip ? def_.clip->PlayableLength() : 1.0f;
}

// Marking the state fresh lets events exactly at the new time fire on the next step, and clearing
// ended_ lets the end be reached again. The play goes on, with its callbacks kept.
void AnimatorState::SetNormalizedTime(double normalizedTime) {
    time_ = normalizedTime;
    fresh_ = true;
    ended_ = false;
}

AnimatorState& AnimatorState::AddEvent(float normalizedTime, std::function<void()> fn) {
    // Keeps the list sorted by time, with equal times in the order they were added. An insertion
    // shifts later indices, which is why AdvanceState takes the crossed functions out before
    // running any.
    auto it = std::upper_bound(callbacks_.begin(), callbacks_.end(), normalizedTime,
                               [](float t, const Callback& c) { return t < c.time; });
    callbacks_.insert(it, Callback{normalizedTime, std::move(fn)});
    return *this;
}

// Holds one function; a second call replaces the first. AdvanceState runs it only for a
// non-looping state that is still the layer's current one.
AnimatorState& AnimatorState::OnEnd(std::function<void()> fn) {
    onEnd_ = std::move(fn);
    return *this;
}

void AnimatorState::ClearCallbacks() {
    callbacks_.clear();
    onEnd_ = nullptr;
}

// ---- Controller and parameters ----

void Animator::Awake() {
    // A controller that was already set in code wins over the name.
    if (controller_ || controllerName.empty()) return;
    if (auto found = AnimationLibrary::Global().FindController(controllerName))
        SetController(std::move(found));
    else
        spdlog::warn("Animator on '{}': no animator controller named '{}'", gameObject().name(),
                     controllerName);
}

void Animator::LateUpdate() {
    const Time& time = engine().time();
    Advance(updateMode == AnimatorUpdateMode::UnscaledTime ? time.unscaledDelta : time.delta);
}

void Animator::SetController(ControllerPtr controller) {
    // Must come first, while the old bindings still exist: it puts the parts back in their bind
    // pose, so the next binding does not record an animated pose as the rest pose.
    Rebind();
    controller_ = std::move(controller);
    // Tells an Advance further up the call stack that its layers and states are gone, so it stops
    // before touching them.
    ++structureSerial_;
    parameters_.clear();
    layers_.clear();
    if (!controller_) return;
    // Parameters go in before the states, because AddState already computes blend weights from
    // them.
    for (const auto& p : controller_->parameters) AddParameter(p);
    for (const auto& def : controller_->layers) {
        const int index = AddLayer(def.name, def.weight, def.mask, def.blending);
        for (const auto& state : def.states) AddState(index, state);
        layers_[static_cast<size_t>(index)].transitions = def.transitions;
    }
    // Zero fade and zero time put each default state at full weight at once. A layer with an empty
    // default starts with no current state.
    for (size_t i = 0; i < controller_->layers.size(); ++i) {
        const auto& def = controller_->layers[i];
        if (def.defaultState.empty()) continue;
        if (AnimatorState* state = FindState(def.defaultState, static_cast<int>(i)))
            Enter(static_cast<int>(i), *state, 0, 0);
        else
            spdlog::warn("Animator on '{}': layer '{}' has no default state '{}'", gameObject().name(),
                         def.name, def.defaultState);
    }
    // Applied last so that the masks set on this component override those of the controller, and
    // do so again for each controller set later.
    for (const AnimatorLayerMask& binding : layerMasks) {
        const int index = GetLayerIndex(binding.layer);
        if (index < 0)
            spdlog::warn("Animator on '{}': no layer '{}' for the mask '{}'", gameObject().name(),
                         binding.layer, binding.mask);
        else
            SetLayerMaskByName(index, binding.mask);
    }
}

bool Animator::HasParameter(std::string_view name) const {
    return std::any_of(parameters_.begin(), parameters_.end(),
                       [&](const Parameter& p) { return p.name == name; });
}

// Redefining a name resets its type and value in place, so names stay unique in the list.
void Animator::AddParameter(const AnimatorParameterDef& def) {
    for (auto& p : parameters_)
        if (p.name == def.name) {
            p.type = def.type;
            p.f = def.defaultFloat;
            p.i = def.defaultInt;
            p.b = def.defaultBool;
            return;
        }
    parameters_.push_back(Parameter{def.name, def.type, def.defaultFloat, def.defaultInt, def.defaultBool});
}

// Shared by setters and getters, hence the mutable result from a const method. A Trigger may be
// read as a Bool but not written as one, so GetBool works on it while SetBool warns and does
// nothing.
Animator::Parameter* Animator::FindParameter(std::string_view name, AnimatorParameterType type,
                                             bool reading) const {
    const char* problem = "does not exist";
    for (const auto& p : parameters_) {
        if (p.name != name) continue;
        const bool boolRead =
            reading && type == AnimatorParameterType::Bool && p.type == AnimatorParameterType::Trigger;
        if (p.type == type || boolRead) return const_cast<Parameter*>(&p);
        problem = "has another type";
        break;
    }
    // Warns once per name, since these calls tend to run every frame. A name already reported
    // stays quiet even if the problem later is a different one.
    if (std::find(reported_.begin(), reported_.end(), name) == reported_.end()) {
        reported_.emplace_back(name);
        spdlog::warn("Animator on '{}': parameter '{}' {}", gameObject().name(), name, problem);
    }
    return nullptr;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (Parameter* p = FindParameter(name, AnimatorParameterType::Float, false)) p->f = value;
}
void Animator::SetInteger(std::string_view name, int32_t value) {
    if (Parameter* p = FindParameter(name, AnimatorParameterType::Int, false)) p->i = value;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (Parameter* p = FindParameter(name, AnimatorParameterType::Bool, false)) p->b = value;
}
// The trigger stays set until a transition that tests it is taken, or until ResetTrigger.
void Animator::SetTrigger(std::string_view name) {
    if (Parameter* p = FindParameter(name, AnimatorParameterType::Trigger, false)) p->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (Parameter* p = FindParameter(name, AnimatorParameterType::Trigger, false)) p->b = false;
}
float Animator::GetFloat(std::string_view name) const {
    const Parameter* p = FindParameter(name, AnimatorParameterType::Float, true);
    return p ? p->f : 0.0f;
}
int32_t Animator::GetInteger(std::string_view name) const {
    const Parameter* p = FindParameter(name, AnimatorParameterType::Int, true);
    return p ? p->i : 0;
}
bool Animator::GetBool(std::string_view name) const {
    const Parameter* p = FindParameter(name, AnimatorParameterType::Bool, true);
    return p && p->b;
}

// ---- Layers ----

Animator::Layer* Animator::LayerAt(int layer) {
    if (layer < 0 || layer >= layerCount()) return nullptr;
    return &layers_[static_cast<size_t>(layer)];
}

const Animator::Layer* Animator::LayerAt(int layer) const {
    if (layer < 0 || layer >= layerCount()) return nullptr;
    return &layers_[static_cast<size_t>(layer)];
}

int Animator::AddLayer(std::string name, float weight, AnimationMask mask, LayerBlending blending) {
    Layer layer;
    layer.name = std::move(name);
    layer.weight = layer.targetWeight = weight;
    layer.mask = std::move(mask);
    layer.blending = blending;
    layers_.push_back(std::move(layer));
    return layerCount() - 1;
}

int Animator::GetLayerIndex(std::string_view name) const {
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].name == name) return static_cast<int>(i);
    return -1;
}

float Animator::GetLayerWeight(int layer) const {
    const Layer* l = LayerAt(layer);
    return l ? l->weight : 0.0f;
}

// Setting the target as well cancels a fade in progress.
void Animator::SetLayerWeight(int layer, float weight) {
    if (Layer* l = LayerAt(layer)) {
        l->weight = l->targetWeight = std::clamp(weight, 0.0f, 1.0f);
        l->weightRate = 0;
    }
}

void Animator::FadeLayerWeight(int layer, float target, float duration) {
    Layer* l = LayerAt(layer);
    if (!l) return;
    target = std::clamp(target, 0.0f, 1.0f);
    if (duration <= 0) {
        SetLayerWeight(layer, target);
        return;
    }
    l->targetWeight = target;
    // The rate is per second: from 0.5 to 1 over 0.25 s gives 2. Advance scales it by the size of
    // `speed`, so at speed 0 the fade stands still.
    l->weightRate = std::fabs(target - l->weight) / duration;
}

void Animator::SetLayerMask(int layer, AnimationMask mask) {
    if (Layer* l = LayerAt(layer)) {
        l->mask = std::move(mask);
        // The mask is cached as one flag per binding, and this makes EvaluateAndApplyPose rebuild
        // the cache.
        l->maskDirty = true;
    }
}

// On an unknown layer or text that names nothing, the layer keeps its old mask and the call
// returns false.
bool Animator::SetLayerMaskByName(int layer, std::string_view mask) {
    AnimationMask resolved;
    if (!LayerAt(layer)) {
        spdlog::warn("Animator on '{}': no layer {} for the mask '{}'", gameObject().name(), layer, mask);
        return false;
    }
    if (!AnimationLibrary::Global().ResolveMask(mask, resolved)) {
        spdlog::warn("Animator on '{}': '{}' names no mask or part", gameObject().name(), mask);
        return false;
    }
    SetLayerMask(layer, std::move(resolved));
    return true;
}

const AnimationMask* Animator::GetLayerMask(int layer) const {
    const Layer* l = LayerAt(layer);
    return l ? &l->mask : nullptr;
}

void Animator::SetLayerBlending(int layer, LayerBlending blending) {
    if (Layer* l = LayerAt(layer)) l->blending = blending;
}

// ---- States ----

AnimatorState* Animator::AddState(int layer, AnimatorStateDef def) {
    if (layer < 0) {
        spdlog::warn("Animator on '{}': no layer {} for state '{}'", gameObject().name(), layer, def.name);
        return nullptr;
    }
    while (layer >= layerCount()) AddLayer("Layer " + std::to_string(layerCount()));
    Layer& l = layers_[static_cast<size_t>(layer)];
    AnimatorState* state = nullptr;
    for (auto& s : l.states)
        if (s->name() == def.name) state = s.get();
    if (!state) {
        l.states.push_back(std::make_unique<AnimatorState>());
        state = l.states.back().get();
    } else {
        // Keeps the object (callers may hold it) but ends the old play.
        state->ClearCallbacks();
        // The new serial makes stillOurs in AdvanceState fail, so remaining events of the old
        // definition are not fired.
        state->playSerial_ = nextPlaySerial_++;
    }
    // Weight, playhead and current status carry over when a state is redefined. Blend weights and
    // track bindings depend on the definition, so they are refreshed after it is in place.
    // BindState leaves them empty until EnsureBound has run.
    state->def_ = std::move(def);
    state->speed = state->def_.speed;
    state->looping_ = state->def_.Loops();
    UpdateMixerWeights(*state);
    BindState(*state);
    return state;
}

AnimatorState* Animator::FindState(std::string_view name, int layer) {
    const int resolved = ResolveLayer(name, layer);
    Layer* l = LayerAt(resolved);
    if (!l) return nullptr;
    for (auto& s : l->states)
        if (s->name() == name) return s.get();
    return nullptr;
}

// A negative layer means "search them all", and the first layer holding the name wins. Other
// indices pass through unchecked, and LayerAt rejects those out of range.
int Animator::ResolveLayer(std::string_view state, int layer) const {
    if (layer >= 0) return layer;
    for (size_t i = 0; i < layers_.size(); ++i)
        for (const auto& s : layers_[i].states)
            if (s->name() == state) return static_cast<int>(i);
    return -1;
}

AnimatorState* Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    return CrossFade(stateName, 0, layer, normalizedTime);
}

// Naming the current state again restarts it, unless the time is the keep marker.
AnimatorState* Animator::CrossFade(std::string_view stateName, float duration, int layer,
                                   float normalizedTime) {
    const int resolved = ResolveLayer(stateName, layer);
    AnimatorState* state = FindState(stateName, resolved);
    if (!state) {
        spdlog::warn("Animator on '{}': no state '{}' in layer {}", gameObject().name(), stateName, layer);
        return nullptr;
    }
    return Enter(resolved, *state, duration, normalizedTime);
}

// A state is reused only if name and clip both match and it is not a blend. A different clip under
// the same name goes through AddState, which takes over that state at once instead of fading
// between the two.
AnimatorState* Animator::Play(const ClipPtr& clip, int layer, float fadeDuration, float normalizedTime) {
    if (!clip || layer < 0) return nullptr;
    AnimatorState* state = nullptr;
    if (Layer* l = LayerAt(layer))
        for (auto& s : l->states)
            if (s->name() == clip->name && s->def_.clip == clip && !s->isMixer()) state = s.get();
    if (!state) state = AddState(layer, AnimatorStateDef::Clip(clip->name, clip));
    return Enter(layer, *state, fadeDuration, normalizedTime);
}

// Makes a state current and sets up the fades of the whole layer. With the keep marker on the
// current state only the fades change; playhead and callbacks go on. On another state the marker
// means start at 0.
AnimatorState* Animator::Enter(int layer, AnimatorState& state, float duration, float normalizedTime) {
    Layer& l = layers_[static_cast<size_t>(layer)];
    const bool keep = IsKeepTime(normalizedTime) && l.current == &state;
    if (!keep) {
        state.time_ = IsKeepTime(normalizedTime) ? 0.0 : static_cast<double>(normalizedTime);
        state.fresh_ = true;
        state.ended_ = false;
        // Callbacks belong to one play, so they have to be added to the returned state after each
        // start.
        state.ClearCallbacks();
        state.playSerial_ = nextPlaySerial_++;
        // A state started by a callback while states are being advanced sits out the rest of that
        // Advance, so its first step is not taken in the frame that started it. One entered by a
        // transition does step in the same frame.
        if (advancingStates_) state.startedInAdvance_ = advanceSerial_;
    }
    l.current = &state;
    // On a silent layer there is nothing visible to fade from. The state takes full weight at once
    // and the layer itself fades in over the duration.
    const bool layerOff = l.weight <= 0 && l.targetWeight <= 0;
    for (auto& s : l.states) {
        s->targetWeight_ = s.get() == &state ? 1.0f : 0.0f;
        if (duration <= 0 || layerOff) {
            s->weight_ = s->targetWeight_;
            s->fadeRate_ = 0;
        } else {
            // Each rate comes from the weight the state has now, so an interrupted fade still
            // finishes on time: from 0.25 to 1 over 0.5 s gives 1.5 per second.
            s->fadeRate_ = std::fabs(s->targetWeight_ - s->weight_) / duration;
        }
    }
    if (layerOff) FadeLayerWeight(layer, 1, duration);
    UpdateMixerWeights(state);
    return &state;
}

// With no current state, events stop at once, while the fading states keep moving until their
// weight is gone. The layer's own weight is untouched; as the state weights sink, the layers below
// show through.
void Animator::Stop(int layer, float fadeDuration) {
    Layer* l = LayerAt(layer);
    if (!l) return;
    l->current = nullptr;
    for (auto& s : l->states) {
        s->targetWeight_ = 0;
        if (fadeDuration <= 0) {
            s->weight_ = 0;
            s->fadeRate_ = 0;
        } else {
            s->fadeRate_ = s->weight_ / fadeDuration;
        }
    }
}

AnimatorState* Animator::GetCurrentState(int layer) {
    Layer* l = LayerAt(layer);
    return l ? l->current : nullptr;
}

std::string_view Animator::GetCurrentStateName(int layer) const {
    const Layer* l = LayerAt(layer);
    return l && l->current ? std::string_view(l->current->name()) : std::string_view();
}

bool Animator::IsInState(std::string_view name, int layer) const {
    const Layer* l = LayerAt(layer);
    return l && l->current && l->current->name() == name;
}

// The value counts loops: 2.25 means a quarter into the third pass.
double Animator::GetNormalizedTime(int layer) const {
    const Layer* l = LayerAt(layer);
    return l && l->current ? l->current->time_ : 0.0;
}

// ---- Events ----

int Animator::OnEvent(std::function<void(std::string_view)> fn) {
    const int id = nextListenerId_++;
    listeners_.push_back(Listener{id, std::move(fn)});
    return id;
}

// DispatchClipEvent walks the list by index, so an entry removed during a dispatch is only emptied
// here. It is erased when the outermost dispatch ends.
void Animator::RemoveEventListener(int id) {
    for (auto& l : listeners_)
        if (l.id == id) l.fn = nullptr;
    if (dispatchDepth_ == 0) std::erase_if(listeners_, [](const Listener& l) { return !l.fn; });
}

// One handler per event name; an empty function removes it.
void Animator::SetEventHandler(std::string eventName, std::function<void()> fn) {
    if (fn)
        handlers_[std::move(eventName)] = std::move(fn);
    else
        handlers_.erase(eventName);
}

// Delivers to listeners first, then the named handler, then receiver components on the same
// object. False means a callback destroyed this animator, and the caller must return without
// touching a member.
bool Animator::DispatchClipEvent(const std::string& eventName) {
    const uint32_t slot = Slot();
    const uint32_t generation = Generation();
    ++dispatchDepth_;
    for (size_t i = 0; i < listeners_.size(); ++i) {
        if (!listeners_[i].fn) continue;
        // Calls a copy, because the callback may remove itself or grow the list while it runs.
        auto fn = listeners_[i].fn;
        fn(eventName);
        if (!IsAlive(this, slot, generation)) return false;
    }
    if (auto it = handlers_.find(eventName); it != handlers_.end()) {
        auto fn = it->second;
        fn();
        if (!IsAlive(this, slot, generation)) return false;
    }
    GameObject& object = gameObject();
    // The index and size are read afresh on each pass, since a receiver may add or remove
    // components.
    for (size_t i = 0; i < object.components().size(); ++i) {
        Component* c = object.components()[i].get();
        auto* receiver = dynamic_cast<AnimationEventReceiver*>(c);
        if (!receiver || !c->isActiveAndEnabled() || c->IsDestroying()) continue;
        receiver->OnAnimationEvent(eventName);
        if (!IsAlive(this, slot, generation)) return false;
    }
    if (--dispatchDepth_ == 0) std::erase_if(listeners_, [](const Listener& l) { return !l.fn; });
    return true;
}

// ---- Advancing ----

void Animator::Advance(float seconds) {
    const uint32_t slot = Slot();
    const uint32_t generation = Generation();
    const uint64_t structure = structureSerial_;
    ++advanceSerial_;
    EnsureBound();
    const double delta = static_cast<double>(seconds) * static_cast<double>(speed);
    // Negative speed runs playheads backwards, but fades must still move toward their targets,
    // hence the absolute value.
    const float fadeDelta = std::fabs(seconds * speed);
    for (size_t li = 0; li < layers_.size(); ++li) {
        EvaluateTransitions(static_cast<int>(li));
        Layer& layer = layers_[li];
        if (layer.weight != layer.targetWeight)
            layer.weight = MoveWeight(layer.weight, layer.targetWeight, layer.weightRate * fadeDelta);
        advancingStates_ = true;
        // Layers and states are indexed afresh because a callback may add to either. The states
        // are held by pointer, so a reference to one survives such growth.
        for (size_t si = 0; si < layers_[li].states.size(); ++si) {
            AnimatorState& state = *layers_[li].states[si];
            if (state.startedInAdvance_ == advanceSerial_) continue;
            if (state.weight_ != state.targetWeight_)
                state.weight_ = MoveWeight(state.weight_, state.targetWeight_, state.fadeRate_ * fadeDelta);
            if (state.weight_ <= 0 && state.targetWeight_ <= 0 && layers_[li].current != &state) continue;
            // Must precede AdvanceState: a changed parameter shifts the blend weights, and these
            // decide the length the step is divided by.
            UpdateMixerWeights(state);
            const bool keepGoing = AdvanceState(static_cast<int>(li), state, delta);
            if (!IsAlive(this, slot, generation)) return;
            if (!keepGoing || structureSerial_ != structure) break;
        }
        advancingStates_ = false;
        if (structureSerial_ != structure) break;
    }
    advancingStates_ = false;
    // If a callback swapped the controller, the bindings are empty by now and this does nothing
    // until the next Advance binds again.
    EvaluateAndApplyPose();
}

// Moves one playhead and fires what it crossed. False tells Advance to stop walking the states,
// because the animator is gone or its layers were rebuilt.
bool Animator::AdvanceState(int layer, AnimatorState& state, double deltaSeconds) {
    // The step is in clip lengths: 0.5 s at state speed 2 on a 4 s clip is 0.25.
    const double step = deltaSeconds * static_cast<double>(state.speed) / static_cast<double>(state.length());
    if (step == 0) return true;
    const double a = state.time_;
    const double b = a + step;
    const bool fresh = state.fresh_;
    state.time_ = b;
    state.fresh_ = false;

    bool endCrossed = false;
    const bool forward = step > 0;
    if (!state.looping_) {
        // The end counts once. Going from 0.9 to 1.1 crosses it, and 1.1 to 1.3 does not because
        // ended_ is set. Moving back inside 0..1 arms it again.
        if (!state.ended_ && (forward ? b >= 1.0 : b <= 0.0)) {
            endCrossed = true;
            state.ended_ = true;
        } else if (b > 0.0 && b < 1.0) {
            state.ended_ = false;
        }
    }
    // A state that is fading out still moves, but its events and end callback stay silent.
    if (layers_[static_cast<size_t>(layer)].current != &state) return true;

    // Collect the crossings of clip events and play callbacks, in playhead order.
    const AnimationClip* clip = DominantClip(state);
    // Held so a callback that replaces the state's definition cannot free the clip being read.
    const ClipPtr keepClip = state.def_.clip;
    const std::shared_ptr<BlendTree1D> keepBlend = state.def_.blend;
    // Borrows the member's buffer to save an allocation per step. A callback that calls Advance
    // again finds an empty member instead of the list being walked here.
    std::vector<Firing> firings;
    firings.swap(firings_);
    firings.clear();
    // The span excludes its start and includes its end, so an event on a frame boundary fires
    // once. From 0.4 to 0.5 an event at 0.5 fires; the next step starts at 0.5 and leaves it out.
    auto consider = [&](int64_t k, float e, bool clipEvent, size_t index) {
        const double x = static_cast<double>(k) + static_cast<double>(e);
        bool onStart = false;
        // For a looping start at 0 going forwards, an event at 0.0 in cycle 0 fires, while one at
        // 1.0 in cycle -1 lies at the same point and does not. Backwards from 1.0 it is the
        // reverse: 1.0 in cycle 0 fires and 0.0 in cycle 1 does not.
        if (fresh && x == a) {
            // A start point belongs to the cycle it opens (forwards) or closes (backwards).
            if (!state.looping_)
                onStart = true;
            else
                onStart = forward ? k == static_cast<int64_t>(std::floor(a))
                                  : k == static_cast<int64_t>(std::ceil(a)) - 1;
        }
        const bool inside = forward ? ((x > a || onStart) && x <= b) : ((x < a || onStart) && x >= b);
        if (inside) firings.push_back(Firing{x, clipEvent, index});
    };
    auto considerCycle = [&](int64_t k) {
        if (clip)
            for (size_t i = 0; i < clip->events.size(); ++i)
                consider(k, clip->events[i].normalizedTime, true, i);
        for (size_t i = 0; i < state.callbacks_.size(); ++i) consider(k, state.callbacks_[i].time, false, i);
    };
    if (!state.looping_) {
        considerCycle(0);
    } else if (forward) {
        // Tests whole cycles and leaves the exact cut to consider. From 1.8 to 3.1 it tries cycles
        // 0 to 3, and an event at 0.25 fires only at 2.25. For a huge step the cap keeps the
        // cycles nearest the new playhead.
        const int64_t last = static_cast<int64_t>(std::floor(b));
        const int64_t first = std::max(static_cast<int64_t>(std::floor(a)) - 1, last - kMaxCyclesPerAdvance);
        for (int64_t k = first; k <= last; ++k) considerCycle(k);
    } else {
        // Goes one cycle below floor(b), because an event at 1.0 lies on the boundary to the next
        // cycle: stopping at exactly 2.0 must still reach the one in cycle 1.
        const int64_t last = static_cast<int64_t>(std::floor(b)) - 1;
        const int64_t first = std::min(static_cast<int64_t>(std::floor(a)), last + kMaxCyclesPerAdvance);
        for (int64_t k = first; k >= last; --k) considerCycle(k);
    }
    // The sort is stable, so at equal moments forward play keeps clip events ahead of callbacks
    // from the same cycle, each in list order.
    if (forward)
        std::stable_sort(firings.begin(), firings.end(),
                         [](const Firing& l, const Firing& r) { return l.at < r.at; });
    else
        std::stable_sort(firings.begin(), firings.end(),
                         [](const Firing& l, const Firing& r) { return l.at > r.at; });
    if (!forward) {
        // Within one moment, backwards play meets later-listed events first.
        for (size_t i = 0; i < firings.size();) {
            size_t j = i;
            while (j < firings.size() && firings[j].at == firings[i].at) ++j;
            std::reverse(firings.begin() + static_cast<std::ptrdiff_t>(i),
                         firings.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }

    const uint32_t slot = Slot();
    const uint32_t generation = Generation();
    const uint64_t structure = structureSerial_;
    const uint64_t serial = state.playSerial_;
    // The order of the tests matters: members may be read only if the animator is alive, and
    // `state` only if the structure is unchanged. The serial catches a restart of this same state.
    auto stillOurs = [&] {
        return IsAlive(this, slot, generation) && structureSerial_ == structure &&
               state.playSerial_ == serial && layers_[static_cast<size_t>(layer)].current == &state;
    };
    // Callbacks may add callbacks to this play, so the ones crossed now are taken before any runs.
    std::vector<std::function<void()>> crossed;
    // From here on a callback's index refers to `crossed`, while a clip event's index still refers
    // to the clip's list.
    for (Firing& f : firings)
        if (!f.clipEvent) {
            crossed.push_back(state.callbacks_[f.index].fn);
            f.index = crossed.size() - 1;
        }
    bool keepGoing = true;
    for (const Firing& f : firings) {
        if (f.clipEvent) {
            const std::string name = clip->events[f.index].name;
            if (!DispatchClipEvent(name)) return false;
        } else if (crossed[f.index]) {
            crossed[f.index]();
        }
        // A callback that starts another play drops the rest: if the event at 0.5 calls Play, one
        // at 0.7 in the same step is lost. The end callback is dropped too, since it would belong
        // to the new play. Other states of the layer still advance unless the structure changed.
        if (!stillOurs()) {
            if (!IsAlive(this, slot, generation)) return false;
            keepGoing = structureSerial_ == structure;
            endCrossed = false;
            break;
        }
    }
    firings.clear();
    firings_.swap(firings);
    // The end runs after the other events of the step. It is called through a copy, because
    // starting a new play from inside it clears onEnd_.
    if (endCrossed && state.onEnd_) {
        auto fn = state.onEnd_;
        fn();
        if (!IsAlive(this, slot, generation)) return false;
        if (structureSerial_ != structure) return false;
    }
    return keepGoing;
}

// Takes the first transition that qualifies, so list order is priority. An empty `from` matches
// any state, and an empty `to` stops the layer.
void Animator::EvaluateTransitions(int layer) {
    Layer& l = layers_[static_cast<size_t>(layer)];
    for (size_t i = 0; i < l.transitions.size(); ++i) {
        const AnimatorTransition& t = l.transitions[i];
        const AnimatorState* current = l.current;
        if (t.to.empty() && !current) continue;
        if (t.from.empty()) {
            // Without this, an any-state transition whose conditions stay true would restart its
            // target every frame.
            if (current && current->name() == t.to) continue;
        } else if (!current || current->name() != t.from) {
            continue;
        }
        // The time is not wrapped, so for a looping state an exit time of 0.9 holds from 0.9
        // onwards, at 1.3 as well, not once per pass. It is the time reached by the previous step,
        // as transitions run before playheads move.
        if (t.hasExitTime && (!current || current->time_ < static_cast<double>(t.exitTime))) continue;
        if (!std::all_of(t.conditions.begin(), t.conditions.end(),
                         [&](const AnimatorCondition& c) { return ConditionHolds(c); }))
            continue;
        // Triggers are used up only when the whole transition is taken, so one that fails on
        // another condition keeps them set. Layers share the parameters, so a later layer no
        // longer sees a trigger used here.
        for (const auto& c : t.conditions)
            for (auto& p : parameters_)
                if (p.name == c.parameter && p.type == AnimatorParameterType::Trigger) p.b = false;
        const std::string to = t.to;
        const float duration = t.duration;
        if (to.empty())
            Stop(layer, duration);
        else
            CrossFade(to, duration, layer, 0);
        return;
    }
}

// Compares everything as a float, with true as 1 and false as 0. An unknown parameter fails every
// mode, IfNot included.
bool Animator::ConditionHolds(const AnimatorCondition& c) const {
    const Parameter* p = nullptr;
    for (const auto& candidate : parameters_)
        if (candidate.name == c.parameter) p = &candidate;
    if (!p) return false;
    float value = 0;
    switch (p->type) {
        case AnimatorParameterType::Float:
            value = p->f;
            break;
        case AnimatorParameterType::Int:
            value = static_cast<float>(p->i);
            break;
        case AnimatorParameterType::Bool:
        case AnimatorParameterType::Trigger:
            value = p->b ? 1.0f : 0.0f;
            break;
    }
    switch (c.mode) {
        case ConditionMode::If:
            return value != 0;
        case ConditionMode::IfNot:
            return value == 0;
        case ConditionMode::Greater:
            return value > c.threshold;
        case ConditionMode::Less:
            return value < c.threshold;
        case ConditionMode::Equals:
            return value == c.threshold;
        case ConditionMode::NotEqual:
            return value != c.threshold;
    }
    return false;
}

// A blend parameter that is missing or not a Float counts as 0, without a warning.
void Animator::UpdateMixerWeights(AnimatorState& state) {
    if (!state.def_.blend) return;
    float value = 0;
    for (const auto& p : parameters_)
        if (p.name == state.def_.blend->parameter && p.type == AnimatorParameterType::Float) value = p.f;
    state.def_.blend->ComputeWeights(value, state.childWeights_);
}

// Only the heaviest child of a blend supplies clip events, so mixing two similar clips does not
// fire both sets. On a tie the earlier child wins. The result may be null.
const AnimationClip* Animator::DominantClip(const AnimatorState& state) const {
    if (!state.def_.blend) return state.def_.clip.get();
    const auto& children = state.def_.blend->children;
    const AnimationClip* best = nullptr;
    float bestWeight = -1;
    for (size_t i = 0; i < children.size() && i < state.childWeights_.size(); ++i)
        if (state.childWeights_[i] > bestWeight) {
            bestWeight = state.childWeights_[i];
            best = children[i].clip.get();
        }
    return best;
}

// ---- Binding and the pose ----

void Animator::EnsureBound() {
    if (bound_) return;
    bound_ = true;
    for (auto& layer : layers_)
        for (auto& state : layer.states) BindState(*state);
}

// Restores the channels that were animated, then drops the bindings. Track lists and mask flags
// refer to bindings by index, so they must be reset along with them.
void Animator::Rebind() {
    for (const auto& b : bindings_) {
        GameObject* object = b.object.Get();
        if (!object) continue;
        Transform& t = object->transform();
        if (b.position) t.SetLocalPosition(b.bindPosition);
        if (b.rotation) t.SetLocalRotation(b.bindRotation);
        if (b.scale) t.SetLocalScale(b.bindScale);
    }
    bindings_.clear();
    bound_ = false;
    for (auto& layer : layers_) {
        layer.maskDirty = true;
        for (auto& state : layer.states) state->trackBindings_.clear();
    }
}

// Finds or creates the binding for a part, searching below this object but not the object itself.
// The transform at this moment is kept as the bind pose. A missing part gives -1 and is not
// remembered, so a later bind looks again.
int Animator::BindingFor(const std::string& part) {
    for (size_t i = 0; i < bindings_.size(); ++i)
        if (bindings_[i].part == part) return static_cast<int>(i);
    // Breadth first below this object, so the part nearest the rig's root wins a name clash.
    std::vector<GameObject*> queue(gameObject().children().begin(), gameObject().children().end());
    for (size_t i = 0; i < queue.size(); ++i) {
        GameObject* object = queue[i];
        if (object->name() == part && !object->IsDestroying()) {
            Binding b;
            b.part = part;
            b.object = object;
            b.bindPosition = object->transform().localPosition();
            b.bindRotation = object->transform().localRotation();
            b.bindScale = object->transform().localScale();
            bindings_.push_back(std::move(b));
            for (auto& layer : layers_) layer.maskDirty = true;
            return static_cast<int>(bindings_.size()) - 1;
        }
        queue.insert(queue.end(), object->children().begin(), object->children().end());
    }
    return -1;
}

// Builds one index list per blend child, or a single list for a plain clip, parallel to the clip's
// tracks. A missing part keeps its place as -1, so that AccumulateClip can pair both by position.
void Animator::BindState(AnimatorState& state) {
    state.trackBindings_.clear();
    if (!bound_) return;
    auto bindClip = [&](const AnimationClip* clip) {
        std::vector<int> tracks;
        if (clip)
            for (const auto& track : clip->tracks) {
                const int index = BindingFor(track.part);
                tracks.push_back(index);
                if (index < 0) continue;
                Binding& b = bindings_[static_cast<size_t>(index)];
                // The flags gather over all bound states. A channel that no bound clip animates is
                // left alone when the pose is written, so other code may drive it.
                b.position = b.position || !track.position.empty();
                b.rotation = b.rotation || !track.rotation.empty();
                b.scale = b.scale || !track.scale.empty();
            }
        state.trackBindings_.push_back(std::move(tracks));
    };
    if (state.def_.blend)
        for (const auto& child : state.def_.blend->children) bindClip(child.clip.get());
    else
        bindClip(state.def_.clip.get());
}

// Adds weighted samples without normalizing. The weight is summed per part, because clips need not
// cover the same parts.
void Animator::AccumulateClip(const AnimationClip& clip, const std::vector<int>& tracks, float weight,
                              float time) {
    for (size_t i = 0; i < clip.tracks.size() && i < tracks.size(); ++i) {
        if (tracks[i] < 0) continue;
        const PartPose pose = clip.tracks[i].Sample(time);
        PoseSum& sum = sums_[static_cast<size_t>(tracks[i])];
        sum.position += pose.position * weight;
        AddAligned(sum.rotation, pose.rotation, weight);
        sum.scale += pose.scale * weight;
        sum.weight += weight;
    }
}

// Poses are offsets from the bind pose. Each layer averages its states and is laid over the result
// of the layers before it, and only the final result reaches the transforms.
void Animator::EvaluateAndApplyPose() {
    const size_t n = bindings_.size();
    if (n == 0) return;
    result_.assign(n, PartPose{});
    for (auto& layer : layers_) {
        if (layer.weight <= 0) continue;
        // Rebuilt when the mask changed or the number of bindings differs, since there is one flag
        // per binding.
        if (layer.maskDirty || layer.maskBits.size() != n) {
            layer.maskBits.resize(n);
            for (size_t i = 0; i < n; ++i) layer.maskBits[i] = layer.mask.Includes(bindings_[i].part) ? 1 : 0;
            layer.maskDirty = false;
        }
        sums_.assign(n, PoseSum{});
        float total = 0;
        for (auto& state : layer.states) {
            if (state->weight_ <= 0 || state->trackBindings_.empty()) continue;
            const float time = SampleTime(*state);
            if (state->def_.blend) {
                const auto& children = state->def_.blend->children;
                for (size_t c = 0; c < children.size() && c < state->childWeights_.size() &&
                                   c < state->trackBindings_.size();
                     ++c)
                    if (children[c].clip && state->childWeights_[c] > 0)
                        AccumulateClip(*children[c].clip, state->trackBindings_[c],
                                       state->weight_ * state->childWeights_[c], time);
            } else if (state->def_.clip) {
                AccumulateClip(*state->def_.clip, state->trackBindings_[0], state->weight_, time);
            }
            total += state->weight_;
        }
        if (total <= 0) continue;
        // A lone state at weight 0.4 gives the layer 0.4 influence, so it fades in over what lies
        // below. A crossfade at 0.6 and 0.4 gives full influence, and totals above 1 do not exceed
        // it.
        const float influence = layer.weight * std::min(total, 1.0f);
        for (size_t i = 0; i < n; ++i) {
            if (!layer.maskBits[i]) continue;
            PoseSum& sum = sums_[i];
            // States without a track for this part hold it at the bind pose.
            const float rest = total - sum.weight;
            if (rest > 0) {
                AddAligned(sum.rotation, Quaternion::Identity(), rest);
                sum.scale += Vector3::One() * rest;
            }
            PartPose pose;
            pose.position = sum.position / total;
            pose.scale = sum.scale / total;
            const float norm = std::sqrt(Quaternion::Dot(sum.rotation, sum.rotation));
            // A sum of weighted quaternions is not of unit length. If it is almost zero it has no
            // usable direction, so identity stands in instead of a division by nearly nothing.
            pose.rotation = norm > 1e-8f ? Scaled(sum.rotation, 1.0f / norm) : Quaternion::Identity();
            PartPose& out = result_[i];
            // Additive layers scale their offset by the influence and stack it on the result: a
            // scale of 1.2 at influence 0.5 multiplies by 1.1. Other layers blend toward their
            // pose and replace the result at full influence.
            if (layer.blending == LayerBlending::Additive) {
                out.position += pose.position * influence;
                out.rotation =
                    out.rotation * Quaternion::Slerp(Quaternion::Identity(), pose.rotation, influence);
                out.scale =
                    Vector3::Scale(out.scale, Vector3::LerpUnclamped(Vector3::One(), pose.scale, influence));
            } else if (influence >= 1.0f) {
                out = pose;
            } else {
                out.position = Vector3::LerpUnclamped(out.position, pose.position, influence);
                out.rotation = Quaternion::Slerp(out.rotation, pose.rotation, influence);
                out.scale = Vector3::LerpUnclamped(out.scale, pose.scale, influence);
            }
        }
    }
    // Writes bind pose and offset together from the stored bind values, not from the current
    // transform, so nothing builds up from frame to frame. Parts whose object no longer exists are
    // skipped.
    for (size_t i = 0; i < n; ++i) {
        const Binding& b = bindings_[i];
        GameObject* object = b.object.Get();
        if (!object) continue;
        Transform& t = object->transform();
        if (b.position) t.SetLocalPosition(b.bindPosition + result_[i].position);
        if (b.rotation) t.SetLocalRotation(b.bindRotation * result_[i].rotation);
        if (b.scale) t.SetLocalScale(Vector3::Scale(b.bindScale, result_[i].scale));
    }
}

}  // namespace engine
