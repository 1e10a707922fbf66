#!/bin/sh
# Runs a command with a display: as it is when one is set, otherwise under a private Xvfb server.
# Parallel runs may pick the same free server number: xvfb-run -a then sees its server fail to start
# and tries the next free number (up to ten times), so runs need no lock and use every core.
# The sanitizer build names libraries to keep loaded in windowed runs (see tools/sanitize.sh).
if [ -n "${TAVRIN_DISPLAY_PRELOAD:-}" ]; then
    set -- env LD_PRELOAD="$TAVRIN_DISPLAY_PRELOAD" "$@"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$@"
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "with_display.sh: no DISPLAY and no xvfb-run (install xvfb and xauth)" >&2
    exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
