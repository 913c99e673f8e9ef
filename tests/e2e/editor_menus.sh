#!/usr/bin/env bash
# Drives the level editor's tool palette and File menu on the fixture module
# "e2e" as a user would: a palette click chooses the add-object tool; File
# -> "New..." with a typed name (a typo mended with BackSpace) writes the
# level template under that name into the module's level folder and opens
# the editor on it; a name put on the clipboard and pasted with Ctrl+V
# names a further new level; Escape leaves the editor and SIGTERM ends the
# run with status 0.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"
levels=$E2E_MODULE/data/level

opened() { grep -c "^OPEN EDITOR: " "$work/err"; }

# File -> "New...", the menu's first row.
new_level() {
	ed_menu 15 0 || echo "no New... row in the File menu" >"$work/fault"
	sleep 0.5
}

session() {
	E2E_SETTLE=1.0 editor_start "$work" --module=e2e --edit --level e2e.cfg --no-tests || exit 1
	local width
	width=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
	# The add-object tool: the third button of the palette's second row.
	ed_find_tool 5 $((width - 214)) $((width - 10)) 61
	new_level
	xdotool type --window "$win" --delay 60 "e2x" 2>/dev/null
	xdotool key --window "$win" BackSpace 2>/dev/null
	xdotool type --window "$win" --delay 60 "e_new.cfg" 2>/dev/null
	xdotool key --window "$win" Return 2>/dev/null
	ed_wait_line "^OPEN EDITOR: " 2 6
	sleep 0.5
	printf 'e2e_paste.cfg' | xclip -selection clipboard
	new_level
	xdotool key --window "$win" ctrl+v 2>/dev/null
	sleep 0.3
	xdotool key --window "$win" Return 2>/dev/null
	ed_wait_line "^OPEN EDITOR: " 3 6
	sleep 0.5
	xdotool key --window "$win" Escape 2>/dev/null
	sleep 0.7
	opened >"$work/opened"
	editor_end "$work"
}
editor_run session || exit 1

python3 - "$work" "$levels" "$tests/e2e/lib" <<'CHECK'
import json, os, sys
work, levels = sys.argv[1], sys.argv[2]
sys.path.insert(0, sys.argv[3])
from editor_run import editor_run  # noqa: E402
run = editor_run(work)
fail, lines = run.fail, run.lines
if "CHANGE TOOL: 5" not in lines:
    fail.append("no palette click chose the add-object tool")
for name in ("e2e_new.cfg", "e2e_paste.cfg"):
    path = os.path.join(levels, name)
    if not os.path.exists(path):
        fail.append("no %s in the module's level folder" % name)
        continue
    doc = json.load(open(path))
    if doc.get("id") != name or doc.get("character") != []:
        fail.append("%s is not the template with its id: %r" % (name, doc))
if os.path.exists(os.path.join(levels, "e2x_new.cfg")) or os.path.exists(os.path.join(levels, "e2xe_new.cfg")):
    fail.append("the typo's name was written")
opened = int(run.read("opened").strip())
if opened != 3:
    fail.append("the editor opened %d times, not 3 (the level, then each new level)" % opened)
run.finish("editor menus: ok (%d openings)" % opened)
CHECK
