// The window front end: a phone-shaped window with rendering, audio and real input.
#pragma once

#include "app/launch_options.h"

namespace tavrin {

// Returns the process exit code.
int RunWindow(const LaunchOptions& options);

}  // namespace tavrin
