#!/usr/bin/env bash
# The play loop's pace: plays the bundled game's title screen (or the level
# given) under a private Xvfb at 800 x 600 for SECONDS (12 by default), then
# ends it with SIGTERM, and prints the per-second figures of the frame-rate
# statistics with their means over the whole seconds after the first two.
#   bench/play_loop.sh [BUILD_DIR=build] [SECONDS=12] [LEVEL=titlescreen.cfg]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
seconds=${2:-12}
level=${3:-titlescreen.cfg}
cd "$root" || exit 1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export HOME="$out/home" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
bash tests/xvfb_run.sh bash -c 'echo $$ >"$0"; exec "$1" --no-tests --fps --width 800 --height 600 --level "$2"' \
  "$out/pid" "$build/tarnwick" "$level" >/dev/null 2>"$out/err" &
runner=$!
sleep "$seconds"
kill -TERM "$(cat "$out/pid")" 2>/dev/null
wait "$runner"
status=$?
grep "^FRAME STATS: " "$out/err"
grep "^FRAME STATS: " "$out/err" | tail -n +3 | awk '
  { n++; cycles += $3; frames += $5; idle += $10; draw += $12; proc += $14; flip += $16 }
  END {
    if(n == 0) { print "no full seconds measured"; exit 1 }
    printf "mean of %d s: %.1f cycles/s, %.1f frames/s; per frame: %.2f ms idle, %.2f ms draw, %.2f ms process, %.2f ms flip\n",
      n, cycles / n, frames / n, idle / cycles, draw / frames, proc / cycles, flip / frames
  }'
echo "exit status $status"
