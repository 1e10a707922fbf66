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
};

// The scene a run starts in when none is named.
inline constexpr const char* kDefaultScene = "HcGame_LVL1";
// Headless runs without --seconds stop after this much simulated time.
inline constexpr double kDefaultHeadlessSeconds = 10.0;

}  // namespace tavrin
