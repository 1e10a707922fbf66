// The window build: opens the phone-shaped window and runs the game in it.
#include "app/window_runner.h"

#include <cstdio>
#include <string>

#include "app/game_session.h"

#ifdef TAVRIN_HAS_WINDOW
#include "engine/platform/window_loop.h"
#endif

namespace tavrin {

int RunWindow(const LaunchOptions& options) {
#ifdef TAVRIN_HAS_WINDOW
    GameSession session(options, false);
    if (!session.LoadStartScene()) {
        std::fprintf(stderr, "tavrin: %s\n", session.error().c_str());
        return 1;
    }
    engine::WindowOptions window;
    window.title = "Tavrin";
    window.width = options.width;
    window.height = options.height;
    window.screenshotPath = options.screenshot;
    window.seconds = options.seconds;
    std::string error;
    const int rc = engine::RunWindowLoop(*session.engine(), window, &error);
    if (rc != 0) {
        std::fprintf(stderr, "tavrin: %s\n", error.c_str());
        if (error.rfind("no display", 0) == 0) {
            std::fprintf(stderr,
                         "  Run headless:        ./play --headless --seconds 5\n"
                         "  or under a virtual display:  xvfb-run -a ./play\n");
        }
    }
    return rc;
#else
    (void)options;
    std::fprintf(stderr,
                 "tavrin: this build has no window (configured with TAVRIN_WINDOW=OFF). Run headless instead:\n"
                 "  ./play --headless --seconds 5\n");
    return 2;
#endif
}

}  // namespace tavrin
