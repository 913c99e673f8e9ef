#!/usr/bin/env bash
# SIGTERM while a blocking speech dialog has the screen: the dialog's own
# frame loop gets the quit request inside the level's processing, and the
# game still ends in order, with status 0 and the preferences written. The
# level comes from a test module over the bundled game
# (tests/data/modules/speech_probe), played from a scratch directory that
# holds a copy of the repository's data.
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() {
  echo "FAIL: $*"
  tail -n 30 "$out/err"
  exit 1
}
export HOME="$out/home" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
source "$root/tests/game_start.sh"
copy_game "$root" "$out/game" "$here/../data/modules/speech_probe"
cd "$out/game" || exit 1

bash "$root/tests/xvfb_run.sh" bash -c 'echo $$ >"$0"; exec "$1" --no-tests --module=speech_probe --level greeting.cfg' \
  "$out/pid" "$bin" >"$out/out" 2>"$out/err" &
runner=$!
for _ in $(seq 1 200); do
  grep -q "GREETING SHOWS" "$out/err" 2>/dev/null && break
  sleep 0.1
done
grep -q "GREETING SHOWS" "$out/err" || fail "the greeting did not show"
# The dialog is up and waiting for a key.
sleep 1
kill -TERM "$(cat "$out/pid")"
wait "$runner"
status=$?
[ "$status" = 0 ] || fail "SIGTERM during the dialog exited $status"
grep -q "terminate called" "$out/err" && fail "the quit request escaped"
# The preferences live under the top module's id.
prefs="$HOME/.speech_probe/preferences.cfg"
grep -q "^WRITE PREFS: $prefs" "$out/out" "$out/err" || fail "no WRITE PREFS line"
[ -f "$prefs" ] || fail "no preferences.cfg written"
echo "interrupted dialog: ok"
