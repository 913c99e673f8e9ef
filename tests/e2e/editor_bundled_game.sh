#!/usr/bin/env bash
# The level editor on the bundled game, as an author works it, on a scratch
# copy of the game: --edit on level1.cfg opens the editor (no "could not
# open"); a save before any edit writes the file as it was; the object
# palette's category menu lists the game's categories and each category
# shows its types, every one with a picture of its own; a coin placed with
# a held press in the air, a rectangle of ground dragged with the tile tool
# and two cells painted with held presses of the pencil, then Ctrl+S: the
# saved level differs from the game's file only by that coin and those ten
# tiles. Runs under its own Xvfb, wide enough for the editor window.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
. "$(dirname "$0")/../game_start.sh"
editor_session_init "$1"
copy_game "$root" "$work/game"
export E2E_CWD=$work/game GAME_TITLE=Tarnwick
cp "$work/game/modules/tarnwick/data/level/level1.cfg" "$work/original.cfg"

# A press held for a few frames, as a hand clicks.
press() {
	xdotool mousemove --window "$win" "$1" "$2" 2>/dev/null
	sleep 0.2
	xdotool mousedown 1 2>/dev/null
	sleep 0.25
	xdotool mouseup 1 2>/dev/null
	sleep 0.4
}

# choose_tool N Y: walks the tool palette's row at Y until tool N is the
# editor's last chosen one.
choose_tool() {
	local x
	for x in $(seq 986 6 1190); do
		press "$x" "$2"
		[ "$(grep '^CHANGE TOOL: ' "$work/err" | tail -n 1)" = "CHANGE TOOL: $1" ] && return 0
	done
	echo "tool $1 not found on the palette's row at $2" >>"$work/fault"
	return 1
}

# The object palette's category menu, from the category button, and its
# row N; false when the menu has no such row.
choose_category() {
	local before
	before=$(grep -c "^SELECT CATEGORY: " "$work/err")
	ed_menu_at 1020 225 "$1" && ed_wait_line "^SELECT CATEGORY: " $((before + 1)) 3
}

session() {
	editor_start "$work" --edit --level level1.cfg --no-tests || exit 1
	ed_save && cp "$(cat "$work/saved_path")" "$work/unchanged.cfg"
	choose_tool 5 61 || { editor_end "$work"; return; }
	ed_rest
	local n=0
	while choose_category "$n"; do
		ed_rest
		ed_shot "$work/category$n.xwd"
		n=$((n + 1))
	done
	# The coin: the first of "items", the second category.
	choose_category 1 && press 1012 280 || echo "no items category to choose the coin from" >>"$work/fault"
	press 720 272
	# Ground: a rectangle of four by two cells, then two cells with the pencil.
	choose_tool 0 22 && ed_drag 336 144 368 160 432 176
	choose_tool 3 61 && press 560 144 && press 592 144
	ed_save && cp "$(cat "$work/saved_path")" "$work/edited.cfg"
	editor_end "$work"
}
editor_run session || exit 1

python3 - "$work" "$tests" <<'CHECK'
import difflib, json, os, re, sys
work, tests = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(tests, "e2e", "lib"))
from editor_run import editor_run  # noqa: E402
run = editor_run(work, tail=12)
fail, err = run.fail, run.read("err")
if "could not open" in err:
    fail.append("the editor could not open: %s" % [l for l in err.splitlines() if "could not open" in l][0])
if not re.search(r"^OPEN EDITOR: ", err, re.M):
    fail.append("no \"OPEN EDITOR: \" line")
original = run.read("original.cfg")
if run.read("unchanged.cfg") != original:
    fail.append("a save before any edit rewrote the level (%d lines differ)" % sum(
        1 for l in difflib.unified_diff(original.splitlines(), run.read("unchanged.cfg").splitlines(), n=0)
        if l[:1] in "+-" and l[:3] not in ("+++", "---")))

