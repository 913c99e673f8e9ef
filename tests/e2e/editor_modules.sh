#!/usr/bin/env bash
# The editor's level properties and new module, as a user works them, in a
# temporary working copy of the repository (the editor writes a new module
# to "./modules/<id>/"), on the fixture level "e2e_wide.cfg" (1000 pixels
# wide): Edit -> "Level Properties", a title typed, "Horizontally Segmented
# Level" ticked, Enter and Ctrl+S: the saved level has the title and is 1024
# wide with "segment_width" 1024.
# File -> "Create New Module...", an id typed and Escape: nothing written.
# Then again: the installed id "e2e" and Enter are refused with a red line;
# "new" typed on makes the id "e2enew"; the prefix "en", Enter: the module's
# folders and start-up documents exist, the editor opens "en:titlescreen.cfg"
# and the window's caption names the module; Ctrl+S writes that level into
# the new module. A SIGTERM while the level properties are shown ends the
# run with status 0.
set -u
. "$(dirname "$0")/lib/editor_session.sh"
editor_session_init "$1"
. "$tests/game_start.sh"
copy_game "$root" "$work/copy"
export E2E_CWD=$work/copy

# Every file under the working copy and the scratch home but the engine's
# own output, one a line.
tree() {
	(cd "$work" && find copy home -path home/.e2e -prune -o -print | sort)
}

# Clicks a row of a bar menu, or records that it has none; each row used
# here opens a dialog over the whole window (the palette's place goes black).
menu() {
	ed_menu "$1" "$2" || echo "no row $2 in the menu at $1" >>"$work/fault"
	ed_wait_drawn 986 5 1130 80 dark || echo "no dialog from row $2 of the menu at $1" >>"$work/fault"
	ed_rest
}

session() {
	editor_start "$work" --module=e2e --edit --level e2e_wide.cfg --no-tests || exit 1
	local start=$SECONDS
	# Edit -> "Level Properties", the first row.
	menu 77 0
	ed_shot "$work/properties.xwd"
	# The title box right of "Change Title", then the check box.
	ed_click 363 97
	ed_type Wide
	ed_click 200 236
	ed_key Return
	ed_save
	cp "$work/saved_path" "$work/wide_path"
	echo $((SECONDS - start)) >"$work/seconds.properties"

	# File -> "Create New Module...", the fifth row; left with Escape.
	tree >"$work/tree.before"
	menu 15 4
	ed_click 385 97
	ed_type e2eesc
	ed_key Escape
	ed_rest
	tree >"$work/tree.escaped"

	start=$SECONDS
	menu 15 4
	ed_shot "$work/module.xwd"
	# The installed module's name is refused; the keys after the refusal go
	# on in the same box.
	ed_click 385 97
	ed_type e2e
	ed_key Return
	ed_wait_line "^A module named e2e is installed already.$"
	ed_rest
	ed_shot "$work/refused.xwd"
	ed_type new
	ed_click 253 203
	ed_type en
	ed_key Return
	ed_wait_line "^OPEN EDITOR: " 2 10
	sleep 0.5
	echo $((SECONDS - start)) >"$work/seconds.module"
	xdotool getwindowname "$win" >"$work/caption"
	# Saved, the level opened tells its name and place.
	ed_save
	# A quit request ends the run from within a dialog too.
	menu 77 0
	ed_shot "$work/last.xwd"
	editor_end "$work"
}
editor_run session || exit 1

python3 - "$work" "$tests" <<'CHECK'
import json, os, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2] + "/e2e/lib")
from editor_run import editor_run  # noqa: E402
run = editor_run(work)
fail, read, lines = run.fail, run.read, run.lines

# The level properties.
path = read("wide_path").strip()
if not path or not os.path.exists(path):
    fail.append("the level was not saved")
