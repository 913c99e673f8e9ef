#!/usr/bin/env bash
# The editor's property panel, as a user works it, on the fixture level
# "e2e_panel.cfg" (a red box of type "e2e_panel": "power" from 0 to 10, and
# the events "create" and "die"): the select tool from the palette, a click
# on the box shows its panel; 7 typed into the "power" box and Ctrl+S: the
# saved level holds 7. "@@" typed into the die handler's box is refused
# (no "CHANGED EVENT HANDLER OKAY"), a valid handler then is taken, and
# Ctrl+S saves it. File -> "Open..." shows the level list over the whole
# window; a click below its rows chooses nothing, and Escape leaves the level
# open. Last, 8 typed and left unsaved: a
# SIGTERM asks nothing (nobody would answer) and ends the run (status 0),
# the 8 kept in a recovery copy beside the level, the level as saved.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"
export saved=$E2E_MODULE/data/level/e2e_panel.cfg

# The box on the screen: the middle of its red pixels in the level's part of
# the window.
find_box() {
	python3 - "$1" "$tests" <<'FIND'
import sys
sys.path.insert(0, sys.argv[2])
import xwd_screen
rgb = xwd_screen.load(sys.argv[1])
red = [(x, y) for x in range(0, 940, 2) for y in range(40, 640, 2)
       if (lambda c: c[0] > 200 and c[1] < 80 and c[2] < 80)(rgb(x, y))]
print("%d %d" % (sum(p[0] for p in red) // len(red), sum(p[1] for p in red) // len(red)) if red else "-1 -1")
FIND
}

handler_lines() { grep -c "^CHANGED EVENT HANDLER OKAY$" "$work/err"; }

# Types into the handler's box, until the panel has tried each keystroke's
# text.
handler_type() {
	local tries
	tries=$(grep -c "^TRYING TO CHANGE EVENT HANDLER...$" "$work/err")
	if [ "$1" = BackSpace ]; then
		ed_key BackSpace BackSpace
		tries=$((tries + 2))
	else
		ed_type "$1"
		tries=$((tries + ${#1}))
	fi
	ed_wait_line "^TRYING TO CHANGE EVENT HANDLER...$" "$tries" 10
}

session() {
	editor_start "$work" --module=e2e --edit --level e2e_panel.cfg --no-tests || exit 1
	local start=$SECONDS
	# The select tool: the first button of the palette's third row.
	ed_find_tool 6 986 1190 99 || { echo "no select tool" >"$work/fault"; editor_end "$work"; return; }
	ed_rest
	ed_shot "$work/level.xwd"
	read -r bx by < <(find_box "$work/level.xwd")
	[ "$bx" -ge 0 ] || { echo "no red box on the screen" >"$work/fault"; editor_end "$work"; return; }
	ed_click "$bx" "$by"
	ed_rest
	ed_shot "$work/panel.xwd"
	# The panel: 220 wide at the window's right edge, from y 160. The
	# "power" box right of its caption, below the two handlers' boxes.
	ed_click 1100 534
	ed_key End BackSpace BackSpace BackSpace
	ed_type 7
	ed_save
	cp "$saved" "$work/saved.7"
	# The die handler's box, empty.
	ed_click 1090 470
	echo "$(handler_lines)" >"$work/okay.before"
	handler_type "@@"
	echo "$(handler_lines)" >"$work/okay.refused"
	ed_rest
	ed_shot "$work/refused.xwd"
	handler_type BackSpace
	handler_type "debug('e2e die')"
	echo "$(handler_lines)" >"$work/okay.valid"
	ed_save
	cp "$saved" "$work/saved.handler"
	opened=$(grep -c "^OPEN EDITOR: " "$work/err")
	# File -> "Open...", the menu's second row.
	ed_menu 15 1 || echo "no Open... row in the File menu" >"$work/fault"
	# Shown over the whole window: the palette's place goes black.
	ed_wait_drawn 986 5 1130 80 dark
	ed_rest
	# A click below the rows chooses nothing: the list stays.
	ed_click 80 600
	ed_rest
	ed_shot "$work/open.xwd"
	ed_key Escape
	ed_wait_drawn 986 5 1130 80 lit
	ed_rest
	ed_shot "$work/after.xwd"
	xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p' >"$work/geometry"
	[ "$(grep -c "^OPEN EDITOR: " "$work/err")" = "$opened" ] || echo "Escape in the list opened a level" >"$work/fault"
	# An unsaved 8: SIGTERM ends the run without asking.
	ed_click 1100 534
	ed_key End BackSpace
	ed_type 8
	echo $((SECONDS - start)) >"$work/seconds"
	editor_end "$work"
}
editor_run session || exit 1
cp "$saved" "$work/left.cfg"
[ -f "$saved.recovery" ] && cp "$saved.recovery" "$work/recovery.cfg"

python3 - "$work" "$tests" <<'CHECK'
import json, sys
sys.path.insert(0, sys.argv[2] + "/e2e/lib")
from editor_run import editor_run  # noqa: E402
run = editor_run(sys.argv[1])
fail, read, lines = run.fail, run.read, run.lines


def panel_object(name):
    text = read(name)
    if not text:
        fail.append("no %s" % name)
        return {}
    chars = [c for c in json.loads(text).get("character", []) if c.get("label") == "panel1"]
    if len(chars) != 1:
        fail.append("%s holds %d panel objects" % (name, len(chars)))
        return {}
    return chars[0]


first = panel_object("saved.7")
if first and first.get("vars", {}).get("power") != 7:
    fail.append("the saved level holds power %r, not 7" % first.get("vars", {}).get("power"))
handler = panel_object("saved.handler")
if handler and handler.get("on_die") != "debug('e2e die')":
    fail.append("the saved die handler is %r" % handler.get("on_die"))
okay = [int(read("okay." + k) or -1) for k in ("before", "refused", "valid")]
if okay[1] != okay[0]:
    fail.append("\"@@\" was taken as a handler")
if okay[2] <= okay[1]:
    fail.append("no \"CHANGED EVENT HANDLER OKAY\" for the valid handler")
tries = [l for l in lines if "EVENT HANDLER" in l]
if not tries or tries[-1] != "CHANGED EVENT HANDLER OKAY":
    fail.append("the last handler line is %r" % (tries[-1:],))

screens = {k: run.screen(k) for k in ("panel", "open", "after") if run.screen(k)}


def lit(rgb, x0, x1, y0, y1, step=3):
    return sum(1 for x in range(x0, x1, step) for y in range(y0, y1, step) if rgb(x, y) != (0, 0, 0))


# The panel shows the box's preview (red) at its top left.
if "panel" in screens and lit(screens["panel"], 990, 1050, 170, 230) == 0:
    fail.append("no panel shown for the selected box")
# The level list covers the window: the palette's buttons are gone, and
# rows of names are drawn; after Escape the palette is back.
if "open" in screens:
    if lit(screens["open"], 986, 1130, 5, 80) > lit(screens["after"], 986, 1130, 5, 80) // 4:
        fail.append("the palette still shows with the level list open")
    rows = sum(1 for y in range(60, 640) if any(screens["open"](x, y) == (255, 255, 255) for x in range(0, 300)))
    if rows < 20:
        fail.append("no level names drawn in the list (%d lines)" % rows)
if "after" in screens and lit(screens["after"], 986, 1130, 5, 80) == 0:
    fail.append("the editor's palette is not back after Escape")
if not read("geometry").startswith("1200x"):
    fail.append("window %s after the list, not the editor's" % read("geometry").strip())
if not any(l.startswith("UNSAVED EDITS OF e2e_panel.cfg KEPT IN ") for l in lines):
    fail.append("SIGTERM did not say where the unsaved change was kept")
kept = panel_object("left.cfg")
if kept and kept.get("vars", {}).get("power") != 7:
    fail.append("leaving without saving wrote power %r" % kept.get("vars", {}).get("power"))
recovered = panel_object("recovery.cfg")
if recovered and recovered.get("vars", {}).get("power") != 8:
    fail.append("the recovery copy holds power %r, not 8" % recovered.get("vars", {}).get("power"))
run.finish("editor properties: ok (power 7 saved, \"@@\" refused, handler saved, level list left with Escape, "
           "the unsaved 8 kept beside the level at SIGTERM; %s s of driving)" % read("seconds").strip())
CHECK
