#!/usr/bin/env bash
# Paints tiles in the level editor as a user would, on a copy of the fixture
# module's level (tests/data/e2e): drags a rectangle with the tile tool,
# presses u and r, then Ctrl+S: the saved level holds the tiles; u and
# Ctrl+S again write it without them. The level with the tiles opened again
# with --level and saved at once gives the same text. Runs under its own
# Xvfb, wide enough for the editor window.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"
sed 's/"e2e\.cfg"/"e2e_tiles.cfg"/' "$E2E_MODULE/data/level/e2e.cfg" >"$E2E_MODULE/data/level/e2e_tiles.cfg"

save_copy() {
	ed_save && cp "$(cat "$work/saved_path")" "$work/$1"
}

session() {
	local run=$1
	editor_start "$work" --module=e2e --edit --level e2e_tiles.cfg --no-tests || exit 1
	if [ "$run" = paint ]; then
		# The rectangle tool and the first tileset are the editor's defaults.
		ed_drag 300 300 360 330 400 340
		ed_key u
		ed_key r
		save_copy painted.cfg
		ed_key u
		save_copy undone.cfg
	else
		save_copy reopened.cfg
	fi
	cp "$work/err" "$work/err.$run"
	editor_end "$work"
}
editor_run session paint || exit 1
[ -s "$work/painted.cfg" ] && cp "$work/painted.cfg" "$(cat "$work/saved_path")"
editor_run session again || exit 1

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
