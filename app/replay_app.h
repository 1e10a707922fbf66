// Recording a session's input (--record FILE) and playing a recording back (--replay FILE); both end
// by printing "state hash: <hex>", the same for the same build and the same file.
#pragma once

#include <memory>
#include <string>

#include "app/launch_options.h"
#include "engine/input/input_recorder.h"

namespace tavrin {

class GameSession;

// This program's identity in recordings: the size and CRC-32 of the running executable.
std::string BuildIdentity();

// Records one launch: the store as it is before the first scene loads, the seed, scene and starting date,
// then every frame's delta and every input event the input system handles. The session runs on a clock
// that follows engine time from the starting date, so its replay reads the same dates.
class SessionRecorder {
  public:
    // Starts on a session whose engine has not loaded a scene yet.
    SessionRecorder(GameSession& session, std::string path, std::string scene);
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Computes the state hash, writes the recording and prints "state hash: <hex>" (once; later calls do
    // nothing). False when the file could not be written (the reason is printed).
    bool Finish();
    const engine::input::InputRecording& recording() const { return recorder_->recording(); }

  private:
    GameSession& session_;
    std::string path_;
    std::unique_ptr<engine::input::EngineTimeClock> clock_;
    std::unique_ptr<engine::input::InputRecorder> recorder_;
    bool finished_ = false;
};

// --replay: reads options.replay and plays it on a fresh launch (headless, or in a window without
// --headless) on an in-memory store restored from the recording, or on the store of --data-dir (restored
// from the recording when it is empty). Prints the state hash. 0 when it ran, 2 when the file was
// rejected or the scene could not load.
int RunReplay(const LaunchOptions& options);

}  // namespace tavrin
