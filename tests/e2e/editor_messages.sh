#!/usr/bin/env bash
# What the editor's tools show an author, looked at on the screen, in one
# editor run on the fixture module "e2e", level e2e_code.cfg:
# - the layers panel beside the tool palette shows its "lock" row whole;
# - Escape with the File menu open closes the menu, and the editor stays;
# - paused (Ctrl+E), the history slider and its button leave the
#   "Scripts" menu button and the code button uncovered;
# - the object type dialog's red line says what is wrong with the blank
#   document in a few words, not an assertion's source location;
# - the code panel, given a broken document: its result line's tooltip
#   stays inside the window, Ctrl+S does not write the file and the status
#   line, whole inside the window, says so; Ctrl+S again writes it.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"
export obj_file=$E2E_MODULE/data/objects/e2e_obj.cfg

# lit X0 Y0 X1 Y1 FILE: "x y" of the middle of the light text in that part
# of the screen shot, or nothing.
lit() {
	python3 - "$5" "$tests" "$1" "$2" "$3" "$4" <<'LIT'
import sys
sys.path.insert(0, sys.argv[2])
import xwd_screen
rgb = xwd_screen.load(sys.argv[1])
x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
pts = [(x, y) for x in range(x0, x1) for y in range(y0, y1) if min(rgb(x, y)) > 200]
if pts:
    print((min(p[0] for p in pts) + max(p[0] for p in pts)) // 2, (min(p[1] for p in pts) + max(p[1] for p in pts)) // 2)
LIT
}

session() {
	editor_start "$work" --module=e2e --edit --level e2e_code.cfg --no-tests || exit 1
	ed_rest 400 400
	ed_shot "$work/start.xwd"

	# The File menu, then Escape.
	ed_click 26 22
	sleep 0.3
	ed_shot "$work/menu.xwd"
	ed_key Escape
	sleep 0.5
	ed_shot "$work/escaped.xwd"

	# Paused: the history slider beside the menu buttons.
	ed_ctrl e
	ed_rest 400 400
	ed_shot "$work/paused.xwd"
	ed_ctrl e
	sleep 0.3

	# The object type dialog on a blank document, left with Escape.
	ed_menu 15 6
	ed_wait_line "^Unhandled attribute vars$" 1 10
	sleep 0.8
	ed_rest 5 5
	ed_shot "$work/object_dialog.xwd"
	ed_key Escape
	sleep 0.5

	# The code panel on e2e_obj (the select tool, the object, the code
	# button), its animation's "duration: 10}" broken into "10,+*}".
	if ed_find_tool 6 986 1190 99; then
		ed_click 430 240
		ed_click 625 16
		if ed_wait_line "^CHECKING FOR PROTOTYPES: " 1 3; then
			ed_ctrl f
			ed_type '0}'
			ed_key Tab
			ed_key Tab
			ed_key Right
			ed_type ',+*'
			sleep 1
			# The result line ("Error") at the panel's foot, under the pointer.
			ed_shot "$work/broken.xwd"
			local at
			at=$(lit 1090 606 1176 640 "$work/broken.xwd")
			if [ -n "$at" ]; then
				# In, a step, and still: the tooltip shows while it is inside.
				xdotool mousemove --window "$win" $at 2>/dev/null
				sleep 0.2
				xdotool mousemove_relative 1 0 2>/dev/null
				sleep 0.8
				ed_shot "$work/tooltip.xwd"
			else
				echo "no result line at the code panel's foot" >"$work/fault"
			fi
			ed_rest 300 400
			cp "$obj_file" "$work/before_save.cfg"
			ed_ctrl s
			sleep 0.5
			ed_shot "$work/refused.xwd"
			cp "$obj_file" "$work/after_refusal.cfg"
			ed_ctrl s
			sleep 0.5
			cp "$obj_file" "$work/after_confirm.cfg"
		fi
	else
		echo "the select tool's button was not found" >"$work/fault"
	fi
	editor_end "$work"
}
editor_run session || exit 1

python3 - "$work" "$tests" <<'CHECK'
import sys
sys.path.insert(0, sys.argv[2] + "/e2e/lib")
from editor_run import editor_run  # noqa: E402
run = editor_run(sys.argv[1])
fail, read, screen = run.fail, run.read, run.screen


def light(rgb, x, y):
    return min(rgb(x, y)) > 200


start = screen("start")
palette_x = 1200 - 220
if start:
    # The layers panel's rows end before the palette: nothing of theirs at
    # its edge, and the "lock" row's word (the last light text right of the
    # panel's boxes) is there.
    edge = [(x, y) for x in range(palette_x - 4, palette_x) for y in range(30, 220) if light(start, x, y)]
    if edge:
        fail.append("the layers panel's text runs into the tool palette at %s" % (edge[:3],))
    words = [x for x in range(palette_x - 120, palette_x) for y in range(30, 220) if light(start, x, y)]
    if not words:
        fail.append("no layer rows beside the tool palette")

# Escape closed the menu and left the editor open (its palette still drawn).
menu, escaped = screen("menu"), screen("escaped")
if menu and escaped:
    menu_rows = sum(1 for y in range(40, 300, 2) if any(light(menu, x, y) for x in range(30, 200, 2)))
    left_rows = sum(1 for y in range(40, 300, 2) if any(light(escaped, x, y) for x in range(30, 200, 2)))
    if menu_rows == 0:
        fail.append("the File menu did not show")
    if left_rows >= menu_rows:
        fail.append("Escape left the menu shown")
    if not any(light(escaped, x, y) for x in range(990, 1190, 3) for y in range(5, 120, 3)):
        fail.append("Escape with the menu open closed the editor")

# The "Scripts" button and the code button look the same paused as before.
paused = screen("paused")
if start and paused:
    for name, x0, x1 in (("the Scripts menu button", 330, 400), ("the code button", 592, 660)):
        changed = sum(1 for x in range(x0, x1) for y in range(6, 30) if start(x, y) != paused(x, y))
        if changed > 20:
            fail.append("the paused history slider covers %s (%d pixels changed)" % (name, changed))

# The object type dialog's red line: a few words.
dialog = screen("object_dialog")
if dialog:
    red = [x for x in range(70, 1150) for y in range(520, 545) if dialog(x, y)[0] > 200 and dialog(x, y)[1] < 60]
    if not red:
        fail.append("no red line in the object type dialog")
    elif max(red) - min(red) > 400:
        fail.append("the red line runs %d pixels: more than what is wrong" % (max(red) - min(red)))

# The tooltip: yellow text, all of it inside the window.
tip = screen("tooltip")
if tip:
    yellow = [x for x in range(0, 1200) for y in range(0, 640, 2) if tip(x, y)[0] > 200 and tip(x, y)[1] > 200 and
              tip(x, y)[2] < 80]
    if not yellow:
        fail.append("no tooltip over the result line")
    elif min(yellow) < 5 or max(yellow) > 1195:
        fail.append("the tooltip's text runs from x %d to %d, off the window" % (min(yellow), max(yellow)))

# The refusal: the file unchanged, the status line whole inside the window.
if read("after_refusal.cfg") != read("before_save.cfg") or not read("before_save.cfg"):
    fail.append("Ctrl+S wrote the broken document")
if "10,+*}" not in read("after_confirm.cfg"):
    fail.append("Ctrl+S again did not write it")
refused = screen("refused")
if refused:
    rows = [y for y in range(560, 640) if any(light(refused, x, y) for x in range(585, 1000))]
    if not rows:
        fail.append("no status line at the code panel's foot")
    elif max(rows) > 636:
        fail.append("the status line is cut off at the window's foot (text down to y %d)" % max(rows))
    # It ends before the result line beside it.
    ends = [x for x in range(585, 1100) for y in range(606, 640) if light(refused, x, y)]
    if ends and max(ends) > 1090:
        fail.append("the status line runs into the result line (to x %d)" % max(ends))
run.finish("editor messages: ok (lock row whole, Escape closed the menu, Scripts uncovered, a short red line, "
           "the tooltip inside the window, the broken document kept until saved again)")
CHECK
