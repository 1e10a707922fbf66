// The audio of an engine: the backend, master and group volumes, the listener pause, and the walk that
// moves every source's playheads each frame.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace engine {

class AudioListener;
class AudioSource;
class SilentAudioBackend;

class AudioSystem final : public EngineSystem {
  public:
    // The engine's audio system, added (with a silent backend) on first use.
    static AudioSystem& Of(Engine& engine);

    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Replaces the backend; sounds already playing continue on the new one from where they are.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    // The backend when it is the silent one, else null.
    SilentAudioBackend* silentBackend();

    // Volumes are clamped to 0..1. A muted group keeps playing silently, so unmuting resumes in place.
    void SetMasterVolume(float volume);
    float masterVolume() const { return master_; }
    void SetGroupVolume(AudioGroup group, float volume);
    float groupVolume(AudioGroup group) const;
    void SetGroupMuted(AudioGroup group, bool muted);
    bool groupMuted(AudioGroup group) const;
    // master × group volume, or 0 when the group is muted.
    float GroupGain(AudioGroup group) const;

    // Holds every source that does not ignore the listener pause: their playheads stop and the backend
    // pauses their voices. Sound does not follow the time scale unless SetPauseWithTimeScale is set,
    // so menu and button sounds play while the game is paused.
    void SetPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }
    void SetPauseWithTimeScale(bool follow) { pauseWithTimeScale_ = follow; }
    bool pauseWithTimeScale() const { return pauseWithTimeScale_; }
    // Whether the hold is on this frame (explicit pause, or a paused time scale when followed).
    bool Holding() const;

    AudioListener* listener() const { return listener_.Get(); }
    size_t sourceCount() const;

    // Frame phase 2 (the first hook of a frame): the backend and then every source move on by the
    // unscaled delta, so a clip started during frame N is heard from frame N + 1 on.
    void ProcessInput(Engine& engine) override;
    // Frame phase 6: volumes, pans and pauses changed during the frame (by scripts, tweens, the
    // settings) reach the backend.
    void Render(Engine& engine) override;

  private:
    friend class AudioSource;
    friend class AudioListener;
    void Register(AudioSource* source);
    void Unregister(AudioSource* source);
    void ListenerEnabled(AudioListener* listener);
    void ListenerDisabled(AudioListener* listener);

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    std::vector<Ref<AudioSource>> sources_;
    std::vector<Ref<AudioListener>> listeners_;  // enabled ones, latest last
    Ref<AudioListener> listener_;
    float master_ = 1;
    std::array<float, 2> groupVolume_{1, 1};
    std::array<bool, 2> groupMuted_{false, false};
    bool paused_ = false;
    bool pauseWithTimeScale_ = false;
};

}  // namespace engine
