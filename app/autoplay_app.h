// The automatic player as a run mode: headless with progress lines and a report, or in the window.
#pragma once

#include "app/launch_options.h"

namespace engine {
class Engine;
}

namespace tavrin {

// Plays options.scene (or the default) headless for options.seconds simulated seconds (default 900):
// one progress line per simulated minute, a summary and the JSON report (options.autoplayReport) at the
// end. Returns 0; with options.expectPlaythrough, 1 when a playthrough goal was missed (each is named).
int RunAutoplay(const LaunchOptions& options);

// The window run: the bot plays in `engine`'s frame loop (it feeds the input of each next frame at the
// end of a frame), so a person can watch. Stays installed for the engine's life.
void InstallAutoplay(engine::Engine& engine, const LaunchOptions& options);

}  // namespace tavrin
