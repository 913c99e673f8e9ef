#!/usr/bin/env bash
# Content that misbehaves, played in the real game from a test module over
# the bundled game (tests/data/modules/hostile_probe):
# - a handler that runs away every cycle is cut off at the handler time
#   limit with a message naming the setting; the game goes on cycling, and
#   SIGTERM ends it within a few seconds, in order;
# - a sound and an image whose files are FIFOs are refused with a message
#   and never opened: the sound stays silent and the game plays on; the
#   level whose object needs the image is reported and the game goes on from
#   the title screen. Either way SIGTERM ends the game, in order.
# Every run has a time limit and checks the exit status and the messages.
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/run.sh" <<'RUN'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3 root=$4
source "$tests/game_start.sh"
export GAME_TITLE="Hostile probe"
failures=0
# check NAME LEVEL UNTIL EXPECTED...: plays LEVEL until the output has a
# line matching UNTIL (20 s at most), ends the game with SIGTERM and checks
# the status, the time the quit took, and that each EXPECTED pattern is in
# the output.
check() {
  local name=$1 level=$2 until=$3 case=$work/$1
  shift 3
  copy_game "$root" "$case/game" "$tests/data/modules/hostile_probe"
  local probe=$case/game/modules/hostile_probe
  mkdir -p "$probe/sounds" "$probe/images/objects"
  mkfifo "$probe/sounds/hang.wav" "$probe/images/objects/hang.png"
  export HOME=$case/home
  mkdir -p "$HOME"
  cd "$case/game" || exit 1
  start_game "$case" --no-tests --module=hostile_probe --level "$level" || { failures=$((failures + 1)); return; }
  local start=$SECONDS
  while [ $((SECONDS - start)) -lt 20 ] && ! grep -q -- "$until" "$case/err"; do
    sleep 0.1
  done
  local played=$((SECONDS - start))
  ( sleep 20; kill -KILL "$game" 2>/dev/null ) &
  local watchdog=$!
  local quit_at=$(date +%s%N)
  end_game "$case"
  local quit_ms=$((($(date +%s%N) - quit_at) / 1000000))
  kill "$watchdog" 2>/dev/null
  local why=""
  grep -q -- "$until" "$case/err" || why="$why; no '$until' in 20 s"
  [ "$(cat "$case/status")" = 0 ] || why="$why; exit status $(cat "$case/status")"
  [ "$quit_ms" -lt 5000 ] || why="$why; the quit took $quit_ms ms"
  grep -q "^WRITE PREFS: " "$case/out" "$case/err" || why="$why; no preferences written"
  grep -q "terminate called" "$case/err" && why="$why; terminated"
  local pattern
  for pattern in "$@"; do
    grep -q -- "$pattern" "$case/err" || why="$why; no '$pattern'"
  done
  if [ -n "$why" ]; then
    echo "FAIL: $name$why"
    grep -v "^CONSOLE: 'CYCLE" "$case/err" | tail -n 20 | cut -c 1-200
    failures=$((failures + 1))
  else
    echo "$name: '$until' after ${played} s, quit in $quit_ms ms"
  fi
}
# Twenty cycles in 20 s at the slowest; under the long evaluation limit each
# cycle of this level took 30 s.
check runaway_handler runaway.cfg "^CONSOLE: 'CYCLE 20'" \
  "ASSERTION FAILED: Formula evaluation took longer than 0.05 s of processor time (the time limit of a handler in play; --handler-time-limit=MS)"
check fifo_sound fifo_sound.cfg "^CONSOLE: 'CYCLE 50'" \
  "^refusing 'modules/hostile_probe/sounds/hang.wav': not a regular file"
check fifo_image fifo_image.cfg "^LEVEL titlescreen.cfg STARTS" \
  "^refusing 'modules/hostile_probe/./images/objects/hang.png': not a regular file" \
  "^ERROR LOADING LEVEL fifo_image.cfg: .*Error loading object 'fifo_picture': could not load needed image" \
  "^GOING ON FROM titlescreen.cfg"
exit $failures
RUN

timeout 240 bash "$here/../xvfb_run.sh" bash "$work/run.sh" "$bin" "$work" "$here/.." "$root" || exit 1
echo "hostile_content: ok"
