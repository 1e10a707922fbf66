#!/usr/bin/env bash
# Sourced by `./test --sanitize` (from the repository root, after tools/setup.sh): builds into its own
# folder with AddressSanitizer and UndefinedBehaviorSanitizer (TAVRIN_SANITIZE=ON) and sets the runtime
# options so that the first report of any kind ends the process with an abort, which fails its test.

BUILD_TYPE=RelWithDebInfo
BUILD_DIR=build/sanitize
TAVRIN_CMAKE_ARGS="-DTAVRIN_SANITIZE=ON -DTAVRIN_BENCH=OFF ${TAVRIN_CMAKE_ARGS:-}"

# Options given by the caller come last, so they win.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1\
:check_initialization_order=1:strict_init_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:print_summary=1\
${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# Leaks inside the system's GL, X11 and SDL libraries (window tests under Xvfb) only; see the file.
export LSAN_OPTIONS="suppressions=$PWD/tools/sanitize.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Mesa's software GL driver is opened and closed again by the GL library; a block it never frees then
# shows as a leak from an unknown module that no suppression can name. Keeping the driver loaded in
# the windowed runs (tests/engine/render/with_display.sh preloads these) leaves that block reachable.
swrast=/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
if [ -f "$swrast" ]; then
  export TAVRIN_DISPLAY_PRELOAD="$(gcc -print-file-name=libasan.so) $swrast"
fi
unset swrast
