#!/usr/bin/env bash
# The bundled game's beetle met from the side, played with keys: a level
# made for the test in a scratch copy of the game holds the hero at its left
# and, on the same level ground, a beetle walking towards him (the bundled
# levels' beetles walk trenches below the path, where a hero walking on drops
# onto a shell and squashes it). The hero walks a few steps (Right held, then
# let go) and stands; the beetle reaches him and he dies, as the README
# says: the engine reports the death, the death sound plays and no stomp.
# Ended with SIGTERM, the game exits 0. Runs under its own Xvfb with a
# scratch HOME.
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/run.sh" <<'RUN'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 tests=$3 root=$4
source "$tests/game_start.sh"
copy_game "$root" "$work/game"
# 25 x 17 cells, the ground the last row (its top at y 512); the hero and
# the beetle stand on it.
python3 - "$work/game/modules/tarnwick/data/level/meeting.cfg" <<'PY'
import sys
rows = [",".join([""] * 25)] * 16 + [",".join(["g"] * 25)]
chars = [
    '{_addr: "0x1", type: "tarnwick_playable", x: 48, y: 448, is_human: true, label: "hero", face_right: true}',
    '{_addr: "0x2", type: "walker", x: 400, y: 448, label: "beetle", face_right: false}',
]
open(sys.argv[1], "w").write(
    '{id: "meeting.cfg", title: "Meeting", dimensions: [0, 0, 799, 607], preloads: "", auto_move_camera: [0, 0],\n'
    ' tile_map: {x: 0, y: 0, zorder: 0, unique_tiles: "g", tiles: "%s"},\n character: [%s]}\n'
    % ("\n".join(rows), ", ".join(chars)))
PY
export HOME=$work/home
mkdir -p "$HOME"
cd "$work/game" || exit 1
start_game "$work" --no-tests --level meeting.cfg || exit 1
xdotool keydown --window "$win" Right 2>/dev/null
sleep 0.5
xdotool keyup --window "$win" Right 2>/dev/null
for _ in $(seq 1 400); do
  grep -q "^PLAYER DIES IN meeting.cfg" "$work/err" && break
  sleep 0.05
done
sleep 0.5
end_game "$work"
RUN

timeout 120 bash "$here/../xvfb_run.sh" bash "$work/run.sh" "$bin" "$work" "$here/.." "$root" || exit 1
why=""
[ "$(cat "$work/status")" = 0 ] || why="$why; exit status $(cat "$work/status")"
grep -q "^PLAYER DIES IN meeting.cfg" "$work/err" || why="$why; the hero did not die"
grep -q "^SOUND: death.wav" "$work/err" || why="$why; no death sound"
grep -q "^SOUND: stomp.wav" "$work/err" && why="$why; the beetle was stomped"
grep -q "^SOUND: jump.wav" "$work/err" && why="$why; the hero jumped"
if [ -n "$why" ]; then
  echo "FAIL: beetle_meeting$why"
  tail -n 20 "$work/err"
  exit 1
fi
echo "beetle_meeting: ok, $(grep -m 1 "^PLAYER DIES IN meeting.cfg" "$work/err")"
