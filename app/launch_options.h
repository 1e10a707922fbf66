// What the command line asked the game to do.
#pragma once

#include <cstdint>
#include <string>

namespace tavrin {

struct LaunchOptions {
    bool headless = false;
    std::string scene;       // empty: the default start scene
    double seconds = -1;     // < 0: run until quit (headless: a default length)
    std::string dataDir;     // empty: the default data folder
    uint64_t seed = 0;
    std::string screenshot;  // window build: write a PNG after `seconds` and quit
    std::string scenario;    // a scenario script to run instead of free play
    int speed = 1;           // window scenario runs: frames per displayed frame
    int width = 540;
    int height = 960;
    std::string record;          // write the session's input timeline here (engine/input/input_recorder.h)
    std::string replay;          // play this recording back instead of free play
    bool inMemoryStore = false;  // play on a store that lives only as long as the run
    bool autoplay = false;           // the automatic player plays (headless or in the window)
    std::string autoplayReport;      // autoplay: the JSON report is written here at the end
    bool expectPlaythrough = false;  // autoplay: exit 1 unless the first island's playthrough goals were met
    int64_t killAtFrame = 0;         // kill tests (app/kill_switch.h): SIGKILL at the start of this frame
    int64_t killAtWrite = 0;         // kill tests: SIGKILL halfway through the n-th file write of the store
    bool logSaves = false;           // kill tests: one flushed stdout line per store write
};

// The scene a run starts in when none is named.
inline constexpr const char* kDefaultScene = "HcGame_LVL1";
// Headless runs without --seconds stop after this much simulated time.
inline constexpr double kDefaultHeadlessSeconds = 10.0;

}  // namespace tavrin
