// Placeholder until the window build lands: says so clearly instead of failing obscurely.
#include "app/window_runner.h"

#include <cstdio>

namespace tavrin {

int RunWindow(const LaunchOptions&) {
    std::fprintf(stderr,
                 "tavrin: the window build is not there yet. Run headless instead:\n"
                 "  ./play --headless --seconds 5\n");
    return 2;
}

}  // namespace tavrin