# The palette: each category's grid of 40-pixel buttons, three to a row,
# 44 pixels apart from (992, 260); a button's picture is what lies inside
# its frame.
CATEGORIES = {"enemies": 1, "items": 1, "level": 3, "platforms": 2, "player": 1, "scenery": 4, "text": 3}
chosen = re.findall(r"^SELECT CATEGORY: (.*)$", err, re.M)
seen = chosen[:len(CATEGORIES)]
if sorted(seen) != sorted(CATEGORIES):
    fail.append("the category menu offered %s, not %s" % (seen, sorted(CATEGORIES)))
pictures = {}
for n, name in enumerate(seen):
    rgb = run.screen("category%d" % n)
    if rgb is None:
        fail.append("no screen of category %s" % name)
        continue
    cells = []
    for i in range(9):
        x, y = 992 + 44 * (i % 3), 260 + 44 * (i // 3)
        if rgb(x, y + 20) != (30, 20, 16):
            continue
        picture = tuple(rgb(xx, yy) for yy in range(y + 4, y + 36) for xx in range(x + 4, x + 36))
        if len(set(picture)) < 3:
            fail.append("category %s: cell %d shows no picture" % (name, i))
        cells.append(picture)
    if len(cells) != CATEGORIES.get(name):
        fail.append("category %s shows %d types, not %s" % (name, len(cells), CATEGORIES.get(name)))
    for i, picture in enumerate(cells):
        if picture in pictures:
            fail.append("category %s: type %d has the picture of a type of %s" % (name, i, pictures[picture]))
        pictures[picture] = name

edited = run.read("edited.cfg")
if not edited:
    fail.append("the edited level was not saved")
    run.report()
before, after = json.loads(original), json.loads(edited)
# Nothing but the coin and the tiles changed.
rest = lambda doc: {k: v for k, v in doc.items() if k not in ("character", "tile_map")}
if rest(before) != rest(after):
    fail.append("keys other than the objects and tiles changed: %s" % sorted(
        k for k in set(before) | set(after) if before.get(k) != after.get(k) and k not in ("character", "tile_map")))
layer = lambda doc: {k: v for k, v in doc["tile_map"].items() if k != "tiles"}
if layer(before) != layer(after):
    fail.append("the tile layer's keys changed: %s -> %s" % (layer(before), layer(after)))
new = [c for c in after["character"] if c not in before["character"]]
gone = [c for c in before["character"] if c not in after["character"]]
if gone or len(new) != 1 or new[0].get("type") != "coin":
    fail.append("objects changed other than one new coin: new %s, gone %s" % (new, gone))
else:
    added = re.findall(r"^ADD OBJECT: (-?\d+),(-?\d+)$", err, re.M)
    if added[-1:] != [(str(new[0]["x"]), str(new[0]["y"]))]:
        fail.append("the coin saved at %s,%s, placed at %s" % (new[0]["x"], new[0]["y"], added))


def cells(doc):
    rows = [r.split(",") for r in doc["tile_map"]["tiles"].split("\n")]
    return {(c, r): t for r, row in enumerate(rows) for c, t in enumerate(row) if t}


# The editor's camera shows the level from its top-left corner: screen
# pixels are level pixels, cells 32 pixels.
painted = {(c, r) for c in range(10, 14) for r in (4, 5)} | {(17, 4), (18, 4)}
was, now = cells(before), cells(after)
changed = {p for p in set(was) | set(now) if was.get(p) != now.get(p)}
if changed != painted or any(now[p] != "g" for p in painted):
    fail.append("tiles changed at %s, not the ten painted %s" % (sorted(changed), sorted(painted)))
diff = [l for l in difflib.unified_diff(original.splitlines(), edited.splitlines(), n=0)
        if l[:1] in "+-" and l[:3] not in ("+++", "---")]
run.finish("editor on the bundled game: ok (opened on level1.cfg, %d categories, %d distinct pictures; "
           "a coin and ten tiles saved as a %d-line diff)" % (len(seen), len(pictures), len(diff)))
CHECK
