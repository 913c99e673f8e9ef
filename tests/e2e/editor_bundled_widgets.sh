#!/usr/bin/env bash
# Widgets of the editor that must take the pointer where they are drawn, on
# a scratch copy of the bundled game, in one editor run on level1.cfg:
# - the history slider's "Trails" button beside the slider's right end: the
#   hero runs and jumps, Ctrl+P pauses, and a held press on the button shows
#   it pressed and draws the hero's trail over the level; a click on it
#   takes the trail away; a press on it whose pointer drifts left over the
#   slider's track moves no history; with the handle dragged to the left
#   end, the code button beside it still opens the code panel;
# - the object palette's tooltip: the category menu, opened over the
#   palette, is left by its "items" row while the pointer rests on an object
#   of the "text" grid under it; that grid's tooltip goes with it;
# - the hex panel after the window is resized to 1260 x 760: drawn at the
#   new right edge, down to the new bottom, and its category button there
#   opens its menu, whose "water" row gives the water tile.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
. "$(dirname "$0")/../game_start.sh"
editor_session_init "$1"
copy_game "$root" "$work/game"
export E2E_CWD=$work/game GAME_TITLE=Tarnwick

session() {
	editor_start "$work" --edit --level level1.cfg --no-tests || exit 1
	# The hero running right and jumping, paused in the air.
	xdotool mousemove --window "$win" 700 300 2>/dev/null
	xdotool keydown --window "$win" Right 2>/dev/null
	sleep 0.6
	xdotool keydown --window "$win" a 2>/dev/null
	sleep 0.15
	xdotool keydown --window "$win" ctrl 2>/dev/null
	xdotool key --window "$win" p 2>/dev/null
	xdotool keyup --window "$win" ctrl a Right 2>/dev/null
	sleep 0.8
	ed_shot "$work/paused.xwd"
	# "Trails", beside the slider's right end: held, then clicked.
	xdotool mousemove --window "$win" 834 16 2>/dev/null
	sleep 0.4
	ed_shot "$work/trails_over.xwd"
	xdotool mousedown 1 2>/dev/null
	sleep 0.4
	ed_shot "$work/trails_held.xwd"
	xdotool mouseup 1 2>/dev/null
	ed_rest 700 300
	ed_shot "$work/trails.xwd"
	ed_click 834 16
	ed_rest 700 300
	ed_shot "$work/no_trails.xwd"
	# A press on "Trails" whose pointer drifts left over the slider's
	# track before the release: the history stays.
	grep -c "^TARGET FRAME: " "$work/err" >"$work/frames_before"
	ed_drag 834 16 812 16 790 16 770 16
	grep -c "^TARGET FRAME: " "$work/err" >"$work/frames_after"
	# The handle dragged to the left end, then a click on the code button
	# beside it, 20 pixels left of the handle's zone there: the panel opens.
	ed_drag 792 16 740 16 600 16
	ed_rest 700 300
	ed_click 655 16
	if ed_wait_line "^TILESET FNAME: \|^CHECKING FOR PROTOTYPES: " 1 3; then
		ed_click 625 16
	else
		echo "the code button beside the slider's left end opened no panel" >>"$work/fault"
	fi
	ed_rest 700 300

	# The object palette, "text" first; the category menu over it, left
	# by its "items" row above the grid's second object.
	if ed_find_tool 5 986 1190 61; then
		ed_rest 700 300
		ed_click 1020 225
		xdotool mousemove --window "$win" 1056 266 2>/dev/null
		sleep 0.8
		ed_shot "$work/tip_over.xwd"
		xdotool click 1 2>/dev/null
		sleep 0.4
		xdotool mousemove --window "$win" 1100 282 2>/dev/null
		sleep 0.8
		ed_shot "$work/tip_left.xwd"
	else
		echo "the object tool was not found" >>"$work/fault"
	fi

	# The hex tool, then the window resized.
	if ed_find_tool 8 986 1190 99; then
		ed_rest 700 300
		xdotool windowsize "$win" 1260 760 2>/dev/null
		sleep 1.5
		ed_rest 700 300
		ed_shot "$work/resized.xwd"
		ed_click 1075 182
		ed_rest 700 300
		ed_shot "$work/hex_menu.xwd"
		# The menu's second row, "water", below its first.
		ed_click 1150 317
		ed_rest 700 300
		ed_shot "$work/water.xwd"
	else
		echo "the hex tool was not found" >>"$work/fault"
	fi
	editor_end "$work"
}
editor_run session || exit 1

