#!/usr/bin/env bash
# The pencil and the hex tool as a content author works them, with the two
# kinds of press a mouse makes: `xdotool click` (pressed and released within
# one frame, as a trackpad tap is) and a held press (mousedown, a pause,
# moves, mouseup). On a copy of the fixture module's level: a quick left
# click paints one tile and a held stroke paints every cell it crosses; a
# quick right click removes the tile clicked. The hex tool likewise adds hex
# cells; a quick right click where the hex map has no cell leaves the map
# as it was (no filler cells, no empty cell codes), and one on a cell
# empties it. Ctrl+S after each step; the saved levels are compared.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"
sed 's/"e2e\.cfg"/"e2e_clicks.cfg"/' "$E2E_MODULE/data/level/e2e.cfg" >"$E2E_MODULE/data/level/e2e_clicks.cfg"

save_copy() {
	ed_save && cp "$(cat "$work/saved_path")" "$work/$1"
}
# held X0 Y0 X1 Y1 BUTTON: pressed at the first point, held while the pointer
# goes to the second in four steps, released there.
held() {
	local button=$5 i
	xdotool mousemove --window "$win" "$1" "$2" 2>/dev/null
	sleep 0.3
	xdotool mousedown "$button" 2>/dev/null
	sleep 0.3
	for i in 1 2 3 4; do
		xdotool mousemove --window "$win" $(($1 + ($3 - $1) * i / 4)) $(($2 + ($4 - $2) * i / 4)) 2>/dev/null
		sleep 0.2
	done
	xdotool mouseup "$button" 2>/dev/null
	sleep 0.4
}

session() {
	editor_start "$work" --module=e2e --edit --level e2e_clicks.cfg --no-tests || exit 1
	# The pencil: the first button of the palette's second row.
	if ! ed_find_tool 3 986 1190 60; then
		echo "the pencil's button was not found" >"$work/fault"
		editor_end "$work"
		return
	fi
	ed_click 300 300
	save_copy pencil_click.cfg
	held 400 300 496 300 1
	save_copy pencil_held.cfg
	ed_click 300 300 3
	save_copy pencil_removed.cfg
	# The hex tool: the last button of the third row.
	if ! ed_find_tool 8 986 1190 99; then
		echo "the hex tool's button was not found" >"$work/fault"
		editor_end "$work"
		return
	fi
	ed_click 300 150
	save_copy hex_click.cfg
	held 420 150 640 150 1
	save_copy hex_held.cfg
	ed_click 800 460 3
	save_copy hex_outside.cfg
	ed_click 300 150 3
	save_copy hex_removed.cfg
	editor_end "$work"
}
editor_run session || exit 1

python3 - "$work" "$tests" <<'CHECK'
import json, re, sys
sys.path.insert(0, sys.argv[2] + "/e2e/lib")
from editor_run import editor_run  # noqa: E402
run = editor_run(sys.argv[1])
fail, read = run.fail, run.read


def doc(name):
    text = read(name)
    if not text:
        fail.append("%s was not saved" % name)
        return None
    return json.loads(text)


def ground(d):
    """How many cells of the level's layer 0 hold the tile g."""
    layers = (d or {}).get("tile_map", [])
    layers = layers if isinstance(layers, list) else [layers]
    return sum(re.split(r"[,\n]", l.get("tiles", "")).count("g") for l in layers if l.get("zorder") == 0)


def hexes(d):
    """The hex map's text, its rows' codes, and how many cells hold a type."""
    maps = (d or {}).get("hex_tile_map", [])
    maps = maps if isinstance(maps, list) else [maps]
    text = "".join(m.get("tiles", "") for m in maps)
    rows = [r.split(",") for r in text.split("\n") if r]
    return text, rows, sum(1 for r in rows for c in r if c and c != "Xv")


click, held, removed = (ground(doc(n)) for n in ("pencil_click.cfg", "pencil_held.cfg", "pencil_removed.cfg"))
if click != 1:
    fail.append("a quick left click with the pencil left %d tiles, not 1" % click)
if held < click + 3:
    fail.append("a held stroke over four cells made %d tiles of %d" % (held - click, held))
if removed != held - 1:
    fail.append("a quick right click with the pencil left %d tiles of %d, not one fewer" % (removed, held))

steps = [hexes(doc(n)) for n in ("hex_click.cfg", "hex_held.cfg", "hex_outside.cfg", "hex_removed.cfg")]
counts = [s[2] for s in steps]
if counts[0] != 1:
    fail.append("a quick left click with the hex tool gave %d hex cells, not 1" % counts[0])
if counts[1] < counts[0] + 2:
    fail.append("a held hex stroke made %d cells more" % (counts[1] - counts[0]))
if steps[2][0] != steps[1][0]:
    fail.append("a right click where the hex map has no cell changed it: %r -> %r" % (steps[1][0], steps[2][0]))
if counts[3] != counts[1] - 1:
    fail.append("a quick right click on a hex cell left %d cells of %d" % (counts[3], counts[1]))
for (text, rows, _), name in zip(steps, ("click", "held", "outside", "removed")):
    if any(c == "" for r in rows for c in r):
        fail.append("the hex map after the %s holds an empty cell code: %r" % (name, text))
run.finish("editor clicks: ok (pencil: a click 1 tile, a held stroke %d, a right click removed one; hex: %s cells)"
           % (held - click, "/".join(str(c) for c in counts)))
CHECK
