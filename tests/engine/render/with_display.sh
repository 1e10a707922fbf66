#!/bin/sh
# Runs a command with a display: as it is when one is set, otherwise under a private Xvfb server.
# Runs are serialised, so that parallel test runs do not race for the same server number; the lock
# stays with flock (-o), so a server left behind by a killed run cannot hold it.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$@"
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "with_display.sh: no DISPLAY and no xvfb-run (install xvfb and xauth)" >&2
    exec "$@"
fi
exec flock -o "${TMPDIR:-/tmp}/tavrin-xvfb.lock" xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
