# Sourced by the end-to-end scripts that play the bundled game under Xvfb:
# start_game WORK ARGS... runs the engine with the arguments, its output in
# WORK/out and WORK/err, and returns once its level runs: $game is the
# engine's process, $win its window. Without a window it reports, ends the
# engine and fails.
start_game() {
  local work=$1
  shift
  "$bin" "$@" >"$work/out" 2>"$work/err" &
  game=$!
  win=""
  for _ in $(seq 1 200); do
    win=$(xdotool search --name '^Tarnwick$' 2>/dev/null | head -n 1)
    [ -n "$win" ] && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$win" ]; then
    echo "FAIL: no game window"; kill "$game" 2>/dev/null; wait "$game"; cat "$work/err"; return 1
  fi
  # Keys reach the level once its runner has started (the loading screen
  # before it drops them).
  for _ in $(seq 1 400); do
    grep -q "SET STARTING CYCLES" "$work/err" 2>/dev/null && break
    sleep 0.05
  done
}
