// The audio system's frame walk, volumes and backend switch; the listener's registration.
#include "engine/audio/audio_system.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/silent_audio_backend.h"

namespace engine {

namespace {
// Drives the registered sources and holds the volumes, the backend and the current listener they
// mix with. ProcessInput advances playheads and Render sends mixes, so volume and mute changes
// made in between are stored and take effect when the mixes are next pushed. Sources and listeners
// sign in and out through their enable and disable callbacks. A backend is present at all times,
// the silent one by default, so sources use it without a null check.
size_t GroupIndex(AudioGroup group) {
    return group == AudioGroup::Music ? 1u : 0u;
}
}  // namespace

// Creates the system on first need, so enabling a source or listener is enough to get audio
// running.
AudioSystem& AudioSystem::Of(Engine& engine) {
    if (auto* system = engine.GetSystem<AudioSystem>()) return *system;
    return *engine.AddSystem<AudioSystem>(engine);
}

AudioSystem::AudioSystem(Engine& engine)
    : engine_(engine), backend_(std::make_unique<SilentAudioBackend>()) {}

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) backend = std::make_unique<SilentAudioBackend>();
    std::unique_ptr<AudioBackend> previous = std::move(backend_);
    // Installed before the sources move, since they start their new voices through the current
    // backend. The previous one stays alive until the function ends, so its voices can still be
    // stopped.
    backend_ = std::move(backend);
    for (auto& ref : sources_)
        if (AudioSource* s = ref.Get()) s->MoveVoices(*previous, *this);
    spdlog::info("Audio backend: {}", backend_->name());
}

SilentAudioBackend* AudioSystem::silentBackend() {
    return dynamic_cast<SilentAudioBackend*>(backend_.get());
}

void AudioSystem::SetMasterVolume(float volume) {
    master_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSystem::SetGroupVolume(AudioGroup group, float volume) {
    groupVolume_[GroupIndex(group)] = std::clamp(volume, 0.0f, 1.0f);
}

float AudioSystem::groupVolume(AudioGroup group) const {
    return groupVolume_[GroupIndex(group)];
}

void AudioSystem::SetGroupMuted(AudioGroup group, bool muted) {
    groupMuted_[GroupIndex(group)] = muted;
}

bool AudioSystem::groupMuted(AudioGroup group) const {
    return groupMuted_[GroupIndex(group)];
}

float AudioSystem::GroupGain(AudioGroup group) const {
    const size_t i = GroupIndex(group);
    // Master 0.5 and group 0.8 give 0.4. Muting leaves the stored volume untouched, so unmuting
    // brings it back.
    return groupMuted_[i] ? 0.0f : master_ * groupVolume_[i];
}

bool AudioSystem::Holding() const {
    // A slowed or stopped game clock holds the sources only when that option is on; the explicit
    // pause works regardless.
    return paused_ || (pauseWithTimeScale_ && engine_.time().scale < Time::kPausedScale);
}

size_t AudioSystem::sourceCount() const {
    // Entries emptied by Unregister stay in the list until the next ProcessInput, so they are left
    // out of the count.
    return static_cast<size_t>(
        std::count_if(sources_.begin(), sources_.end(), [](const auto& r) { return !r.IsEmpty(); }));
}

void AudioSystem::ProcessInput(Engine& engine) {
    const float dt = engine.time().unscaledDelta;
    backend_->Update(dt);
    std::erase_if(sources_, [](const Ref<AudioSource>& r) { return r.IsEmpty(); });
    // Decided once per frame, so all sources are held or released together.
    const bool hold = Holding();
    for (size_t i = 0; i < sources_.size(); ++i)
        if (AudioSource* s = sources_[i].Get()) s->Advance(dt, hold);
}

void AudioSystem::Render(Engine&) {
    for (size_t i = 0; i < sources_.size(); ++i)
        if (AudioSource* s = sources_[i].Get()) s->PushMix(*this);
}

void AudioSystem::Register(AudioSource* source) {
    // Registering twice would advance the source twice a frame and play its clock at double speed.
    for (const auto& r : sources_)
        if (r == source) return;
    sources_.emplace_back(source);
}

void AudioSystem::Unregister(AudioSource* source) {
    // Emptied, not erased, so the positions of the other sources do not shift under a loop that is
    // walking the list by index.
    for (auto& r : sources_)
        if (r == source) r.Reset();
}

void AudioSystem::ListenerEnabled(AudioListener* listener) {
    // Removes an earlier entry first, so a listener appears once and moves to the end as the
    // newest.
    ListenerDisabled(listener);
    listeners_.emplace_back(listener);
    listener_ = listener;
}

void AudioSystem::ListenerDisabled(AudioListener* listener) {
    std::erase_if(listeners_, [&](const Ref<AudioListener>& r) { return r.IsEmpty() || r == listener; });
    // The list is in order of enabling, so its last entry is the most recent listener still
    // enabled. With none left, sources are mixed without distance or pan.
    listener_ = listeners_.empty() ? Ref<AudioListener>() : listeners_.back();
}

void AudioListener::OnEnable() {
    AudioSystem::Of(engine()).ListenerEnabled(this);
}

void AudioListener::OnDisable() {
    // Looks the system up without creating it, so disabling a listener does not bring up audio
    // just to sign out.
    if (auto* system = engine().GetSystem<AudioSystem>()) system->ListenerDisabled(this);
}

}  // namespace engine
