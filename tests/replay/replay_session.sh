#!/usr/bin/env bash
# Records a session of play headless on a fresh store, replays it twice on fresh stores (an in-memory
# copy of the recorded store and an empty --data-dir), and requires the three state hashes to be equal.
# Then one event of the recording is moved to a later frame: its replay must end elsewhere. A cut-short
# recording must be refused with its line number.
# Usage: replay_session.sh TAVRIN WORK_DIR ARGS...   (ARGS: what plays, e.g. --scenario FILE or --autoplay
# --seconds 120; --headless, --record, --data-dir and --seed 1 are added)
set -u
tavrin=$1
work=$2
shift 2
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "FAIL: $*"
    exit 1
}
hash_of() { sed -n 's/^state hash: \([0-9a-f]*\)$/\1/p' "$1" | tail -n 1; }

"$tavrin" --headless "$@" --record "$work/session.jsonl" --data-dir "$work/recorded-store" --seed 1 \
    >"$work/record.out" 2>&1 || { cat "$work/record.out"; fail "the recorded session did not pass"; }
recorded=$(hash_of "$work/record.out")
[ -n "$recorded" ] || { cat "$work/record.out"; fail "recording printed no state hash"; }
frames=$(sed -n 's/^recorded \([0-9]*\) frames.*/\1/p' "$work/record.out")
echo "recorded: $recorded ($frames frames, $(grep -c '"f":' "$work/session.jsonl") lines with frames)"
[ "${frames:-0}" -ge 3600 ] || fail "the session is shorter than 60 simulated seconds ($frames frames)"

"$tavrin" --headless --replay "$work/session.jsonl" >"$work/replay1.out" 2>&1 || { cat "$work/replay1.out"; fail "replay 1"; }
"$tavrin" --headless --replay "$work/session.jsonl" --data-dir "$work/fresh-store" >"$work/replay2.out" 2>&1 ||
    { cat "$work/replay2.out"; fail "replay 2"; }
first=$(hash_of "$work/replay1.out")
second=$(hash_of "$work/replay2.out")
echo "replay (in-memory store): $first"
echo "replay (fresh --data-dir): $second"
[ "$first" = "$recorded" ] || { grep "state hash" "$work"/*.out; fail "the replay's hash differs from the recording's"; }
[ "$second" = "$recorded" ] || { grep "state hash" "$work"/*.out; fail "the replay on a fresh store differs"; }

# Move the first release of the stick by 30 frames (the hero walks on for half a second): onto the frame of a later line, so the file stays in order.
awk '
    !moved && /"t":"stick".*"x":0\.0,"y":0\.0/ { match($0, /"f":[0-9]+/); f = substr($0, RSTART + 4, RLENGTH - 4) + 0; held = $0; moved = 1; next }
    held != "" {
        match($0, /"f":[0-9]+/)
        g = (RSTART > 0) ? substr($0, RSTART + 4, RLENGTH - 4) + 0 : -1
        if (g < 0 || g >= f + 30) { sub(/"f":[0-9]+/, "\"f\":" f + 30, held); print held; held = "" }
    }
    { print }
' "$work/session.jsonl" >"$work/moved.jsonl"
cmp -s "$work/session.jsonl" "$work/moved.jsonl" && fail "no event was moved"
"$tavrin" --headless --replay "$work/moved.jsonl" >"$work/moved.out" 2>&1 || { cat "$work/moved.out"; fail "moved replay"; }
moved=$(hash_of "$work/moved.out")
echo "replay with one event moved: $moved"
[ -n "$moved" ] && [ "$moved" != "$recorded" ] || fail "moving an event did not change the hash"

# A recording cut short is refused with a clear message and its line number, and nothing runs.
head -n 20 "$work/session.jsonl" >"$work/cut.jsonl"
if "$tavrin" --headless --replay "$work/cut.jsonl" >"$work/cut.out" 2>&1; then fail "a cut-short recording was accepted"; fi
grep -q 'cut.jsonl:21: the recording ends without its "end" line' "$work/cut.out" || { cat "$work/cut.out"; fail "no line number"; }
grep -q "^state hash" "$work/cut.out" && fail "a rejected recording still ran"
echo "PASS"
