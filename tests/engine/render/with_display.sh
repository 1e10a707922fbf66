#!/bin/sh
# Runs a command with a display: as it is when one is set, otherwise under a private Xvfb server.
# The server picks a free display number itself and reports it (-displayfd), so any number of runs can
# start at once without racing for the same number, and each run stops its own server.
# The sanitizer build names libraries to keep loaded in windowed runs (see tools/sanitize.sh).
if [ -n "${TAVRIN_DISPLAY_PRELOAD:-}" ]; then
    set -- env LD_PRELOAD="$TAVRIN_DISPLAY_PRELOAD" "$@"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$@"
fi
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "with_display.sh: no DISPLAY and no Xvfb (install xvfb)" >&2
    exec "$@"
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-xvfb.XXXXXX") || exit 1
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/server.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# Blocks until the server has written its display number (or has died without one).
read -r number <"$dir/display"
if [ -z "$number" ]; then
    echo "with_display.sh: Xvfb did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
fi
DISPLAY=":$number" "$@"
