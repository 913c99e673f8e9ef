# Sourced by the end-to-end scripts that play the bundled game under Xvfb:
# start_game WORK ARGS... runs the engine with the arguments, its output in
# WORK/out and WORK/err, and returns once its level runs: $game is the
# engine's process, $win its window (titled $GAME_TITLE, by default the
# bundled game's). Without a window it reports, ends the engine and fails.
# quick_save and end_game are the usual last steps.
start_game() {
  local work=$1
  open_window "$@" || return 1
  # Keys reach the level once its runner has started (the loading screen
  # before it drops them).
  for _ in $(seq 1 400); do
    grep -q "SET STARTING CYCLES" "$work/err" 2>/dev/null && break
    sleep 0.05
  done
}

# open_window WORK ARGS... runs the engine with the arguments, its output in
# WORK/out and WORK/err, and returns once its window is there ($game, $win);
# for utilities that open a window and no level.
open_window() {
  local work=$1
  shift
  "$bin" "$@" >"$work/out" 2>"$work/err" &
  game=$!
  win=""
  for _ in $(seq 1 200); do
    win=$(xdotool search --name "^${GAME_TITLE:-Tarnwick}\$" 2>/dev/null | head -n 1)
    [ -n "$win" ] && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$win" ]; then
    echo "FAIL: no game window"; kill "$game" 2>/dev/null; wait "$game"; cat "$work/err"; return 1
  fi
}

# wait_exit WORK SPARE: the engine's exit status to WORK/status once it has
# ended by itself; one still running 5 s later is reported there and ended
# with SIGTERM (its status in SPARE).
wait_exit() {
  for _ in $(seq 1 100); do
    kill -0 "$game" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$game" 2>/dev/null; then
    echo "still running after 5 s" >"$1/status"
    end_game "$2"
  else
    wait "$game"
    echo $? >"$1/status"
  fi
}

# Ctrl+S, the quick save. Ctrl is held around the S: the engine reads the
# modifiers as they are when it handles the key, which may be after a quick
# release was queued.
quick_save() {
  local file=$HOME/.tarnwick/save.cfg before
  before=$(stat -c '%i %y %s' "$file" 2>/dev/null)
  xdotool keydown --window "$win" ctrl 2>/dev/null
  sleep 0.1
  xdotool key --window "$win" s 2>/dev/null
  sleep 0.1
  xdotool keyup --window "$win" ctrl 2>/dev/null
  # The save is written within a frame or two; on a busy machine it can
  # take longer, so wait (up to 10 s) until the file is a new one.
  for _ in $(seq 1 200); do
    [ "$(stat -c '%i %y %s' "$file" 2>/dev/null)" != "$before" ] && break
    sleep 0.05
  done
  sleep 0.2
}

# end_game WORK: ends the engine as the window system does, with SIGTERM,
# and writes its exit status to WORK/status.
end_game() {
  kill -TERM "$game"
  wait "$game"
  echo $? >"$1/status"
}

# exit_by_menu WORK SPARE: Escape and Return, the pause menu's "Exit Game";
# the engine's exit status goes to WORK/status. An engine still running 5 s
# later is reported there and ended with SIGTERM (its status in SPARE).
exit_by_menu() {
  xdotool key --window "$win" Escape 2>/dev/null
  sleep 0.5
  xdotool key --window "$win" Return 2>/dev/null
  wait_exit "$@"
}

# copy_game ROOT DIR MODULE_DIR...: a scratch copy in DIR of the repository at
# ROOT (its data, images, signature and font) with the bundled game and the
# given module folders under DIR/modules. Copies, not links: the engine
# refuses files that resolve outside their directory.
copy_game() {
  local root=$1 dir=$2
  shift 2
  mkdir -p "$dir/modules"
  for f in data images signature.cfg UbuntuMono-R.ttf; do
    [ -e "$root/$f" ] && cp -rL "$root/$f" "$dir/$f"
  done
  cp -r "$root/modules/tarnwick" "$@" "$dir/modules/"
}
