// Recording and replaying the input of a session: every event the input system handled with its frame,
// the frame deltas, the screen size, the starting date and the stored preferences at the start, in a
// versioned text file; a player that feeds a recording back frame by frame; and a clock that follows
// engine time, so the dates a session reads are the same when it is replayed.
//
// File format (text, one JSON object per line, UTF-8; blank lines are ignored):
//   {"t":"recording","version":1,"seed":1,"scene":"Main","build":"...","startUtcNs":1767225600000000000,
//    "startUtc":"2026-01-01T00:00:00Z","window":false,"frames":5400}      first line, always
//   {"t":"pref","key":"coins","kind":"int","text":"120"}                  the store at the start, key order
//                                     ("hex":"c3" instead of "text" for a value that is not UTF-8)
//   {"t":"dt","f":1,"n":5400,"dt":0.016666668}                            frames f .. f+n-1 last dt seconds
//   {"t":"screen","f":1,"w":540,"h":960}                                  the screen size from frame f on
//   {"t":"down","f":12,"id":0,"x":270,"y":240}   also "move", "up"        finger events
//   {"t":"key","f":30,"key":"w","down":true}                              keys
//   {"t":"stick","f":31,"x":0,"y":1}                                      stick deflections
//   {"t":"cancel","f":40}                                                 every finger let go (CancelAll)
//   {"t":"pause","f":50,"down":true}                                      to the background (false: back)
//   {"t":"end","frames":5400}                                             last line, always
// Frames count from 1, the first frame after recording started. Events of a frame are handled in file
// order; "cancel" and "pause" lines that happened between frames come first in their frame and are
// applied before it starts. "kind" is "text", "int" or "float"; "text" is the value as the store holds it.
// Numbers are written so that they read back to the same float bits. Readers reject anything else with the
// line.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/input/input_system.h"
#include "engine/prefs/prefs.h"

namespace engine::input {

struct InputRecording {
    static constexpr int kVersion = 1;

    struct TimedEvent {
        int64_t frame = 0;
        InputEvent event;
    };
    // Frames `first` .. `first + count - 1` last `delta` seconds each.
    struct DeltaRun {
        int64_t first = 1;
        int64_t count = 0;
        float delta = 0;
    };
    struct ScreenSize {
        int64_t frame = 1;
        int width = 0;
        int height = 0;
    };

    uint64_t seed = 0;
    std::string scene;
    // What built the program that recorded (compared on replay, a mismatch only warns).
    std::string build;
    // The date the clock showed at the start, in nanoseconds since 1970-01-01 UTC.
    int64_t startUtcNs = 0;
    // Recorded in a window: each frame's drawing laid the world-space user interface out through the main
    // camera, so touches could land on it; a replay without a window does the same.
    bool window = false;
    int64_t frames = 0;
    std::vector<PrefEntry> store;
    std::vector<DeltaRun> deltas;
    std::vector<ScreenSize> screens;
    std::vector<TimedEvent> events;

    std::chrono::system_clock::time_point startUtc() const;
    void SetStartUtc(std::chrono::system_clock::time_point t);
    // The delta of frame `frame` (1-based); 0 outside the recording.
    float DeltaOf(int64_t frame) const;
    // Appends the delta of the next frame, merging equal neighbours into one run.
    void AppendFrame(float delta);

    // Writes the file format above.
    void Write(std::ostream& out) const;
    bool WriteFile(const std::filesystem::path& path, std::string* error = nullptr) const;
    // Reads the file format; on failure returns nullopt and `error` is "NAME:LINE: reason".
    static std::optional<InputRecording> Read(std::istream& in, const std::string& name, std::string* error);
    static std::optional<InputRecording> ReadFile(const std::filesystem::path& path, std::string* error);
};

// The clock of a recorded or replayed session: the starting date plus the engine's unscaled time, and
// the unscaled time as the monotonic clock. Any frame deltas give the same readings on replay.
class EngineTimeClock final : public Clock {
  public:
    EngineTimeClock(const Engine& engine, std::chrono::system_clock::time_point start)
        : engine_(engine), start_(start) {}
    std::chrono::system_clock::time_point UtcNow() const override;
    double Monotonic() const override;
    std::chrono::system_clock::time_point start() const { return start_; }

  private:
    const Engine& engine_;
    std::chrono::system_clock::time_point start_;
};

// Records into an InputRecording while installed as the input system's tap: each input phase adds the
// frame's delta and screen size, each handled event its frame; the engine's application pauses are
// kept with the frame that comes next.
class InputRecorder final : public InputTap {
  public:
    // Installs itself on `input` (replacing another tap), counts frames from the engine's next one and
    // takes the engine clock's date as the starting date.
    InputRecorder(Engine& engine, InputSystem& input);
    ~InputRecorder() override;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    InputRecording& recording() { return recording_; }
    const InputRecording& recording() const { return recording_; }
    // Uninstalls the tap; the recording keeps what it has.
    void Stop();

    void BeforeInput(Engine& engine, InputSystem& input) override;
    void OnInputEvent(int64_t frame, const InputEvent& event) override;

  private:
    InputSystem* input_;
    int64_t startFrame_;
    InputRecording recording_;
    // Read by the engine's pause listener (which cannot be removed): false once stopped or gone.
    std::shared_ptr<bool> listening_;
};

// Feeds a recording back while installed as the input system's tap: each input phase sets the screen
// size and feeds the events of its frame. The caller steps the frames with their recorded deltas and
// calls BeforeFrame before each, so that what happened between frames (pauses, cancels) happens there.
class InputPlayer final : public InputTap {
  public:
    InputPlayer(const InputRecording& recording, Engine& engine, InputSystem& input);
    ~InputPlayer() override;
    InputPlayer(const InputPlayer&) = delete;
    InputPlayer& operator=(const InputPlayer&) = delete;

    // The next frame to run (1-based) and whether every recorded frame has run.
    int64_t nextFrame() const { return frame_ + 1; }
    bool done() const { return frame_ >= recording_.frames; }
    void Stop();

    // Applies the pauses and cancels recorded before the engine's next frame.
    void BeforeFrame(Engine& engine);
    void BeforeInput(Engine& engine, InputSystem& input) override;

  private:
    const InputRecording& recording_;
    InputSystem* input_;
    int64_t startFrame_;
    int64_t frame_ = 0;
    size_t nextEvent_ = 0;
    size_t nextScreen_ = 0;
};

}  // namespace engine::input
