#!/usr/bin/env bash
# An orderly end of the game: SIGTERM while the title screen plays ends the
# run as closing the window does, with the preferences written back and the
# session's verdict as the last line: verified, since the build signs the
# repository's data.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cd "$root" || exit 1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() {
  echo "FAIL: $*"
  tail -n 30 "$out/err"
  exit 1
}
export HOME="$out/home" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"

# The game's own process id is written first, so that only it is signalled.
bash "$root/tests/xvfb_run.sh" bash -c 'echo $$ >"$0"; exec "$1" --no-tests' "$out/pid" "$bin" \
  >"$out/out" 2>"$out/err" &
runner=$!
for _ in $(seq 1 300); do
  grep -q "^SDL_GetVideoSurface()$" "$out/err" 2>/dev/null && break
  sleep 0.1
done
grep -q "^SDL_GetVideoSurface()$" "$out/err" || fail "the game did not start"
# A few frames of play before the signal.
sleep 2
kill -TERM "$(cat "$out/pid")"
wait "$runner"
status=$?
[ "$status" = 0 ] || fail "SIGTERM exited $status"
grep -q "^WRITE PREFS: $HOME/.tarnwick/preferences.cfg" "$out/out" "$out/err" || fail "no WRITE PREFS line"
[ -f "$HOME/.tarnwick/preferences.cfg" ] || fail "no preferences.cfg written"
# The repository's data is signed by the build, and the bundled game has
# every picture it asks for: a normal start raises no alarm.
alarm=$(grep -E "ERROR|failed to load|UNVERIFIED" "$out/err" | head -n 3)
[ -z "$alarm" ] || fail "a normal start said: $alarm"
[ "$(tail -n 1 "$out/err")" = "EXITING WITH VERIFIED SESSION" ] || fail "last line: $(tail -n 1 "$out/err")"
echo "shutdown: ok"