python3 - "$work" "$tests" <<'CHECK'
import os, re, sys
work, tests = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(tests, "e2e", "lib"))
from editor_run import editor_run  # noqa: E402
run = editor_run(work, tail=12)
fail, err, screen = run.fail, run.read("err"), run.screen
found = []


def differ(a, b, x0, y0, x1, y1, step=2):
    if a is None or b is None:
        return None
    return sum(1 for x in range(x0, x1, step) for y in range(y0, y1, step) if a(x, y) != b(x, y))


# Trails: the button's own face while held, then the level with the trail.
over, held = screen("trails_over"), screen("trails_held")
pressed = differ(over, held, 802, 6, 866, 27, 1)
if pressed is None:
    fail.append("no screens of the Trails button")
elif pressed == 0:
    fail.append("a held press on \"Trails\" does not press it")
trail = differ(screen("paused"), screen("trails"), 0, 60, 900, 500)
if trail is not None and trail < 50:
    fail.append("the held press on \"Trails\" draws no trail (%d pixels changed)" % trail)
gone = differ(screen("paused"), screen("no_trails"), 0, 60, 900, 500)
if gone is None or gone > 0:
    fail.append("a click on \"Trails\" does not take the trail away (%s pixels left)" % gone)
before, after = run.read("frames_before").strip(), run.read("frames_after").strip()
if not before or before != after:
    fail.append("a press on \"Trails\" drifting left moved the history (%s, then %s steps)" % (before, after))
if not re.search(r"^TARGET FRAME: ", err, re.M):
    fail.append("the slider's handle did not move the history")
found.append("Trails pressed (%s pixels) and drawn (%s)" % (pressed, trail))


# The tooltip: yellow text above the pointer.
def yellow(rgb, x0, y0, x1, y1):
    return sum(1 for x in range(x0, x1, 2) for y in range(y0, y1, 2)
               if rgb(x, y)[0] > 200 and rgb(x, y)[1] > 200 and rgb(x, y)[2] < 80)


tip_over, tip_left = screen("tip_over"), screen("tip_left")
if "SELECT CATEGORY: items" not in err.splitlines():
    fail.append("the category menu's \"items\" row was not taken")
if tip_over is None or tip_left is None:
    fail.append("no screens of the palette's tooltip")
else:
    shown, left = yellow(tip_over, 600, 180, 1200, 268), yellow(tip_left, 600, 180, 1200, 284)
    if shown < 20:
        fail.append("no tooltip over the text grid's object (%d yellow pixels)" % shown)
    if left > 0:
        fail.append("the text grid's tooltip stays over the items grid (%d yellow pixels)" % left)
    found.append("tooltip %d, then %d yellow pixels" % (shown, left))

# The hex panel at the new right edge (1260 - 220): its green grass tile
# right of x 1050, nothing of it where the panel was (x 992 to 1040); its
# black backdrop down to the new bottom; the menu from its button there,
# and the water tile from the menu's "water" row.
resized, menu = screen("resized"), screen("hex_menu")
if resized is None or menu is None:
    fail.append("no screens of the resized hex panel")
else:
    def green(rgb, x0, x1):
        return sum(1 for x in range(x0, x1, 2) for y in range(216, 274, 2)
                   if rgb(x, y)[1] > 120 and rgb(x, y)[1] > rgb(x, y)[0] + 60 and rgb(x, y)[1] > rgb(x, y)[2] + 60)
    new, old = green(resized, 1050, 1112), green(resized, 992, 1040)
    if new < 200 or old > 0:
        fail.append("the hex tile is not at the panel's new place (%d pixels there, %d at the old place)" % (new, old))
    if any(resized(x, 740) != (0, 0, 0) for x in range(1045, 1255, 5)):
        fail.append("the hex panel's backdrop does not reach the new bottom")
    opened = differ(resized, menu, 1050, 190, 1255, 420)
    if not opened:
        fail.append("a click on the hex panel's category button at its new place opens no menu")
    water = screen("water")
    blue = 0 if water is None else sum(
        1 for x in range(1050, 1112, 2) for y in range(216, 274, 2)
        if water(x, y)[2] > 150 and water(x, y)[2] > water(x, y)[0] + 80)
    if blue < 200:
        fail.append("the menu's \"water\" row did not give the water tile (%d blue pixels)" % blue)
    found.append("hex tile %d pixels at the new place, menu %s pixels" % (new, opened))
run.finish("editor widgets on the bundled game: ok (%s)" % "; ".join(found))
CHECK
