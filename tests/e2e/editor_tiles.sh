#!/usr/bin/env bash
# Paints tiles in the level editor as a user would, on a copy of the fixture
# module's level (tests/data/e2e): drags a rectangle with the tile tool,
# presses u and r, then Ctrl+S: the saved level holds the tiles; u and
# Ctrl+S again write it without them. The level with the tiles opened again
# with --level and saved at once gives the same text. Runs under its own
# Xvfb, wide enough for the editor window.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
module=$HOME/.tarnwick/dlc/e2e
mkdir -p "$HOME/.tarnwick/dlc"
cp -r "$here/../data/e2e" "$module"
sed 's/"e2e\.cfg"/"e2e_tiles.cfg"/' "$module/data/level/e2e.cfg" >"$module/data/level/e2e_tiles.cfg"

cat > "$work/edit.sh" <<'EDIT'
#!/usr/bin/env bash
set -u
bin=$1 work=$2 here=$3 run=$4
export GAME_TITLE=E2E
. "$here/../game_start.sh"
open_window "$work" --module=e2e --edit --level e2e_tiles.cfg --no-tests || exit 1
for _ in $(seq 1 200); do
  grep -q "^OPEN EDITOR: " "$work/err" 2>/dev/null && break
  sleep 0.05
done
sleep 1.5
save_copy() {
  quick_save
  grep "^WRITE_LEVEL: " "$work/err" | tail -n 1 | sed 's/^WRITE_LEVEL: //' >"$work/path"
  cp "$(cat "$work/path")" "$work/$1"
}
if [ "$run" = paint ]; then
  # The rectangle tool and the first tileset are the editor's defaults.
  xdotool mousemove --window "$win" 300 300 mousedown 1 2>/dev/null
  sleep 0.2
  xdotool mousemove --window "$win" 360 330 2>/dev/null
  sleep 0.2
  xdotool mousemove --window "$win" 400 340 2>/dev/null
  sleep 0.3
  xdotool mouseup 1 2>/dev/null
  sleep 0.3
  for k in u r; do
    xdotool key --window "$win" $k 2>/dev/null
    sleep 0.3
  done
  save_copy painted.cfg
  xdotool key --window "$win" u 2>/dev/null
  sleep 0.3
  save_copy undone.cfg
else
  save_copy reopened.cfg
fi
cp "$work/err" "$work/err.$run"
end_game "$work"
EDIT

cd "$root" || exit 1
XVFB_SCREEN=1280x1024x24 bash "$here/../xvfb_run.sh" bash "$work/edit.sh" "$bin" "$work" "$here" paint || exit 1
[ -s "$work/painted.cfg" ] && cp "$work/painted.cfg" "$(cat "$work/path")"
XVFB_SCREEN=1280x1024x24 bash "$here/../xvfb_run.sh" bash "$work/edit.sh" "$bin" "$work" "$here" again || exit 1

python3 - "$work" <<'CHECK'
import json, os, re, sys
work = sys.argv[1]
fail = []

def read(name):
    path = os.path.join(work, name)
    return open(path).read() if os.path.exists(path) else ""

def ground(text):
    """The tile ids of the level's layer 0, or None."""
    if not text:
        return None
    layers = json.loads(text).get("tile_map", [])
    layers = layers if isinstance(layers, list) else [layers]
    return [t for layer in layers if layer.get("zorder") == 0 for t in re.split(r"[,\n]", layer.get("tiles", ""))]

painted, undone, reopened = read("painted.cfg"), read("undone.cfg"), read("reopened.cfg")
tiles = ground(painted)
if not tiles or "g" not in tiles:
    fail.append("the saved level holds no tiles g in layer 0: %s" % (tiles,))
elif tiles.count("g") < 4:
    fail.append("a rectangle of %d tiles, not at least 2 x 2" % tiles.count("g"))
after_undo = ground(undone)
if after_undo is None or "g" in after_undo:
    fail.append("u and Ctrl+S still wrote the tiles: %s" % (after_undo,))
if reopened != painted:
    fail.append("the reopened level saved to other text")
err = read("err.paint")
for line in ("CHANGE TOOL: ", "WRITE_LEVEL: "):
    if line not in err:
        fail.append("no line %r" % line)
for status in ("status",):
    if read(status).strip() != "0":
        fail.append("exit status %s" % read(status).strip())
if fail:
    print("FAIL: " + "; ".join(fail))
    print("last lines of the engine's output:\n  " + "\n  ".join(err.splitlines()[-12:]))
    sys.exit(1)
print("editor tiles: ok (%d tiles painted, saved, undone and reopened)" % tiles.count("g"))
CHECK