else:
    doc = json.load(open(path))
    dims = doc.get("dimensions", [0, 0, -1, -1])
    if doc.get("segment_width") != 1024 or dims[2] - dims[0] + 1 != 1024:
        fail.append("saved with segment_width %r and dimensions %r" % (doc.get("segment_width"), dims))
    if doc.get("title") != "Wide":
        fail.append("saved with the title %r, not the one typed" % doc.get("title"))

# An installed name is refused with a red line, the dialog left open.
if "A module named e2e is installed already." not in lines:
    fail.append("the installed name e2e was not refused")
refused = run.screen("refused")
if refused and not any(refused(x, y)[0] > 200 and refused(x, y)[1] < 100 for x in range(0, 600, 2)
                       for y in range(260, 340, 2)):
    fail.append("no red line under the dialog's rows")
# Escape wrote nothing.
if read("tree.escaped") != read("tree.before"):
    added = sorted(set(read("tree.escaped").splitlines()) - set(read("tree.before").splitlines()))
    fail.append("Escape wrote %s" % added[:5])

# The new module.
module = os.path.join(work, "copy", "modules", "e2enew")
expected = ["module.cfg", "data/level/titlescreen.cfg", "data/fonts.cfg", "data/functions.cfg", "data/music.cfg",
            "data/tiles.cfg", "data/gui/null.cfg", "data/preload.cfg", "data/gui.cfg"]
expected += ["data/objects", "data/object_prototypes", "images", "sounds", "music"]
missing = [f for f in expected if not os.path.exists(os.path.join(module, f))]
if missing:
    fail.append("the new module lacks %s" % missing)
else:
    cfg = json.load(open(os.path.join(module, "module.cfg")))
    if cfg.get("id") != "e2enew" or cfg.get("abbreviation") != "en":
        fail.append("module.cfg is %r" % cfg)
    title = json.load(open(os.path.join(module, "data/level/titlescreen.cfg")))
    if title.get("id") != "titlescreen.cfg":
        fail.append("the title screen's id is %r" % title.get("id"))
    if open(os.path.join(module, "data/functions.cfg"), "rb").read() != b"{\n}":
        fail.append("data/functions.cfg is not the three bytes of an empty document")
leftovers = [n for n in os.listdir(os.path.join(work, "copy", "modules")) if n.startswith(".")]
if leftovers:
    fail.append("left in modules/: %s" % leftovers)
opened = [l for l in lines if l.startswith("OPEN EDITOR: ")]
if len(opened) != 2:
    fail.append("the editor opened %d times, not twice" % len(opened))
# The level opened is the new module's title screen (made from the empty
# level), not the core's of the same file name (titled, with an object).
written = [l[len("WRITE_LEVEL: "):] for l in lines if l.startswith("WRITE_LEVEL: ")]
if not written or os.path.normpath(written[-1]) != "modules/e2enew/data/level/titlescreen.cfg":
    fail.append("the level opened was written to %s" % written[-1:])
elif not missing:
    saved = json.load(open(os.path.join(module, "data/level/titlescreen.cfg")))
    objects = saved.get("serialized_objects", {}).get("character", saved.get("character"))
    if saved.get("title") != "" or objects:
        fail.append("the level opened is not the new title screen: title %r, objects %r" %
                    (saved.get("title"), objects))
# The run ended (status 0) while the level properties were shown.
last = run.screen("last")
# Full screen, it hides the editor's palette and shows its title.
if last and (any(last(x, y) != (0, 0, 0) for x in range(986, 1130, 3) for y in range(5, 80, 3))
             or not any(last(x, y) != (0, 0, 0) for x in range(10, 400, 2) for y in range(15, 60, 2))):
    fail.append("no level properties shown when the run was ended")
caption = read("caption").strip()
if "e2enew" not in caption.lower():
    fail.append("the window's caption is %r" % caption)
run.finish("editor modules: ok (segmented to 1024 in %s s; Escape wrote nothing; e2e refused, module e2enew made "
           "and opened in %s s, caption %r)" % (read("seconds.properties").strip(), read("seconds.module").strip(),
                                                caption))
CHECK
